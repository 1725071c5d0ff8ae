// The song model: loads a MIDI file through the reader, converts every time to
// milliseconds, finds and cleans the lyrics track, chooses the melody track and
// builds the melody notes and the bars; then answers the displays' questions.
// A Loaded_song holds the song the program works on; it is replaced as a whole
// by the next successful load. The main window owns the program's one and hands
// it to the player, the note view and the commands.
//
// The unit's files: song.cpp (Loaded_song: Load and the queries), song_load.cpp
// (the loading pipeline, the track analysis and the melody choice) and
// player.cpp (the player side); song_model.hpp is their shared model.
//
// Threads: Load and the queries on the main thread. The player's tick (timer
// thread) reads the song's model, its melody notes and bars under the player
// lock, which Load takes to swap a new model into place.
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
  std::string notes;       // " 112": how many notes the track plays
  std::string range;       // "C3\x96G4": its lowest to highest note (Windows-1252 dash)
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
  std::function<std::int32_t(const midi_file::Song& song, const midi_file::Track* lyrics_track,
                             std::span<const Candidate> candidates)>
      select_track;
  // Centres the note view on the melody's range; may be empty.
  std::function<void(std::int32_t lowest, std::int32_t highest)> centre_on_range;
  // Forgets the bars the analysis data recorded for the song being replaced; may be empty.
  std::function<void()> clear_bars;
  // Shown a song that no track can be the melody of, before it is released; may be empty.
  std::function<void(const midi_file::Song& song)> no_candidate;
};

// A lyric as Loaded_song::Next_Lyric gives it.
struct Lyric {
  std::int32_t time = open_end;          // ms
  std::optional<std::string_view> text;  // none when there is no lyric left
};

// The melody notes of a stretch of the analysis clock (Loaded_song::Notes_In_Window).
struct Note_window {
  const Melody_Note* first = nullptr;
  const Melody_Note* last = nullptr;
  std::int32_t start_reference = 0;
};

struct Model;  // song_model.hpp

// The song the program holds: nothing until a Load succeeds. Made once at
// start-up (tests make their own) and handed to the player with
// player::Use_song before the timer starts.
//
// Threads: Load and every query on the main thread. The player's tick reads
// the model on the timer thread with the player lock held (player.hpp).
class Loaded_song {
 public:
  Loaded_song();
  // Tells the player to forget this song when it is the one it plays.
  ~Loaded_song();
  Loaded_song(const Loaded_song&) = delete;
  Loaded_song& operator=(const Loaded_song&) = delete;

  // Asks for a file, reads it and makes it this song. Every failure of the
  // question or of the file ends in a message box and false; a refused or
  // unreadable file leaves the song in memory (unplayable after a failed read).
  // Only a fatal error of the steps that follow the swap (reopening the output
  // device) goes on to the caller, with the new song already whole in place.
  bool Load(const Load_context& context);

  // The lyric at the cursor (after moving it on one event when `advance`).
  // Takes the player lock: a seek on the tick moves the cursor too.
  Lyric Next_Lyric(bool advance);
  // The melody notes that show between `from` and `to` on the analysis clock.
  Note_window Notes_In_Window(std::int32_t from, std::int32_t to) const;
  // The file name without its folders; "" without a song.
  std::string Song_Name() const;
  // The number of the last bar; 0 without bars.
  std::int32_t Bar_Count() const;

  const midi_file::Song* Current_song() const;
  // False before the first load and after a failed read: nothing plays.
  bool Song_loaded() const;
  std::int32_t Song_length() const;  // ms
  std::int32_t Melody_track_number() const;
  const midi_file::Track* Lyrics_track() const;
  std::int32_t Lowest_note() const;
  std::int32_t Highest_note() const;
  const Melody_Note* First_melody_note() const;
  const Bar* First_bar() const;
  // What ended the last Load that failed: the exception's name, "NO_CANDIDATE",
  // "NO_MIDI_DEVICE", or "" (success or a cancelled question).
  const std::string& Last_load_error() const;

  // The player's way in (song/ only): the model it plays. The tick reads and
  // moves its cursors with the player lock held; Load swaps it under that lock.
  Model& Model_for_player() { return *model_; }

 private:
  void Report_failure(const std::string& file_name);
  void Replace_model(Model& next, const Load_context& context);

  // Never null; its address stays for the object's life, so the player can
  // keep it while Load swaps the contents.
  std::unique_ptr<Model> model_;
  bool loaded_ = false;
  std::string last_load_error_;
};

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
// Why a track is no melody, in words ("drums only", "two long notes overlap at
// 600 ms (tick 600)"); none for a candidate.
std::optional<std::string> Why_not_melody(const Polyphony& polyphony);
// Why no track of a song is a melody, for the refusal box: each track with notes
// and its reason ("track 2: drums only; track 3: ..."), or "no track has notes".
std::string Why_no_melody(const midi_file::Song& song);

}  // namespace lirko::song
