/*
 * Serves MIDI output devices over three backends: the built-in synthesizer, a recorder that
 * appends each message as a text line, and ALSA sequencer ports. Enumerate builds the numbered
 * list that device_list::List keeps, and midiOutOpen turns one entry into a Midi_out_device with a
 * single backend, registered in Handles. Each send, reset and close looks its handle up again, so
 * a closed handle is refused. open_lock guards the open names and also serializes loading the
 * shared synthesizer with changes to its level.
 */
#include "platform/audio/midi_out.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/backends/alsa_midi.hpp"
#include "platform/audio/internal/device_list.hpp"
#include "platform/audio/internal/synth_level.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/audio/backends/synth.hpp"

namespace lirko::platform {
namespace {

enum class Kind { synthesizer, recorder, port };

// One listed device; client and port matter only for Kind::port.
struct Device_entry {
  std::string name;
  Kind kind = Kind::port;
  WORD technology = MOD_MIDIPORT;
  WORD voices = 0;
  int client = 0;
  int port = 0;
};

constexpr char synth_name[] = "Lirko built-in synthesizer";
constexpr char recorder_name[] = "Lirko virtual MIDI output";
constexpr int synth_rate = 44100;
constexpr WORD synth_voices = 256;
constexpr DWORD full_level = 65535;

// The SoundFont takes a while to load: the synthesizer stays loaded once opened.
std::unique_ptr<synth::Synth> built_in;
std::mutex open_lock;  // guards the names of the open devices
std::set<std::string> open_names;
// Atomic so that synth_level::Get reads it without the lock. It is written under open_lock, which
// Open_synthesizer also runs under, so a level set while the synthesizer loads is applied either
// by Set or right after loading.
std::atomic<DWORD> built_in_level{full_level};  // set under open_lock

// Only with built_in loaded. Turns the 0..65535 level into a gain factor: 65535 gives 1.0, 32768
// about 0.5.
void Apply_level() { built_in->Set_level(static_cast<double>(built_in_level) / full_level); }

std::string Recorder_path() {
  const char* path = std::getenv("LIRKO_VIRTUAL_MIDI");
  return path != nullptr ? path : "";
}

// Device numbers are positions here: the synthesizer is 0 when there is a SoundFont path, the
// recorder comes next, then the ALSA ports.
std::vector<Device_entry> Enumerate() {
  std::vector<Device_entry> found;
  if (!synth::Soundfont_path().empty())
    found.push_back({synth_name, Kind::synthesizer, MOD_SWSYNTH, synth_voices, 0, 0});
  if (!Recorder_path().empty())
    found.push_back({recorder_name, Kind::recorder, MOD_SWSYNTH, synth_voices, 0, 0});
  for (const auto& port : alsa_midi::Ports()) {
    found.push_back({port.name, Kind::port, port.synthesizer ? MOD_SWSYNTH : MOD_MIDIPORT,
                     static_cast<WORD>(port.voices), port.client, port.port});
  }
  return found;
}

device_list::List<Device_entry> devices(Enumerate);

}  // namespace

// Open_backend sets one of the three backends. synthesizer points at built_in and is not owned, so
// closing leaves the synthesizer loaded.
struct Midi_out_device {
  std::string name;
  synth::Synth* synthesizer = nullptr;
  std::FILE* recorder = nullptr;
  std::unique_ptr<alsa_midi::Connection> port;
  std::atomic<DWORD> running_status{0};  // the timer thread and the main thread both send
};

namespace {

device_list::Handles<Midi_out_device> handles;

// Runs under open_lock. A failed load leaves built_in empty, so the next open tries again.
MMRESULT Open_synthesizer(Midi_out_device& device) {
  if (!built_in) {
    auto loaded = std::make_unique<synth::Synth>(synth::Soundfont_path(), synth_rate);
    if (!loaded->ok()) return MMSYSERR_NODRIVER;
    built_in = std::move(loaded);
    Apply_level();
  }
  // Without an output the synthesizer still takes every message, silently.
  built_in->Start_output();
  device.synthesizer = built_in.get();
  return MMSYSERR_NOERROR;
}

MMRESULT Open_backend(Midi_out_device& device, const Device_entry& entry) {
  switch (entry.kind) {
    case Kind::synthesizer: return Open_synthesizer(device);
    case Kind::recorder:
      device.recorder = std::fopen(Recorder_path().c_str(), "a");
      return device.recorder != nullptr ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
    case Kind::port:
      device.port = std::make_unique<alsa_midi::Connection>(entry.client, entry.port);
      return device.port->ok() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
  }
  return MMSYSERR_NODRIVER;
}

// One line a message: the device clock in ms, then the message's bytes in hex.
// The line goes out in one write, so lines from two sending threads never mix.
void Record(std::FILE* file, DWORD message) {
  const long long ms = sim_clock::Now_ns() / 1'000'000;
  const int length = Short_message_length(message & 0xFF);
  char line[48];
  int used = std::snprintf(line, sizeof line, "%lld", ms);
  for (int i = 0; i < length; ++i)
    used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " %02X",
                          static_cast<unsigned>((message >> (8 * i)) & 0xFF));
  line[used] = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(used) + 1, file);
  std::fflush(file);
}

}  // namespace

