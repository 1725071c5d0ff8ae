// The parameters dialog: the microphone, its sampling frequency and the MIDI
// output device, chosen among the usable devices.
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "dialogs/dialogs.hpp"
#include "dialogs/dialogs_internal.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/windows.hpp"
#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::dialogs {
namespace {

using namespace platform;
using namespace internal;
using dialog_templates::Item_class;

// Control ids of the three combo boxes. Parameters_template gives these ids to the boxes it adds.
// Parameters_proc watches MICROPHONE_LIST for selection changes.
constexpr int MICROPHONE_LIST = 300;
constexpr int frequency_list = 302;
constexpr int midi_list = 303;

// The formats the analysis can run at, with their rates, in the order listed.
constexpr struct {
  // The dwFormats bit that a device must report for this rate to be listed.
  DWORD format;
  // The text shown in the frequency list. Selected_frequency compares the selected text with it to
  // get back the frequency, so each text must be unique and match its frequency.
  const char* rate;
  std::int32_t frequency;
} rates[] = {
    {WAVE_FORMAT_4M16, "44100", 44100},
    {WAVE_FORMAT_2M16, "22050", 22050},
    {WAVE_FORMAT_1M16, "11025", 11025},
};
// Scan_devices lists a wave-in device only when it reports at least one of these bits.
constexpr DWORD usable_formats = WAVE_FORMAT_4M16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_1M16;

// Replaceable device calls. Each member that tests false falls back to the matching winmm
// function.
Device_services services;

UINT Wave_in_count() { return services.wave_in_count ? services.wave_in_count() : waveInGetNumDevs(); }
UINT Midi_out_count() { return services.midi_out_count ? services.midi_out_count() : midiOutGetNumDevs(); }
// The struct is cleared first so that a failed or replaced call leaves an empty product name.
// Fill_midi_devices reads the name even after a failed call.
MMRESULT Device_capabilities(UINT device, WAVEINCAPSA& caps) {
  caps = WAVEINCAPSA{};
  return services.wave_in_caps ? services.wave_in_caps(device, caps)
                               : waveInGetDevCapsA(device, &caps, sizeof caps);
}
MMRESULT Device_capabilities(UINT device, MIDIOUTCAPSA& caps) {
  caps = MIDIOUTCAPSA{};
  return services.midi_out_caps ? services.midi_out_caps(device, caps)
                                : midiOutGetDevCapsA(device, &caps, sizeof caps);
}

// The capabilities of a listed device; a refusal is a fatal device error.
template <typename Capabilities>
Capabilities Device_capabilities_or_fatal(UINT device, std::string_view where) {
  Capabilities caps;
  error_report::Device_error(Device_capabilities(device, caps), where);
  return caps;
}

// The product name: the characters before the first NUL, at most 32.
std::string Name_of(const char (&product)[32]) {
  // strnlen stops at 32, so a name that fills the whole array without a NUL is still read within
  // its bounds.
  return std::string(product, strnlen(product, sizeof product));
}

// Logs only under the "mixer" debug switch, with the label followed directly by the number's
// image.
void Trace_count(std::string_view what, std::size_t count) {
  if (!debug_switches::Is_On("mixer")) return;
  log::Put(std::string(what) + log::Image(static_cast<std::int64_t>(count)));
  log::New_Line();
}

// What the running box works on; given back to the caller only after OK.
struct Session {
  // The devices scanned before the box opens. The fill functions add one entry per listed device,
  // in list order. Selected_device maps a selection index back through the same vector.
  Device_lists lists;
  // A copy of the caller's settings. The microphone number changes as soon as the user picks
  // another microphone, but it reaches the caller only after OK.
  settings::Device_settings config;
};
// Holds a value only while Select_devices runs the box. Every helper called from Parameters_proc
// dereferences it.
std::optional<Session> session;

// The listed entry holding `device`, or the first.
int Entry_of(const std::vector<UINT>& list, std::int32_t device) {
  // Example: with list {2, 0}, a stored device 0 gives entry 1, and a stored device 5 that is not
  // listed gives entry 0.
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The comparison is made in 64 bits, so a negative stored number never matches an unsigned
    // device number.
    if (static_cast<std::int64_t>(list[i]) == device) return static_cast<int>(i);
  }
  // Also 0 for an empty list.
  return 0;
}

UINT Selected_device(HWND dialog, int id, const std::vector<UINT>& list) {
  // A selection of -1 (nothing selected) is read as entry 0.
  const int index = Selection(dialog, id);
  return list[checked::Index(index < 0 ? 0 : index, list.size())];
}

