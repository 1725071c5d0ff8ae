#include "song/song.hpp"

#include <exception>
#include <memory>
#include <utility>

#include "song/song_load.hpp"
#include "song/song_model.hpp"
#include "song/player.hpp"
#include "support/error_report.hpp"

namespace lirko::song {

using midi_file::Song;
using midi_file::Track;

Loaded_song::Loaded_song() : model_(std::make_unique<Model>()) {}

Loaded_song::~Loaded_song() { player::Forget_song(*this); }

// Called while the failure is being handled.
void Loaded_song::Report_failure(const std::string& file_name) {
  const std::string information = common_types::Exception_information(std::current_exception());
  last_load_error_ = information.substr(0, information.find(':'));
  const bool invalid = last_load_error_ == "MIDIFILE_PKG.INVALID_MIDI" ||
                       last_load_error_ == "CONSTRAINT_ERROR";
  error_report::Error_box(error_report::error_caption,
                          (invalid ? "This file is not a valid MIDI file " : "File not found ") + file_name);
  loaded_ = false;
}

// The new song takes the old one's place in one step, under the player lock and
// before anything that can fail (reopening the output device raises a fatal
// error): the model never points into a released song, and a tick never walks
// one. The old song is released after the lock is let go.
void Loaded_song::Replace_model(Model& next, const Load_context& context) {
  {
    const player::Player_guard guard;
    std::swap(*model_, next);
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
  if (context.centre_on_range) context.centre_on_range(model_->lowest, model_->highest);
  player::Rebuild_velocity_tables();
  loaded_ = true;
}

bool Loaded_song::Load(const Load_context& context) {
  last_load_error_.clear();
  if (context.no_midi_device) {
    error_report::Error_box("Error in the MIDI device", "No MIDI device could be found on this computer");
    last_load_error_ = "NO_MIDI_DEVICE";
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
    error_report::Error_box(error_report::error_caption, "This midi file can not be used in this application." +
                                                             std::string(error_report::line_break) +
                                                             Why_no_melody(*next.song));
    last_load_error_ = "NO_CANDIDATE";
    if (context.no_candidate) context.no_candidate(*next.song);
  }
  if (choice != Choice::chosen) return false;
  Replace_model(next, context);
  return true;
}

// A seek on the tick moves the lyric cursor too.
Lyric Loaded_song::Next_Lyric(bool advance) {
  const player::Player_guard guard;
  Model& model = *model_;
  if (model.lyrics_track == nullptr || model.lyric_cursor == nullptr) return {};
  if (advance) model.lyric_cursor = model.lyric_cursor->next;
  model.lyric_cursor = First_text_event(model.lyric_cursor);
  if (model.lyric_cursor == nullptr) return {};
  return {model.lyric_cursor->ms, midi_file::Text(std::as_const(*model.song), *model.lyric_cursor)};
}

Note_window Loaded_song::Notes_In_Window(std::int32_t from, std::int32_t to) const {
  const std::int32_t start_reference = player::Start_Reference();
  const std::int64_t r = start_reference;
  Note_window window{nullptr, nullptr, start_reference};
  const auto& notes = model_->notes;
  const Melody_Note* note = notes.empty() ? nullptr : &notes.front();
  while (note != nullptr && note->end < from - r) note = note->next;
  if (note == nullptr) return window;
  window.first = note;
  while (note->next != nullptr && note->next->start < to - r) note = note->next;
  window.last = note;
  return window;
}

std::string Loaded_song::Song_Name() const { return model_->song ? model_->song_name : std::string(); }

std::int32_t Loaded_song::Bar_Count() const { return model_->bars.empty() ? 0 : model_->bars.back().number; }

const Song* Loaded_song::Current_song() const { return model_->song.get(); }
bool Loaded_song::Song_loaded() const { return loaded_; }
std::int32_t Loaded_song::Song_length() const { return model_->length; }
std::int32_t Loaded_song::Melody_track_number() const { return model_->melody_track_number; }
const Track* Loaded_song::Lyrics_track() const { return model_->lyrics_track; }
std::int32_t Loaded_song::Lowest_note() const { return model_->lowest; }
std::int32_t Loaded_song::Highest_note() const { return model_->highest; }
const Melody_Note* Loaded_song::First_melody_note() const {
  return model_->notes.empty() ? nullptr : &model_->notes.front();
}
const Bar* Loaded_song::First_bar() const { return model_->bars.empty() ? nullptr : &model_->bars.front(); }
const std::string& Loaded_song::Last_load_error() const { return last_load_error_; }

}  // namespace lirko::song
