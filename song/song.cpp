#include "song/song.hpp"

#include <exception>
#include <utility>

#include "song/song_load.hpp"
#include "song/song_model.hpp"
#include "song/player.hpp"
#include "support/error_report.hpp"

namespace lirko::song {
namespace {

using midi_file::Song;
using midi_file::Track;

Unit_state state;

// Called while the failure is being handled.
void Report_failure(const std::string& file_name) {
  const std::string information = common_types::Exception_information(std::current_exception());
  state.last_load_error = information.substr(0, information.find(':'));
  const bool invalid = state.last_load_error == "MIDIFILE_PKG.INVALID_MIDI" ||
                       state.last_load_error == "CONSTRAINT_ERROR";
  error_report::Error_box(
      error_report::error_caption, (invalid ? "This file is not a valid MIDI file " : "File not found ") + file_name);
  state.loaded = false;
}

// The new song takes the old one's place in one step, under the player lock and
// before anything that can fail (reopening the output device raises a fatal
// error): the model never points into a released song, and a tick never walks
// one. The old song is released after the lock is let go.
void Replace_current(Model& next, const Load_context& context) {
  {
    const player::Player_guard guard;
    std::swap(state.current, next);
  }
  Model& old = next;
  const bool replaced = old.song != nullptr;
  midi_file::Free(old.song);
  old = Model{};
  if (replaced) {
    if (context.clear_bars) context.clear_bars();
    player::Close_and_reopen_midi_output();
  }
  player::Rewind();
  if (context.centre_on_range) context.centre_on_range(state.current.lowest, state.current.highest);
  player::Rebuild_velocity_tables();
  state.loaded = true;
}

}  // namespace

Unit_state& State() { return state; }

bool Load(const Load_context& context) {
  state.last_load_error.clear();
  if (context.no_midi_device) {
    error_report::Error_box("Error in the MIDI device",
                         "No MIDI device could be found on this computer");
    state.last_load_error = "NO_MIDI_DEVICE";
    return false;
  }
  player::Stop_player();
  std::string file_name;
  Model next;
  Choice choice;
  try {
    // The question can fail too (the settings store keeping the folder): that
    // ends in the same box as a file that cannot be read.
    file_name = context.ask_midi_file();
    if (file_name.empty()) return false;
    choice = Prepare(file_name, context, next);
  } catch (...) {
    Report_failure(file_name);
    return false;
  }
  if (choice == Choice::no_candidate) {
    error_report::Error_box(error_report::error_caption, "This midi file can not be used in this application.");
    state.last_load_error = "NO_CANDIDATE";
    if (context.no_candidate) context.no_candidate(*next.song);
  }
  if (choice != Choice::chosen) return false;
  Replace_current(next, context);
  return true;
}

// A seek on the tick moves the lyric cursor too.
Lyric Next_Lyric(bool advance) {
  const player::Player_guard guard;
  Model& model = state.current;
  if (model.lyrics_track == nullptr || model.lyric_cursor == nullptr) return {};
  if (advance) model.lyric_cursor = model.lyric_cursor->next;
  model.lyric_cursor = First_text_event(model.lyric_cursor);
  if (model.lyric_cursor == nullptr) return {};
  return {model.lyric_cursor->ms, midi_file::Text(std::as_const(*model.song), *model.lyric_cursor)};
}

Note_window Notes_In_Window(std::int32_t from, std::int32_t to) {
  const std::int64_t r = state.player.start_reference;
  Note_window window{nullptr, nullptr, state.player.start_reference};
  const auto& notes = state.current.notes;
  const Melody_Note* note = notes.empty() ? nullptr : &notes.front();
  while (note != nullptr && note->end < from - r) note = note->next;
  if (note == nullptr) return window;
  window.first = note;
  while (note->next != nullptr && note->next->start < to - r) note = note->next;
  window.last = note;
  return window;
}

std::string Song_Name() { return state.current.song ? state.current.song_name : std::string(); }

std::int32_t Bar_Count() {
  return state.current.bars.empty() ? 0 : state.current.bars.back().number;
}

const Song* Current_song() { return state.current.song.get(); }
bool Song_loaded() { return state.loaded; }
std::int32_t Song_length() { return state.current.length; }
std::int32_t Melody_track_number() { return state.current.melody_track_number; }
const Track* Lyrics_track() { return state.current.lyrics_track; }
std::int32_t Lowest_note() { return state.current.lowest; }
std::int32_t Highest_note() { return state.current.highest; }
const Melody_Note* First_melody_note() {
  return state.current.notes.empty() ? nullptr : &state.current.notes.front();
}
const Bar* First_bar() {
  return state.current.bars.empty() ? nullptr : &state.current.bars.front();
}
const std::string& Last_load_error() { return state.last_load_error; }

void Reset_for_tests() { state = Unit_state{}; }

}  // namespace lirko::song
