/*
 * Captures mono 16-bit sound into the buffers a program queues, from the virtual microphone (a
 * wave file played back on the device clock) or an ALSA capture device. Samples flow from the
 * source (a capture thread, a 10 ms thread, or a sim_clock task under simulated time) through
 * Deliver into the buffer queue, and each full buffer goes back through Notify as MM_WIM_DATA.
 * Each device has two mutexes: `control` serialises start, stop, reset and close, and `lock`
 * guards the queue, which is always released before a notification. playback_start is shared with
 * playback through Wave_in_playback_from_start. Calls go open, prepare, add, start, then stop or
 * reset, unprepare and close; close fails while buffers are queued.
 */
#include "platform/audio/wave_in.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/backends/alsa_audio.hpp"
#include "platform/audio/internal/device_list.hpp"
#include "platform/audio/internal/exit_stops.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/audio/backends/virtual_mic.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform {

// The state behind an HWAVEIN. Open_source gives it one source: `player` for the virtual
// microphone, or `capture` for an ALSA device. Buffers from waveInAddBuffer are linked through
// lpNext, and `head` is the one being filled.
struct Wave_in_device {
  bool is_virtual = false;
  DWORD rate = 0;
  DWORD callback_type = CALLBACK_NULL;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;

  std::mutex control;  // serialises start, stop, reset and close
  std::mutex lock;     // guards the queue
  WAVEHDR* head = nullptr;
  WAVEHDR* tail = nullptr;
  // Size in samples of the buffer added last. Next_buffer_due uses it as the size of the next
  // buffer while the queue is empty.
  DWORD last_buffer_samples = 0;

  // Guarded by `control`. Stop_capture returns at once when this is false, so stopping twice, or
  // before a start, does nothing.
  bool started = false;
  // Atomic because the capture thread reads it between reads.
  std::atomic<bool> stop{false};
  std::thread thread;
  // 0 means no task, since sim_clock identifiers are above 0.
  int sim_task = 0;
  // The virtual microphone goes away at this time (LIRKO_VIRTUAL_MIC_LOST_AFTER).
  std::int64_t lost_at_ns = std::numeric_limits<std::int64_t>::max();
  bool lost = false;  // reported; written by the capture side only
  std::unique_ptr<virtual_mic::Player> player;
  bool follows_playback = false;
  // Set at open to the current playback_start, so a playback started before the open is not
  // followed.
  std::int64_t playback_seen = 0;  // the playback start it last followed
  std::unique_ptr<alsa_audio::Capture> capture;
  std::vector<std::int16_t> scratch;
};