void Fill_frequencies(HWND dialog, UINT device, std::string_view where) {
  const auto caps = Device_capabilities_or_fatal<WAVEINCAPSA>(device, where);
  // The first listed rate stays selected when the stored frequency is not among this device's
  // rates.
  int selected = 0;
  int count = 0;
  for (const auto& r : rates) {
    if ((caps.dwFormats & r.format) == 0) continue;
    Add_entry(dialog, frequency_list, r.rate);
    // count is the entry index of the rate just added, because it advances only for rates that
    // were added. Example: a device with 22050 and 11025 and a stored 11025 gives entries "22050"
    // and "11025", and entry 1 is selected.
    if (r.frequency == session->config.sampling_frequency) selected = count;
    ++count;
  }
  Select_entry(dialog, frequency_list, selected);
}

void Fill_microphones(HWND dialog) {
  for (const UINT device : session->lists.wave_in) {
    const auto caps =
        Device_capabilities_or_fatal<WAVEINCAPSA>(device, "Dialog_Proc_All.INITDIALOG: waveInGetDevCaps-1");
    Add_entry(dialog, MICROPHONE_LIST, Name_of(caps.szPname));
    if (debug_switches::Is_On("mixer")) {
      log::Put_integer(static_cast<std::int32_t>(device));
      log::Put_nul_terminated(caps.szPname);
      log::New_Line();
    }
  }
  // A stored microphone that is no longer listed falls back to the first entry.
  Select_entry(dialog, MICROPHONE_LIST, Entry_of(session->lists.wave_in, session->config.microphone_number));
}

void Fill_midi_devices(HWND dialog) {
  for (const UINT device : session->lists.midi_out) {
    MIDIOUTCAPSA caps;
    log::Multimedia_error_line(Device_capabilities(device, caps));
    Add_entry(dialog, midi_list, Name_of(caps.szPname));
  }
  Select_entry(dialog, midi_list, Entry_of(session->lists.midi_out, session->config.midi_out_number));
}

void Initialise(HWND dialog) {
  Centre(dialog);
  // Without a microphone the template has no microphone combo box, so neither it nor the frequency
  // list is filled.
  if (!session->lists.wave_in.empty()) {
    Fill_microphones(dialog);
    // The listed microphone: the stored one may be gone (an unplugged USB microphone).
    Fill_frequencies(dialog, Selected_device(dialog, MICROPHONE_LIST, session->lists.wave_in),
                     "Dialog_proc_all.INITDIALOG: waveInGetDevCaps-2");
  }
  Fill_midi_devices(dialog);
}

void Microphone_changed(HWND dialog) {
  const UINT device = Selected_device(dialog, MICROPHONE_LIST, session->lists.wave_in);
  // Recorded at once so that Fill_frequencies and Confirm see the new device.
  session->config.microphone_number = static_cast<std::int32_t>(device);
  // The old rates are removed before the refill; otherwise they would accumulate. The stored
  // frequency stays selected when the new device offers it.
  Empty_list(dialog, frequency_list);
  Fill_frequencies(dialog, device, "Dialog_proc_all.COMBO_MICRO: waveInGetDevCaps");
}

std::int32_t Selected_frequency(HWND dialog) {
  // The selected text is mapped back to its number through the rates table.
  const std::string text = Selected_text(dialog, frequency_list);
  for (const auto& r : rates) {
    if (text == r.rate) return r.frequency;
  }
  checked::Fail("no frequency selected: '" + text + "'", std::source_location::current());
}

// Without any microphone the stored one and its rate stay for when it comes back.
void Confirm(HWND dialog) {
  settings::Device_settings& config = session->config;
  const bool microphone_listed = !session->lists.wave_in.empty();
  // The name is read afresh from the selected device, so the stored name always belongs to the
  // stored number.
  if (microphone_listed) {
    const UINT microphone = Selected_device(dialog, MICROPHONE_LIST, session->lists.wave_in);
    config.microphone_number = static_cast<std::int32_t>(microphone);
    config.microphone_name = Name_of(
        Device_capabilities_or_fatal<WAVEINCAPSA>(microphone, "Dialog_proc_all.WMCOMMAND: waveInGetDevCaps")
            .szPname);
  }
  if (!session->lists.midi_out.empty()) {
    const UINT midi_out = Selected_device(dialog, midi_list, session->lists.midi_out);
    config.midi_out_number = static_cast<std::int32_t>(midi_out);
    config.midi_out_name = Name_of(
        Device_capabilities_or_fatal<MIDIOUTCAPSA>(midi_out, "Dialog_proc_all.WMCOMMAND: midiOutGetDevCaps")
            .szPname);
  }
  // Only with a microphone, because the frequency list is filled only then.
  if (microphone_listed) config.sampling_frequency = Selected_frequency(dialog);
  // Select_devices treats 1 as confirmation.
  EndDialog(dialog, 1);
}

