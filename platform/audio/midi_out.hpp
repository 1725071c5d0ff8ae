// MIDI output by short messages. Devices, in this order: the built-in
// synthesizer (when a General MIDI SoundFont is there), the virtual MIDI output
// (LIRKO_VIRTUAL_MIDI), then the ALSA sequencer ports that accept MIDI.
//
// Threads: any thread; midiOutShortMsg is meant for the timer thread: it does not
// allocate, and waits at most for the synthesizer to finish one 64-frame block.
#pragma once

#include <cstdint>

#include "platform/base/types.hpp"

namespace lirko::platform {

struct Midi_out_device;
using HMIDIOUT = Midi_out_device*;

struct MIDIOUTCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  char szPname[32];
  WORD wTechnology;
  WORD wVoices;
  WORD wNotes;
  WORD wChannelMask;
  DWORD dwSupport;
};
static_assert(sizeof(MIDIOUTCAPSA) == 52);

// Technologies.
inline constexpr WORD MOD_MIDIPORT = 1;
inline constexpr WORD MOD_SYNTH = 2;
inline constexpr WORD MOD_SWSYNTH = 7;

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(UINT_PTR device_id, MIDIOUTCAPSA* caps, UINT size);
// Only CALLBACK_NULL (0) is supported. A device is open once at a time
// (MMSYSERR_ALLOCATED otherwise). The built-in synthesizer opens even when
// no audio output can be opened: it then plays silently.
MMRESULT midiOutOpen(HMIDIOUT* device, UINT device_id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// status | data1 << 8 | data2 << 16; a first byte below 0x80 uses running status.
MMRESULT midiOutShortMsg(HMIDIOUT device, DWORD message);
// Silences what still sounds.
MMRESULT midiOutReset(HMIDIOUT device);
// Waits for the operations other threads are running on the device; later
// ones answer MMSYSERR_INVALHANDLE.
MMRESULT midiOutClose(HMIDIOUT device);

// The number of bytes of the short message that starts with `status`.
int Short_message_length(DWORD status);

}  // namespace lirko::platform