namespace {

// Samples taken from a source per read: up to 8192 bytes at 2 bytes a sample.
constexpr std::size_t scratch_samples = 4096;
constexpr auto virtual_period = std::chrono::milliseconds(10);
constexpr char virtual_name[] = "Lirko virtual microphone";

struct Device_entry {
  std::string name;
  DWORD formats = 0;
  bool is_virtual = false;
  std::string pcm;
  int card = -1;
};

// No_capture_device yields an empty list. The virtual microphone comes first, and only when its
// path is set and its file loads.
std::vector<Device_entry> Enumerate() {
  std::vector<Device_entry> found;
  if (virtual_mic::No_capture_device()) return found;
  if (const std::string path = virtual_mic::Path(); !path.empty() && virtual_mic::Load_wave(path))
    found.push_back({virtual_name, WAVE_FORMAT_1M16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_4M16, true, "", -1});
  for (const auto& device : alsa_audio::Capture_devices())
    found.push_back({device.name, device.formats, false, device.pcm, device.card});
  return found;
}

device_list::List<Device_entry> devices(Enumerate);
device_list::Handles<Wave_in_device> handles;

// When playback last started from its beginning, on the device clock.
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();
// Each new value differs from a device's playback_seen, and Follow_playback takes that as a new
// start.
std::atomic<std::int64_t> playback_start{never};

// A function callback runs synchronously on the calling thread, which may be the capture thread,
// the thread running sim_clock::Advance, or the API caller. A callback of 0 or of another type
// gets nothing.
void Notify(HWAVEIN device, UINT message, WAVEHDR* header) {
  if (device->callback == 0) return;
  if (device->callback_type == CALLBACK_WINDOW) {
    PostMessageA(reinterpret_cast<HWND>(device->callback), message, reinterpret_cast<WPARAM>(device),
                 reinterpret_cast<LPARAM>(header));
  } else if (device->callback_type == CALLBACK_FUNCTION) {
    reinterpret_cast<WAVEINPROC>(device->callback)(device, message, device->instance,
                                                   reinterpret_cast<DWORD_PTR>(header), 0);
  }
}

void Mark_done(WAVEHDR* header) {
  header->lpNext = nullptr;
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

// Under the device's lock: takes the first queued buffer off the queue.
WAVEHDR* Pop(HWAVEIN device) {
  // Precondition: the queue is not empty.
  WAVEHDR* header = device->head;
  device->head = header->lpNext;
  if (device->head == nullptr) device->tail = nullptr;
  Mark_done(header);
  return header;
}

// Capture side: copies samples into the queued buffers in order and hands
// back each one that is full. Without a buffer the rest is dropped.
void Deliver(HWAVEIN device, const std::int16_t* samples, int count) {
  // Example: the head holds 1000 bytes with 300 recorded and 600 samples arrive. The head takes
  // 350 samples, is full, is popped and notified, and the other 250 samples go to the next buffer.
  // The lock is released before Notify so that a notification function can call waveInAddBuffer,
  // which takes the same mutex.
  while (count > 0) {
    std::unique_lock guard(device->lock);
    WAVEHDR* header = device->head;
    if (header == nullptr) return;
    const DWORD free_bytes = header->dwBufferLength - header->dwBytesRecorded;
    const int take = std::min(count, static_cast<int>(free_bytes / 2));
    std::memcpy(header->lpData + header->dwBytesRecorded, samples, static_cast<std::size_t>(take) * 2);
    header->dwBytesRecorded += static_cast<DWORD>(take) * 2;
    samples += take;
    count -= take;
    if (header->dwBufferLength - header->dwBytesRecorded >= 2) continue;
    Pop(device);
    guard.unlock();
    Notify(device, MM_WIM_DATA, header);
  }
}

bool Has_queued(HWAVEIN device) {
  std::lock_guard guard(device->lock);
  return device->head != nullptr;
}

// Hands back the buffer being filled when it holds something.
void Hand_back_partial(HWAVEIN device) {
  // An empty head stays queued, so a stop never hands back a buffer with nothing in it.
  std::unique_lock guard(device->lock);
  if (device->head == nullptr || device->head->dwBytesRecorded == 0) return;
  WAVEHDR* header = Pop(device);
  guard.unlock();
  Notify(device, MM_WIM_DATA, header);
}

// The device went away: what it captured goes back, then the one notice.
void Report_lost(HWAVEIN device) {
  // Set first, so the next Deliver_due returns false and the notice is sent once.
  device->lost = true;
  Hand_back_partial(device);
  Notify(device, MM_WIM_DEVICE_LOST, nullptr);
}

// Delivers the virtual microphone's samples due by `now`; false once its sound
// has ended or the device has gone.
bool Deliver_due(HWAVEIN device, std::int64_t now) {
  if (device->lost) return false;
  // Reading stops at the loss time. With the loss at 500 ms and now at 510 ms, samples up to 500
  // ms go in, then the loss is reported.
  const std::int64_t until = std::min(now, device->lost_at_ns);
  for (;;) {
    const int count =
        device->player->Read(until, device->scratch.data(), static_cast<int>(device->scratch.size()));
    // A negative count means the sound has ended: what the head holds goes back, and the pump
    // ends.
    if (count < 0) {
      Hand_back_partial(device);
      return false;
    }
    if (count == 0) break;
    Deliver(device, device->scratch.data(), count);
  }
  if (now < device->lost_at_ns) return true;
  Report_lost(device);
  return false;
}

// Samples due before playback started from its beginning come from where the
// sound was, the later ones from its first sample again.
// False when the sound ended or the device went on the way.
bool Follow_playback(HWAVEIN device, std::int64_t now) {
  const std::int64_t start = playback_start.load();
  if (!device->follows_playback || start == device->playback_seen) return true;
  device->playback_seen = start;
  // Samples up to the playback start (or up to now, if that is earlier) come from the old
  // position. The rewind then makes later ones start at the first sample.
  if (!Deliver_due(device, std::min(start, now))) return false;
  device->player->Rewind();
  return true;
}

bool Pump_virtual(HWAVEIN device, std::int64_t now) {
  // The && skips Deliver_due once following playback has failed.
  return Follow_playback(device, now) && Deliver_due(device, now);
}

// Simulated time: the moment the buffer being filled will be full.
std::int64_t Next_buffer_due(HWAVEIN device) {
  // Example: at 16000 Hz with no buffer ever added, 160 samples (10 ms) are assumed. With a
  // 3200-byte head holding 1000 bytes, 1100 samples are missing. The time the player gives is
  // capped at the loss time, so the loss is reported on time.
  std::lock_guard guard(device->lock);
  std::int64_t missing = device->rate / 100;
  if (device->head != nullptr)
    missing = (device->head->dwBufferLength - device->head->dwBytesRecorded) / 2;
  else if (device->last_buffer_samples != 0)
    missing = device->last_buffer_samples;
  return std::min(device->player->Due_time(std::max<std::int64_t>(missing, 1)), device->lost_at_ns);
}

void Run_virtual(HWAVEIN device) {
  // Absolute deadlines every 10 ms, so the wake-ups do not drift. Time is read from
  // sim_clock::Now_ns, which here is the steady clock.
  auto deadline = std::chrono::steady_clock::now();
  while (!device->stop) {
    deadline += virtual_period;
    std::this_thread::sleep_until(deadline);
    // The thread ends on its own once the sound ends or the device is lost; Stop_capture still
    // joins it.
    if (!Pump_virtual(device, sim_clock::Now_ns())) return;
  }
}

void Run_alsa(HWAVEIN device) {
  while (!device->stop) {
    const int count = device->capture->Read(device->scratch.data(), static_cast<int>(device->scratch.size()));
    // A negative count is taken as the device going away.
    if (count < 0) {
      Report_lost(device);
      return;
    }
    Deliver(device, device->scratch.data(), count);
  }
}

void Stop_all();

void Start_capture(HWAVEIN device) {
  exit_stops::Add(Stop_all);
  device->stop = false;
  if (!device->is_virtual) {
    device->capture->Start();
    device->thread = std::thread(Run_alsa, device);
    return;
  }
  // Each start plays the sound from `now`, and the loss time is counted from that same moment.
  const std::int64_t now = sim_clock::Now_ns();
  device->player->Start(now);
  // Each start is a device plugged in again.
  device->lost = false;
  const auto lost_after = virtual_mic::Lost_after_ns();
  device->lost_at_ns = lost_after ? now + *lost_after : std::numeric_limits<std::int64_t>::max();
  if (sim_clock::Is_on()) {
    // The task runs again when the next buffer should be full, and returns -1 to end once the pump
    // fails.
    device->sim_task = sim_clock::Schedule(Next_buffer_due(device), [device](std::int64_t now) {
      return Pump_virtual(device, now) ? Next_buffer_due(device) : std::int64_t{-1};
    });
  } else {
    device->thread = std::thread(Run_virtual, device);
  }
}

void Stop_capture(HWAVEIN device) {
  if (!device->started) return;
  device->started = false;
  // The thread is joined before the sim task is cancelled and the ALSA device is stopped, so no
  // capture step runs against a stopped source.
  device->stop = true;
  if (device->thread.joinable()) device->thread.join();
  if (device->sim_task != 0) sim_clock::Cancel(device->sim_task);
  device->sim_task = 0;
  if (device->capture) device->capture->Stop();
  // What the virtual microphone has played up to now still goes in.
  if (device->player) Pump_virtual(device, sim_clock::Now_ns());
}

// At exit: capture stops on the devices still open.
void Stop_all() {
  // Each device is stopped under its `control`, as the API calls do.
  for (HWAVEIN handle : handles.All()) {
    const auto device = handles.Find(handle);
    if (!device) continue;
    std::lock_guard control(device->control);
    Stop_capture(&*device);
  }
}

bool Format_ok(const WAVEFORMATEX* format) {
  // Only mono 16-bit PCM at 8000 to 192000 Hz is accepted, whatever the device lists.
  return format != nullptr && format->wFormatTag == WAVE_FORMAT_PCM && format->nChannels == 1 &&
         format->wBitsPerSample == 16 && format->nBlockAlign == 2 && format->nSamplesPerSec >= 8000 &&
         format->nSamplesPerSec <= 192000;
}

MMRESULT Open_source(HWAVEIN device, const Device_entry& entry) {
  if (entry.is_virtual) {
    // The file is loaded again and resampled to the rate asked for at open.
    auto sound = virtual_mic::Load_wave(virtual_mic::Path());
    if (!sound) return MMSYSERR_NODRIVER;  // the file went away since it was listed
    device->player =
        std::make_unique<virtual_mic::Player>(virtual_mic::Resample(*sound, static_cast<int>(device->rate)),
                                              static_cast<int>(device->rate), virtual_mic::Loops());
    device->follows_playback = virtual_mic::Follows_playback();
    device->playback_seen = playback_start.load();
    return MMSYSERR_NOERROR;
  }
  device->capture = std::make_unique<alsa_audio::Capture>(entry.pcm, static_cast<int>(device->rate));
  if (device->capture->ok()) return MMSYSERR_NOERROR;
  // A busy device reports MMSYSERR_ALLOCATED; any other failure is reported as a format the device
  // refuses.
  return device->capture->busy() ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT;
}

}  // namespace

UINT waveInGetNumDevs() { return devices.Count(!handles.Empty()); }

MMRESULT waveInGetDevCapsA(UINT_PTR device_id, WAVEINCAPSA* caps, UINT size) {
  if (caps == nullptr || size < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
  const auto entry = devices.Find(device_id);
  if (!entry) return MMSYSERR_BADDEVICEID;
  *caps = WAVEINCAPSA{};
  caps->wMid = 0xFF;
  caps->vDriverVersion = 0x0100;
  device_list::Copy_name(caps->szPname, entry->name);
  caps->dwFormats = entry->formats;
  caps->wChannels = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(HWAVEIN* device, UINT device_id, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  const auto entry = devices.Find(device_id);
  if (!entry) return MMSYSERR_BADDEVICEID;
  // The format is checked before WAVE_FORMAT_QUERY, so a query answers whether the format is
  // supported without opening anything, and `device` may then be null.
  if (!Format_ok(format)) return WAVERR_BADFORMAT;
  if ((flags & WAVE_FORMAT_QUERY) != 0) return MMSYSERR_NOERROR;
  if (device == nullptr) return MMSYSERR_INVALPARAM;
  auto opened = std::make_unique<Wave_in_device>();
  opened->is_virtual = entry->is_virtual;
  opened->rate = format->nSamplesPerSec;
  opened->callback_type = flags & CALLBACK_TYPEMASK;
  opened->callback = callback;
  opened->instance = instance;
  opened->scratch.resize(scratch_samples);
  if (const MMRESULT result = Open_source(opened.get(), *entry); result != MMSYSERR_NOERROR) return result;
  *device = handles.Add(std::move(opened));
  // Sent only after the handle is registered, so the callback can already use it.
  Notify(*device, MM_WIM_OPEN, nullptr);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size) {
  if (!handles.Find(handle)) return MMSYSERR_INVALHANDLE;
  // Buffers under 2 bytes are refused, since one sample needs 2 bytes.
  if (header == nullptr || size < sizeof(WAVEHDR) || header->lpData == nullptr || header->dwBufferLength < 2)
    return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header, UINT size) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(device->lock);
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, UINT size) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(device->lock);
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  // Refusing a buffer already queued keeps the lpNext chain from looping back on itself.
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->dwBytesRecorded = 0;
  header->lpNext = nullptr;
  if (device->tail != nullptr)
    device->tail->lpNext = header;
  else
    device->head = header;
  device->tail = header;
  device->last_buffer_samples = header->dwBufferLength / 2;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN handle) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  std::lock_guard control(device->control);
  // A second start while running does nothing.
  if (!device->started) {
    device->started = true;
    Start_capture(&*device);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN handle) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  std::lock_guard control(device->control);
  Stop_capture(&*device);
  // Buffers not yet touched stay queued for the next start.
  Hand_back_partial(&*device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN handle) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  std::lock_guard control(device->control);
  Stop_capture(&*device);
  // Rewinding makes the next start play the sound from its first sample.
  if (device->player) device->player->Rewind();
  // Only the buffers queued now come back: one the notification adds again stays queued.
  WAVEHDR* header = nullptr;
  {
    std::lock_guard guard(device->lock);
    header = device->head;
    // The whole chain is detached under the lock and notified outside it. A buffer the callback
    // adds again goes into the new empty queue and stays there.
    device->head = device->tail = nullptr;
  }
  while (header != nullptr) {
    WAVEHDR* next = header->lpNext;
    Mark_done(header);
    Notify(&*device, MM_WIM_DATA, header);
    header = next;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN handle) {
  {
    const auto device = handles.Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    std::lock_guard control(device->control);
    // Checked before stopping, so a close with buffers queued leaves capture running.
    if (Has_queued(&*device)) return WAVERR_STILLPLAYING;
    Stop_capture(&*device);
    // A notification function may have queued a buffer again while capture stopped.
    if (Has_queued(&*device)) return WAVERR_STILLPLAYING;
  }
  // Waits for the operations running on other threads.
  const auto device = handles.Remove(handle);
  // Another thread may have closed the handle between the two lookups.
  if (!device) return MMSYSERR_INVALHANDLE;  // another thread closed it meanwhile
  Stop_capture(device.get());                // in case another thread started it again
  Notify(device.get(), MM_WIM_CLOSE, nullptr);
  return MMSYSERR_NOERROR;
}

// Called by playback when it starts from its beginning; it is stamped on the device clock so
// simulated time lines up.
void Wave_in_playback_from_start() { playback_start.store(sim_clock::Now_ns()); }

// -1 for an unknown device number and for the virtual microphone.
int Wave_in_card(UINT device_id) {
  const auto entry = devices.Find(device_id);
  return entry ? entry->card : -1;
}

bool Wave_in_is_virtual(UINT device_id) {
  const auto entry = devices.Find(device_id);
  return entry && entry->is_virtual;
}

}  // namespace lirko::platform
