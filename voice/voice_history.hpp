// The history that the note view draws: what was sung, which melody notes were
// played and which bars went by, in three rings of fixed size stamped with the
// analysis clock.
//
// Threads:
// - the sung-pitch ring (Add_pitch, Pitch_range, the pitch times): main thread;
// - Add_played_note, Add_bar: the player's tick on the timer thread; they never
//   wait unless the main thread is clearing or cutting the same ring that moment;
// - Cut_ends: either thread;
// - Initialise, Clear_history, Clear_bars, the queries and the record reads: main thread.
// A reader never sees a half-written record, nor a cursor moved before its record
// was filled: every ring is published with a sequence count that a writer makes
// odd while it changes the ring, and a reader takes again what changed under it.
#pragma once

#include <cstdint>
#include <optional>

namespace lirko::voice_history {

struct Pitch_sample {
  std::int32_t time;       // ms on the analysis clock
  std::int16_t pitch;      // cents, 6900 = A 440 Hz, 0 = no pitch
  std::int16_t amplitude;  // the largest sample of the hop, 0 for no pitch
};

struct Played_note {
  std::int32_t start;  // ms on the analysis clock
  std::int32_t end;
  std::int16_t pitch;  // note number x 100
};

struct Passed_bar {
  std::int32_t start;  // ms on the analysis clock
  std::int32_t end;
  std::int32_t position;  // the bar's start in song time
  std::int16_t number;
};

inline constexpr std::int32_t pitch_capacity = 480000;
inline constexpr std::int32_t note_capacity = 10000;
inline constexpr std::int32_t bar_capacity = 1000;
inline constexpr std::int32_t none = -1;

// Consecutive records of one ring, walked from `first` to newer records up to and
// including `last`; both `none` for the empty run.
template <typename Record>
struct Run {
  std::int32_t first = none;
  std::int32_t last = none;
  bool Empty() const { return first == none; }
};

// Empties the three rings and sets every field to 0 (the records themselves are
// allocated once, with the process).
void Initialise();

// Stores (time, Median_of_13 (pitch), amplitude) and returns the smoothed pitch.
std::int16_t Add_pitch(std::int32_t time, std::int16_t pitch, std::int16_t amplitude);
// Stores (time, pitch, amplitude) as they are, the running median left alone.
void Store_pitch(std::int32_t time, std::int16_t pitch, std::int16_t amplitude);
void Add_played_note(std::int32_t start, std::int32_t end, std::int16_t pitch);
void Add_bar(std::int32_t start, std::int32_t end, std::int32_t position, std::int16_t number);

Run<Pitch_sample> Pitch_range(std::int32_t from, std::int32_t to);
Run<Played_note> Note_range(std::int32_t from, std::int32_t to);
Run<Passed_bar> Bar_range(std::int32_t from, std::int32_t to);

// The newest passed bar with start <= t <= end.
std::optional<Passed_bar> Bar_at_time(std::int32_t t);

// Times of the oldest and newest sung samples; on an empty ring, the time of the
// cleared record at the cursors (0).
std::int32_t Oldest_pitch_time();
std::int32_t Newest_pitch_time();

// Every played note and passed bar whose end is later than t ends at t.
void Cut_ends(std::int32_t t);
void Clear_history();
void Clear_bars();

// A copy of the record at `index` of the ring of `Record`, and the index of the
// next newer record.
template <typename Record>
Record At(std::int32_t index);
template <typename Record>
std::int32_t Newer(std::int32_t index);
template <>
Pitch_sample At<Pitch_sample>(std::int32_t index);
template <>
Played_note At<Played_note>(std::int32_t index);
template <>
Passed_bar At<Passed_bar>(std::int32_t index);
template <>
std::int32_t Newer<Pitch_sample>(std::int32_t index);
template <>
std::int32_t Newer<Played_note>(std::int32_t index);
template <>
std::int32_t Newer<Passed_bar>(std::int32_t index);

// Calls visit (record) for every record of the run, oldest first.
template <typename Record, typename Visit>
void For_each(Run<Record> run, Visit&& visit) {
  if (run.Empty()) return;
  for (std::int32_t i = run.first;; i = Newer<Record>(i)) {
    visit(At<Record>(i));
    if (i == run.last) return;
  }
}

}  // namespace lirko::voice_history
