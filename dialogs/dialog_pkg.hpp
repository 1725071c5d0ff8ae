// The program's dialog boxes: the melody-track selection, built as an
// in-memory template and run modally over the main window, and the system's
// open and save file dialogs for MIDI and WAVE files, which remember the
// folder last used in the registry.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dialogs/template_pkg.hpp"
#include "song/midi_pkg.hpp"

namespace lirko::dialog_pkg {

// Asks which candidate carries the melody; the chosen track's number, or -1
// when the user cancels or the box cannot be created (then logged). Fits
// midi_pkg::Load_context::select_track; the lyrics track is not used.
std::int32_t Select_track(const midifile_pkg::Song& song, const midifile_pkg::Track* lyrics_track,
                          std::span<const midi_pkg::Candidate> candidates);

// The box Select_track shows: "Melody track selection", one row a candidate.
// Raises a failed range check when it would not fit its buffer.
template_pkg::Template_access Track_selection_template(
    std::span<const midi_pkg::Candidate> candidates);

// The open dialog for a MIDI file, starting in MidiDir; the full name, or ""
// when the user cancels. The chosen file's folder becomes MidiDir.
std::string Ask_midi_file();
// The save dialog for a WAVE file, starting in SaveDir; the name as typed (no
// extension added), or "". The chosen file's folder becomes SaveDir.
std::string Ask_wave_file();

}  // namespace lirko::dialog_pkg