INT_PTR Parameters_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  // Returning TRUE from WM_INITDIALOG lets the system give the default control the focus.
  if (message == WM_INITDIALOG) {
    Initialise(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // A new microphone refills the frequency list. This command, like the others that are not
  // handled, still returns FALSE.
  if (Is_selection_change(wparam, MICROPHONE_LIST)) {
    Microphone_changed(dialog);
  } else if (LOWORD(wparam) == IDOK) {
    Confirm(dialog);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Each usable device is inserted at the front, so the lists end in descending order. Example:
// usable devices 0, 1 and 2 give {2, 1, 0}. A failed capabilities query skips the device.
Device_lists Scan_devices(bool& no_midi_device) {
  Device_lists lists;
  for (UINT device = 0, count = Wave_in_count(); device < count; ++device) {
    WAVEINCAPSA caps;
    if (Device_capabilities(device, caps) == MMSYSERR_NOERROR && (caps.dwFormats & usable_formats) != 0) {
      lists.wave_in.insert(lists.wave_in.begin(), device);
    }
  }
  Trace_count("Nombre de micros:", lists.wave_in.size());
  for (UINT device = 0, count = Midi_out_count(); device < count; ++device) {
    MIDIOUTCAPSA caps;
    // MIDI hardware ports and devices reporting no voices are left out.
    if (Device_capabilities(device, caps) == MMSYSERR_NOERROR && caps.wTechnology != MOD_MIDIPORT &&
        caps.wVoices != 0) {
      lists.midi_out.insert(lists.midi_out.begin(), device);
    }
  }
  Trace_count("Nombre de MidiOut:", lists.midi_out.size());
  // Set before returning so that Select_devices can keep it. The error box appears before the
  // dialog opens.
  no_midi_device = lists.midi_out.empty();
  if (no_midi_device) {
    error_report::Error_box("Error in the MIDI device", "No MIDI device could be found on this computer");
  }
  return lists;
}

dialog_templates::Template_access Parameters_template(const Device_lists& lists) {
  auto dialog = dialog_templates::New_template(230, 107, "Parameters selection");
  dialog_templates::Template& t = *dialog;
  // A combo box's template height includes its drop-down list, at 18 units per entry. Example:
  // three devices give 54, the same height the frequency box gets for its three rates.
  const auto rows = [](std::size_t entries) { return 18 * static_cast<std::int64_t>(entries); };
  Add(t, 73, 80, 71, 16, IDOK, "OK", Item_class::BUTTON);
  Add(t, 12, 15, 43, 12, 200, "Microphone", Item_class::STATIC);
  if (!lists.wave_in.empty()) {
    Add(t, 67, 15, 135, rows(lists.wave_in.size()), MICROPHONE_LIST, "", Item_class::COMBO_BOX);
  } else {
    // A static text takes the combo box's place, so no MICROPHONE_LIST control exists. Initialise
    // and Confirm check the list for this reason.
    Add(t, 67, 15, 135, 12, 201, "No microphone on the computer", Item_class::STATIC);
  }
  Add(t, 12, 35, 43, 12, 202, "Frequency", Item_class::STATIC);
  Add(t, 67, 35, 135, 54, frequency_list, "", Item_class::COMBO_BOX);
  Add(t, 12, 55, 43, 12, 203, "MIDI device", Item_class::STATIC);
  if (!lists.midi_out.empty()) {
    Add(t, 67, 55, 135, rows(lists.midi_out.size()), midi_list, "", Item_class::COMBO_BOX);
  } else {
    Add(t, 67, 55, 43, 12, 204, "No MIDI device on the computer", Item_class::STATIC);
  }
  return dialog;
}

bool Select_devices(settings::Device_settings& config, bool& no_midi_device) {
  // The caller's flag changes only on OK.
  bool no_midi = no_midi_device;
  // The session must exist before Run_template, because the dialog procedure reads it from
  // WM_INITDIALOG on.
  session.emplace(Session{Scan_devices(no_midi), config});
  const dialog_templates::Template_access dialog = Parameters_template(session->lists);
  const bool confirmed = Run_template(*dialog, Guarded<Parameters_proc, true>, "Select_all") == 1;
  // The session is cleared whether or not the user confirmed, before the early return, so each
  // call starts fresh.
  const Session chosen = *std::exchange(session, std::nullopt);
  if (!confirmed) return false;
  config = chosen.config;
  no_midi_device = no_midi;
  return true;
}

void Set_device_services(Device_services replacement) { services = std::move(replacement); }

}  // namespace lirko::dialogs
