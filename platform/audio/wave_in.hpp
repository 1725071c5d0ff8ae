// Wave-in capture: device list and capabilities, open with a PCM format and a
// notification (window message or function), buffers queued in order, start,
// stop, reset, close. Devices: the virtual microphone (LIRKO_VIRTUAL_MIC, first
// when it is on), then the ALSA capture devices; none at all with
// LIRKO_VIRTUAL_MIC=none.
//
// Threads: every operation may be called from any thread; a notification
// function may add buffers but not stop, reset or close its device. Filled
// buffers are posted to the notify window from the capture thread (or, under
// simulated time, from sim_clock::Advance). Capture still running at exit stops.
#pragma once

#include <cstdint>

#include "platform/base/types.hpp"

namespace lirko::platform {

struct Wave_in_device;
using HWAVEIN = Wave_in_device*;

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};

struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  char szPname[32];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPSA) == 48);

using WAVEINPROC = void (*)(HWAVEIN device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr DWORD WAVE_FORMAT_1M16 = 0x00000004;
inline constexpr DWORD WAVE_FORMAT_2M16 = 0x00000040;
inline constexpr DWORD WAVE_FORMAT_4M16 = 0x00000400;

// Open flags.
inline constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_WINDOW = 0x00010000;
inline constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
inline constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;

// Header flags.
inline constexpr DWORD WHDR_DONE = 0x00000001;
inline constexpr DWORD WHDR_PREPARED = 0x00000002;
inline constexpr DWORD WHDR_INQUEUE = 0x00000010;

// Notifications: window messages (word parameter: the device; long parameter:
// the header for MM_WIM_DATA) and the same events for a notification function.
inline constexpr UINT MM_WIM_OPEN = 0x3BE;
inline constexpr UINT MM_WIM_CLOSE = 0x3BF;
inline constexpr UINT MM_WIM_DATA = 0x3C0;
inline constexpr UINT WIM_OPEN = MM_WIM_OPEN;
inline constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
inline constexpr UINT WIM_DATA = MM_WIM_DATA;
// Not a Windows notification: the device went away while capturing (a USB
// microphone unplugged). Posted (or given to the notification function) once
// from the capture thread, or from sim_clock::Advance; capture has stopped,
// the buffer being filled came back with what it held and the others stay
// queued until waveInReset. An overrun is no loss: the sound that found no
// buffer is dropped and capture goes on.
inline constexpr UINT MM_WIM_DEVICE_LOST = 0x3DE;
inline constexpr UINT WIM_DEVICE_LOST = MM_WIM_DEVICE_LOST;

UINT waveInGetNumDevs();
// The product name is at most 31 characters and the same from run to run.
MMRESULT waveInGetDevCapsA(UINT_PTR device_id, WAVEINCAPSA* caps, UINT size);
// `callback` is a window (CALLBACK_WINDOW) or a WAVEINPROC (CALLBACK_FUNCTION).
MMRESULT waveInOpen(HWAVEIN* device, UINT device_id, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT size);
// Buffers are filled in the order they were added; a full one is handed back
// with its byte count. With no buffer queued the sound is dropped.
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
// Hands back the buffer being filled (if it holds anything); others stay queued.
MMRESULT waveInStop(HWAVEIN device);
// Stops and hands back every queued buffer.
MMRESULT waveInReset(HWAVEIN device);
// WAVERR_STILLPLAYING while buffers are queued (also when a notification
// function queued one again while capture was stopping: capture stays stopped).
// Waits for the operations other threads are running on the device; later
// ones answer MMSYSERR_INVALHANDLE.
MMRESULT waveInClose(HWAVEIN device);

// Any thread; never waits or allocates. Playback starts from its beginning now:
// a virtual microphone that follows playback (LIRKO_VIRTUAL_MIC_SYNC) plays its
// file from the first sample again from this moment (one played once and ended
// stays silent); other devices take no notice.
void Wave_in_playback_from_start();

// For the mixer: the ALSA card a wave-in device belongs to (-1 for none) and
// whether it is the virtual microphone.
int Wave_in_card(UINT device_id);
bool Wave_in_is_virtual(UINT device_id);

}  // namespace lirko::platform
