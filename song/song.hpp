// The song model: loads a MIDI file through the reader, converts every time to
// milliseconds, finds and cleans the lyrics track, chooses the melody track and
// builds the melody notes and the bars; then answers the displays' questions.
// One current song per process; it is replaced as a whole by the next
// successful load.
//
// The unit's files: song.cpp (the state, Load and the queries), song_load.cpp
// (the loading pipeline, the track analysis and the melody choice) and
// player.cpp (the player side); song_model.hpp is their shared state.
//
// Threads: Load, Rewind and the queries on the main thread. The player's tick
// (timer thread) reads the current song, its melody notes and bars under the
// player lock, which Load takes to swap a new song into place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/midi_file.hpp"

namespace lirko::song {

// The end of a melody note that nothing has ended.
inline constexpr std::int32_t open_end = 2147483647;

struct Melody_Note {
  std::int32_t start = 0;  // ms
  std::int32_t end = 0;    // ms, open_end when open
  std::int16_t note = 0;
  Melody_Note* next = nullptr;
  Melody_Note* previous = nullptr;
};

struct Bar {
  std::int32_t start = 0;   // ms
  std::int32_t end = 0;     // ms
  std::int16_t number = 0;  // from 1
  Bar* next = nullptr;
  Bar* previous = nullptr;
};

// A melody candidate as the track selection shows it.
struct Candidate {
  std::int32_t track_number = 0;
  std::string label;       // " 2: " and the first 25 characters of the name
  std::string instrument;  // the program's instrument name, "" from 128 on
  std::string score;       // " 87 %"
};

// What Load needs from the layers above it.
struct Load_context {
  bool no_midi_device = false;
  // The file to open; "" when the user cancels.
  std::function<std::string()> ask_midi_file;
  // Reads the chosen file as midi_file::Read does; empty: midi_file::Read
  // itself. Lets a song held in memory go through the whole model.
  std::function<std::unique_ptr<midi_file::Song>(const std::string& file_name)> read_song;
  // With two or more candidates: the chosen track's number, or -1 to cancel.
  std::function<std::int32_t(const midi_file::Song& song,
                             const midi_file::Track* lyrics_track,
                             std::span<const Candidate> candidates)>
      select_track;
  // Centres the note view on the melody's range; may be empty.
  std::function<void(std::int32_t lowest, std::int32_t highest)> centre_on_range;
  // Forgets the bars the analysis data recorded for the song being replaced; may be empty.
  std::function<void()> clear_bars;
  // Shown a song that no track can be the melody of, before it is released; may be empty.
  std::function<void(const midi_file::Song& song)> no_candidate;
};

// Asks for a file, reads it and makes it the current song. Every failure of the
// question or of the file ends in a message box and false; a refused or unreadable
// file leaves the current song in memory (unplayable after a failed read). Only a
// fatal error of the steps that follow the swap (reopening the output device) goes
// on to the caller, with the new song already whole in place.
bool Load(const Load_context& context);

struct Lyric {
  std::int32_t time = open_end;       // ms
  std::optional<std::string_view> text;  // none when there is no lyric left
};
// The lyric at the cursor (after moving it on one event when `advance`).
Lyric Next_Lyric(bool advance);

struct Note_window {
  const Melody_Note* first = nullptr;
  const Melody_Note* last = nullptr;
  std::int32_t start_reference = 0;
};
// The melody notes that show between `from` and `to` on the analysis clock.
Note_window Notes_In_Window(std::int32_t from, std::int32_t to);

// The file name without its folders; "" without a song.
std::string Song_Name();
// The number of the last bar; 0 without bars.
std::int32_t Bar_Count();

// The melody candidates of a song (tracks of largest polyphony 1), in track order.
std::vector<Candidate> Candidates(const midi_file::Song& song);

// What the track analysis makes of a track as a melody.
enum class Melody_verdict {
  candidate,          // largest polyphony 1
  no_notes,           // no note at all
  drums_only,         // notes on channel 10 only
  short_notes_only,   // no note longer than 200 ms
  overlapping_notes,  // two notes longer than 200 ms sound together
};
struct Polyphony {
  // The highest number of notes longer than 200 ms that sound together.
  std::int32_t largest = 0;
  Melody_verdict verdict = Melody_verdict::no_notes;
  // Where the polyphony first went above 1: the note-on of the later of the two
  // long notes; null when it never did.
  const midi_file::Midi_Event* first_overlap = nullptr;
};
// The polyphony of every track of a song as the reader read it, in track order
// (the overlap's ms is known once loading has converted the song's times).
// CONSTRAINT_ERROR for a 129th note open at once or a division of 0.
std::vector<Polyphony> Polyphonies(const midi_file::Song& song);

// The model state.
const midi_file::Song* Current_song();
bool Song_loaded();
std::int32_t Song_length();
std::int32_t Melody_track_number();
const midi_file::Track* Lyrics_track();
std::int32_t Lowest_note();
std::int32_t Highest_note();
const Melody_Note* First_melody_note();
const Bar* First_bar();
// What ended the last Load that failed: the exception's name, "NO_CANDIDATE",
// "NO_MIDI_DEVICE", or "" (success or a cancelled question).
const std::string& Last_load_error();

// Tests: forgets the current song and every model state.
void Reset_for_tests();

}  // namespace lirko::song