namespace synth_level {

DWORD Get() { return built_in_level; }

// Clamps: 70000 is stored as 65535. Before the synthesizer is loaded, Open_synthesizer applies the
// level when it loads.
void Set(DWORD level) {
  std::lock_guard guard(open_lock);
  built_in_level = std::min(level, full_level);
  if (built_in) Apply_level();
}

}  // namespace synth_level

// Examples: 0x90 gives 3, 0xC0 and 0xD0 give 2, 0xF2 gives 3, 0xF1 and 0xF3 give 2, other system
// bytes such as 0xF8 give 1.
int Short_message_length(DWORD status) {
  status &= 0xFF;
  if (status >= 0xF0) return status == 0xF2 ? 3 : (status == 0xF1 || status == 0xF3) ? 2 : 1;
  return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
}

UINT midiOutGetNumDevs() { return devices.Count(); }

MMRESULT midiOutGetDevCapsA(UINT_PTR device_id, MIDIOUTCAPSA* caps, UINT size) {
  if (caps == nullptr || size < sizeof(MIDIOUTCAPSA)) return MMSYSERR_INVALPARAM;
  const auto entry = devices.Find(device_id);
  if (!entry) return MMSYSERR_BADDEVICEID;
  *caps = MIDIOUTCAPSA{};
  caps->wMid = 0xFF;
  caps->vDriverVersion = 0x0100;
  device_list::Copy_name(caps->szPname, entry->name);
  caps->wTechnology = entry->technology;
  caps->wVoices = entry->voices;
  caps->wNotes = entry->voices;
  caps->wChannelMask = 0xFFFF;
  return MMSYSERR_NOERROR;
}

// The entry is looked up before open_lock is taken. A device counts as open by its name, and a
// backend that fails to open leaves no name recorded.
MMRESULT midiOutOpen(HMIDIOUT* device, UINT device_id, DWORD_PTR /*callback*/, DWORD_PTR /*instance*/,
                     DWORD flags) {
  if (device == nullptr) return MMSYSERR_INVALPARAM;
  if (flags != 0) return MMSYSERR_INVALFLAG;
  const auto entry = devices.Find(device_id);
  if (!entry) return MMSYSERR_BADDEVICEID;
  std::lock_guard guard(open_lock);
  if (open_names.contains(entry->name)) return MMSYSERR_ALLOCATED;
  auto opened = std::make_unique<Midi_out_device>();
  opened->name = entry->name;
  if (const MMRESULT result = Open_backend(*opened, *entry); result != MMSYSERR_NOERROR) return result;
  open_names.insert(opened->name);
  *device = handles.Add(std::move(opened));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  // A data byte first: the last channel status goes in front, so after 0x7F3C90 the message 0x403C
  // becomes 0x403C90. Without an earlier channel message it fails.
  if ((message & 0x80) == 0) {
    const DWORD status = device->running_status;
    if (status == 0) return MMSYSERR_INVALPARAM;
    message = status | (message & 0xFFFF) << 8;
  } else if ((message & 0xF0) != 0xF0) {
    device->running_status = message & 0xFF;
  }
  if (device->synthesizer != nullptr) device->synthesizer->Send(message);
  if (device->recorder != nullptr) Record(device->recorder, message);
  if (device->port) device->port->Send(message, Short_message_length(message));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT handle) {
  const auto device = handles.Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (device->synthesizer != nullptr) device->synthesizer->Reset();
  // The recorder gets nothing here. The loop ends at once when there is no port.
  for (DWORD channel = 0; channel < 16 && device->port; ++channel)
    device->port->Send(0xB0 | channel | 123u << 8, 3);  // all notes off
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  // Waits for the sends running on other threads.
  const auto device = handles.Remove(handle);
  // The name is freed last, so reopening the device answers MMSYSERR_ALLOCATED until its backend
  // is shut down.
  if (!device) return MMSYSERR_INVALHANDLE;
  if (device->synthesizer != nullptr) {
    device->synthesizer->Reset();
    device->synthesizer->Stop_output();
  }
  if (device->recorder != nullptr) std::fclose(device->recorder);
  std::lock_guard guard(open_lock);
  open_names.erase(device->name);
  return MMSYSERR_NOERROR;
}

}  // namespace lirko::platform
