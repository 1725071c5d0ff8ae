/*
 * Finds, on the mixer of the chosen wave-in device, the volume control that governs recording and
 * keeps its ID and the open handle in one file-wide state, which reading, setting and the
 * automatic lowering of gain then use. The search takes wave-in destinations in order and, in
 * each, the volume of the first microphone source that has one, else the destination's own volume.
 * Until Open_Mixer finds such a control, `no_mixer` keeps the volume calls from touching the
 * mixer. Raise_playback_volumes works apart from that state, opening each mixer in turn to unmute
 * speakers, headphones and synthesizer sources.
 */
#include "voice/mic_volume.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/mixer.hpp"
#include "platform/base/error_texts.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::mic_volume {
namespace {

using namespace platform;

constexpr std::string_view open_where = "Win_Audio.Open_Mixer: ";

// A handle can be open while `no_mixer` is still true: Open_Mixer keeps it when no control is
// found, and only Forget_mixer closes it.
struct Mixer_state {
  HMIXER handle = nullptr;
  DWORD microphone_volume_control = 0;  // the control
  bool no_mixer = true;
};

Mixer_state mixer;

void Trace(std::string_view text) {
  if (!debug_switches::Is_On("mixer")) return;
  log::Put(text);
  log::New_Line();
}

void Trace(std::string_view text, std::int64_t number) { Trace(std::string(text) + log::Image(number)); }

// The line is cleared first so nothing from an earlier query is read back; `query` picks a
// destination lookup (by `destination` only) or a source lookup (by both indexes).
MMRESULT Line_info(HMIXER handle, MIXERLINEA& line, DWORD destination, DWORD source, DWORD query) {
  line = MIXERLINEA{};
  line.cbStruct = sizeof line;
  line.dwDestination = destination;
  line.dwSource = source;
  return mixerGetLineInfoA(handle, &line, MIXER_OBJECTF_HMIXER | query);
}

// All the controls of a line, asked at once.
MMRESULT Line_controls(HMIXER handle, const MIXERLINEA& line, std::vector<MIXERCONTROLA>& out) {
  // `out` is sized to the line's control count before its data pointer is handed over, so the
  // driver writes every control into it in one call.
  out.assign(line.cControls, MIXERCONTROLA{});
  MIXERLINECONTROLSA asked{};
  asked.cbStruct = sizeof asked;
  asked.dwLineID = line.dwLineID;
  asked.cControls = line.cControls;
  asked.cbmxctrl = sizeof(MIXERCONTROLA);
  asked.pamxctrl = out.data();
  return mixerGetLineControlsA(handle, &asked, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL);
}

// One channel, one unsigned value.
MIXERCONTROLDETAILS Details(DWORD control, MIXERCONTROLDETAILS_UNSIGNED& value) {
  // The returned details point at the caller's `value`, so both must live until the mixer call
  // that uses them has returned.
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control;
  details.cChannels = 1;
  details.cbDetails = sizeof value;
  details.paDetails = &value;
  return details;
}

MMRESULT Set_value(HMIXER handle, DWORD control, DWORD value) {
  MIXERCONTROLDETAILS_UNSIGNED detail{value};
  MIXERCONTROLDETAILS details = Details(control, detail);
  return mixerSetControlDetails(handle, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

std::optional<DWORD> Find_volume_control(HMIXER handle, const MIXERLINEA& line) {
  // A line without controls is not queried at all; otherwise the first control of volume type
  // wins, and a failed query goes to Device_error rather than being ignored.
  if (line.cControls == 0) return std::nullopt;
  std::vector<MIXERCONTROLA> controls;
  error_report::Device_error(Line_controls(handle, line, controls),
                             std::string(open_where) + "mixerGetLineControls");
  for (const MIXERCONTROLA& control : controls)
    if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) return control.dwControlID;
  return std::nullopt;
}

// The volume of the first microphone source of a recording line, else the
// line's own volume.
std::optional<DWORD> Recording_volume(HMIXER handle, const MIXERLINEA& destination) {
  // A microphone source with no volume control does not end the search: the next source is tried,
  // then the destination itself.
  for (DWORD s = 0; s < destination.cConnections; ++s) {
    MIXERLINEA source;
    error_report::Device_error(
        Line_info(handle, source, destination.dwDestination, s, MIXER_GETLINEINFOF_SOURCE),
        std::string(open_where) + "mixerGetLineInfo(source)");
    if (source.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) continue;
    if (const auto control = Find_volume_control(handle, source)) return control;
  }
  return Find_volume_control(handle, destination);
}

std::optional<DWORD> Find_microphone_volume_control(HMIXER handle) {
  MIXERCAPSA caps{};
  error_report::Device_error(mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(handle), &caps, sizeof caps),
                             std::string(open_where) + "MixerGetDevCaps");
  for (DWORD d = 0; d < caps.cDestinations; ++d) {
    MIXERLINEA destination;
    error_report::Device_error(Line_info(handle, destination, d, 0, MIXER_GETLINEINFOF_DESTINATION),
                               std::string(open_where) + "mixerGetLineInfo(destination)");
    // Only recording destinations are searched; the first one yielding a control ends the walk, so
    // later wave-in destinations are never looked at.
    if (destination.Target.dwType != MIXERLINE_TARGETTYPE_WAVEIN) continue;
    if (const auto control = Recording_volume(handle, destination)) return control;
  }
  return std::nullopt;
}

// Unmutes the line and, when `raise`, turns its volumes and faders to their
// maximum. Failures are ignored.
void Unmute_and_raise(HMIXER handle, const MIXERLINEA& line, bool raise) {
  if (line.cControls == 0) return;
  std::vector<MIXERCONTROLA> controls;
  if (Line_controls(handle, line, controls) != MMSYSERR_NOERROR) return;
  for (const MIXERCONTROLA& control : controls) {
    // Mute controls are always cleared; volumes and faders go to the maximum bound the driver
    // reports for that control, only when `raise`.
    if (control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) {
      Set_value(handle, control.dwControlID, 0);
    } else if (raise && (control.dwControlType == MIXERCONTROL_CONTROLTYPE_FADER ||
                         control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)) {
      Set_value(handle, control.dwControlID, control.Bounds.dwMaximum);
    }
  }
}

bool Is_playback(DWORD component) {
  return component == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ||
         component == MIXERLINE_COMPONENTTYPE_DST_HEADPHONES;
}

void Raise_destination(HMIXER handle, DWORD d, bool raise) {
  MIXERLINEA destination;
  if (Line_info(handle, destination, d, 0, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) return;
  // The destination itself is handled only for speakers or headphones, while synthesizer sources
  // are handled under every destination, recording ones included.
  if (Is_playback(destination.dwComponentType)) Unmute_and_raise(handle, destination, raise);
  for (DWORD s = 0; s < destination.cConnections; ++s) {
    MIXERLINEA source;
    if (Line_info(handle, source, d, s, MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR &&
        source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER)
      Unmute_and_raise(handle, source, raise);
  }
}

void Raise_mixer(UINT device) {
  MIXERCAPSA caps{};
  // A mixer that cannot be described or opened is skipped without a message; one that opens is
  // always closed after its destinations are walked.
  if (mixerGetDevCapsA(device, &caps, sizeof caps) != MMSYSERR_NOERROR) return;
  HMIXER handle = nullptr;
  if (mixerOpen(&handle, device, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return;
  // A sound card's playback volume is the user's listening level: never turned up.
  const bool raise = !Mixer_is_hardware(device);
  for (DWORD d = 0; d < caps.cDestinations; ++d) Raise_destination(handle, d, raise);
  mixerClose(handle);
}

std::optional<std::uint16_t> Read_microphone_volume() {
  if (mixer.no_mixer) return std::nullopt;
  MIXERCONTROLDETAILS_UNSIGNED value{0};
  MIXERCONTROLDETAILS details = Details(mixer.microphone_volume_control, value);
  if (mixerGetControlDetailsA(mixer.handle, &details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
    return std::nullopt;
  // Values above 16 bits are capped: a driver value of 70000 reads as 65535.
  return static_cast<std::uint16_t>(std::min<DWORD>(value.dwValue, 65535));
}

void Forget_mixer() {
  if (mixer.handle != nullptr) mixerClose(mixer.handle);
  // Resetting to a fresh state sets `no_mixer` back to true, so every volume call goes quiet until
  // a later open finds a control again.
  mixer = Mixer_state{};
}

}  // namespace

void Raise_playback_volumes() {
  const UINT count = mixerGetNumDevs();
  for (UINT device = 0; device < count; ++device) Raise_mixer(device);
}

bool Open_Mixer(UINT wave_in_device, HWND window) {
  // Any earlier handle is closed first; otherwise mixerOpen would overwrite it while it was still
  // open.
  Forget_mixer();
  const UINT count = mixerGetNumDevs();
  Trace("Nombre de mixer:", count);
  if (count == 0) {
    error_report::Error_box(error_report::error_caption, "No mixer device detected on this machine");
    return false;
  }
  // MIXER_OBJECTF_WAVEIN makes the number a wave-in device ID, so the mixer opened is the one
  // attached to that microphone; `window` receives the mixer's change notices.
  const MMRESULT opened = mixerOpen(&mixer.handle, wave_in_device, reinterpret_cast<DWORD_PTR>(window), 0,
                                    MIXER_OBJECTF_WAVEIN | MIXER_CALLBACK_WINDOW);
  error_report::Device_error(opened, std::string(open_where) + "mixerOpen");
  if (mixer.handle == nullptr) {
    error_report::Error_box(error_report::error_caption, "It was impossible to open a mixer device");
    return false;
  }
  Trace("Mixer ouvert pour le device:", wave_in_device);
  const auto control = Find_microphone_volume_control(mixer.handle);
  // Without a control the handle stays open but `no_mixer` stays true, and no box is shown, unlike
  // the two failures above.
  if (!control) {
    Trace("Pas de control");
    return false;
  }
  mixer.microphone_volume_control = *control;
  mixer.no_mixer = false;
  Trace("Control pr\xEAt, ID=", *control);
  return true;
}

std::uint16_t Get_microphone_volume() { return Read_microphone_volume().value_or(0); }

void Set_microphone_volume(std::uint16_t volume) {
  if (mixer.no_mixer) return;
  error_report::Device_error(Set_value(mixer.handle, mixer.microphone_volume_control, volume),
                             "Win_Audio.Set_Micro_Volume");
}

void Close_Mixer() {
  Forget_mixer();
  Trace("Mixer ferm\xE9");
}

// Compares a control ID from a change notice with the recording control, so that only changes to
// that control are singled out.
bool Is_microphone_volume_control(LPARAM control) {
  return !mixer.no_mixer && control == static_cast<LPARAM>(mixer.microphone_volume_control);
}

bool No_mixer() { return mixer.no_mixer; }

std::optional<std::uint16_t> Reduce_gain(std::int16_t level, bool automatic_volume) {
  // Gain is lowered only while the level is above clipping_level and automatic volume is on, one
  // step of a tenth per call: 40000 becomes 36000, and 11 becomes 10 (9.9 rounded).
  if (level <= clipping_level || !automatic_volume) return std::nullopt;
  const auto volume = Read_microphone_volume();
  if (!volume) return std::nullopt;
  // Halves away from zero.
  const auto lowered = static_cast<std::uint16_t>(std::lround(*volume * 0.9));
  Set_microphone_volume(lowered);
  return lowered;
}

}  // namespace lirko::mic_volume
