// The program's dialog boxes, built as in-memory templates and run modally over
// the main window: the parameters (microphone, frequency, MIDI device), the
// options (automatic volume, melody instrument, skin, pitch analysis), the
// melody-track selection and the microphone-volume notice; and the system's
// open and save file dialogs for MIDI and WAVE files, which remember the folder
// last used in the registry.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dialogs/settings.hpp"
#include "dialogs/dialog_templates.hpp"
#include "platform/audio/midi_out.hpp"
#include "platform/audio/wave_in.hpp"
#include "song/song.hpp"
#include "support/note_names.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::dialogs {

// The parameters dialog over the main window. True when the user confirmed with
// OK: `config` then holds the chosen devices, their names and the rate, and
// `no_midi_device` is up to date. False when the box failed or ended otherwise
// (a quit message): both are left as they were. Without any usable microphone
// the box says so in place of the list and keeps the stored microphone and rate.
bool Select_devices(settings::Device_settings& config, bool& no_midi_device);

// The options dialog, opened on the analysis `method` and the octave `numbering`
// in use. True when the user confirmed another skin, whose name is then in
// `new_skin`. OK also sets the automatic-volume option (pitch_analysis) and the
// melody instrument (song), and leaves the chosen analysis in `method` and the
// chosen numbering in `numbering`, whatever the skin; Cancel changes nothing.
bool Options(std::string& new_skin, pitch_analysis::Method& method, note_names::Numbering& numbering);

// The notice shown when no microphone volume control was found; offers to start
// the desktop's volume control (telling when there is none), or never to show
// the notice again (stored in the settings).
void Offer_volume_control();

// Asks which candidate carries the melody; the chosen track's number, or -1
// when the user cancels or the box cannot be created (then logged). Fits
// song::Load_context::select_track; the lyrics track is not used.
std::int32_t Select_track(const midi_file::Song& song, const midi_file::Track* lyrics_track,
                          std::span<const song::Candidate> candidates);

// The open dialog for a MIDI file, starting in MidiDir; the full name, or ""
// when the user cancels. The chosen file's folder becomes MidiDir.
std::string Ask_midi_file();
// The save dialog for a WAVE file, starting in SaveDir, or in the user's music
// folder (else the home folder) while there is none; the name as typed (no
// extension added), or "". The chosen file's folder becomes SaveDir.
std::string Ask_wave_file();

// --- The pieces of the dialogs --------------------------------------------------

// The usable devices, highest number first.
struct Device_lists {
  std::vector<platform::UINT> wave_in;   // with at least one of the 44100, 22050, 11025 formats
  std::vector<platform::UINT> midi_out;  // synthesizers with voices, no external ports
};
// Lists the devices; the microphone list may be empty. Without a MIDI device:
// the "Error in the MIDI device" box and `no_midi_device` set; otherwise it is
// cleared.
Device_lists Scan_devices(bool& no_midi_device);

// The boxes as their dialogs show them. Each raises a failed range check when a
// list would make an item too tall for the template.
dialog_templates::Template_access Parameters_template(const Device_lists& lists);
dialog_templates::Template_access Options_template(std::int32_t skin_count);
dialog_templates::Template_access Volume_control_template();
// "Melody track selection", one row a candidate (name, instrument, notes, range,
// lyrics score, "Select"), each column as wide as its texts; the buffer grows
// with the rows. When the screen's work area cannot hold every row, the box
// shows what it can above Cancel and a scroll bar pages through the rest.
dialog_templates::Template_access Track_selection_template(std::span<const song::Candidate> candidates);

// Tests: where the device counts and capabilities come from. An empty member
// keeps the system's service.
struct Device_services {
  std::function<platform::UINT()> wave_in_count;
  std::function<platform::MMRESULT(platform::UINT, platform::WAVEINCAPSA&)> wave_in_caps;
  std::function<platform::UINT()> midi_out_count;
  std::function<platform::MMRESULT(platform::UINT, platform::MIDIOUTCAPSA&)> midi_out_caps;
};
void Set_device_services(Device_services services);

}  // namespace lirko::dialogs
