// The audio mixer: devices, destination lines (speakers, headphones, the
// recording line) and their source lines (microphone, synthesizer), each with
// controls (volume, fader, mute) read and set as unsigned or boolean values.
// A mixer opened with a window is told of every control change, by this or
// another program, as MM_MIXM_CONTROL_CHANGE (word parameter: the mixer
// handle; long parameter: the control identifier).
//
// Devices: the virtual mixer (LIRKO_VIRTUAL_MIXER, first when it is on), then
// the ALSA simple mixer of each sound card, then (when the built-in synthesizer
// is among the MIDI outputs) the built-in synthesizer's own level: a speakers
// destination without controls whose synthesizer source has a volume.
//
// Threads: any thread; notifications are posted from a watching thread.
// mixerClose waits for the operations other threads are running on the mixer;
// the mixers still open at exit are closed.
#pragma once

#include <cstdint>

#include "platform/audio/mixer_lines.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform {

struct Mixer_handle;
using HMIXER = Mixer_handle*;
using HMIXEROBJ = Mixer_handle*;

struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  char szPname[32];
  DWORD fdwSupport;
  DWORD cDestinations;
};

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  char szShortName[16];
  char szName[64];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    char szPname[32];
  } Target;
};

struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  char szShortName[16];
  char szName[64];
  struct {
    union {
      LONG lMinimum;
      DWORD dwMinimum;
    };
    union {
      LONG lMaximum;
      DWORD dwMaximum;
    };
    DWORD dwReserved[4];
  } Bounds;
  struct {
    DWORD cSteps;
    DWORD dwReserved[5];
  } Metrics;
};

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;
  void* paDetails;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
};

// Open flags and object kinds.
inline constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
inline constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
inline constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;
inline constexpr DWORD MIXER_OBJECTF_WAVEIN = 0x20000000;
inline constexpr DWORD MIXER_OBJECTF_HWAVEIN = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEIN;
// The callback kind (CALLBACK_WINDOW) is the one of wave_in.hpp.
inline constexpr DWORD MIXER_CALLBACK_WINDOW = 0x00010000;

// Line queries.
inline constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x0;
inline constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x1;
inline constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x2;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x3;
inline constexpr DWORD MIXER_GETLINEINFOF_TARGETTYPE = 0x4;
inline constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0xF;
inline constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001;
inline constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000;

// Control queries and details.
inline constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x0;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x1;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x2;
inline constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0xF;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x0;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x0;
inline constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;

inline constexpr UINT MM_MIXM_LINE_CHANGE = 0x3D0;
inline constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x3D1;

UINT mixerGetNumDevs();
// `mixer` is a device number, or an open mixer handle cast to UINT_PTR.
MMRESULT mixerGetDevCapsA(UINT_PTR mixer, MIXERCAPSA* caps, UINT size);
// `id` is a mixer device number, or with MIXER_OBJECTF_WAVEIN a wave-in device
// number (its card's mixer, else the first mixer). `callback` is a window when
// `flags` has MIXER_CALLBACK_WINDOW.
MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
// Values: volumes and faders 0..65535, mute 0 or 1; every channel asked for
// gets the same value, and a set takes the first channel's.
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// True for a sound card's mixer, whose playback volumes are the user's
// listening level; false for the virtual mixer and the built-in synthesizer's.
bool Mixer_is_hardware(UINT mixer);
// The mixers open now (tests: whoever opens one closes it).
UINT Open_mixer_count();

}  // namespace lirko::platform
