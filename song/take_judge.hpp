// Judging a take: how each melody note was sung, and the take's figures (score,
// drift per phrase, vibrato), from the melody as it sounds and the sung pitch of
// every 15 ms hop. A pure computation on plain inputs; any thread.
//
// The rules:
// - A note is judged on the hops inside it after its attack, its first 80 ms
//   (a note shorter than 160 ms skips its first half instead). A hop stamped t
//   counts as sung at t - latency.
// - Not sung: fewer than half of the hops in that part have a pitch (a part
//   with no hop at all, after the end of the recording, is not sung either).
//   Otherwise the median cents off the note gives the verdict: in tune within
//   25 cents, close within 50, else off. The shares within 25 and 50 cents are
//   of all the hops in that part, with a pitch or not.
// - Onset delay: from the note's start to the first of two consecutive hops
//   within 50 cents of it, searched over the whole note; none when never reached.
// - Score: the melody's time weighted by each note's share of hops within 50
//   (and 25) cents, over the whole melody's time; a note not sung counts nothing.
// - Phrases: notes separated by rests of 300 ms or more. A phrase's drift is
//   the mean of the medians cents off of its sung notes; the take's drift is
//   the mean of the phrases' drifts.
// - Vibrato, on notes of 600 ms or more whose judged part has a pitch in at
//   least 80% of its hops: the pitch less its least-squares line; the rate from
//   the times of its sign changes (with a 3-cent hysteresis), the extent (±
//   cents) is √2 times its root mean square. A note has vibrato when the rate
//   is 3 to 9 Hz and the extent 10 cents or more; the take's vibrato is the
//   mean of its notes'.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lirko::take_judge {

struct Note {
  std::int32_t start = 0;  // ms in the song
  std::int32_t end = 0;    // ms
  std::int32_t note = 0;   // MIDI note number, as it sounds
};

struct Hop {
  std::int32_t time = 0;   // ms in the song of the sound it measured
  std::int32_t cents = 0;  // note number x 100, 0 = no pitch
};

struct Bar {
  std::int32_t number = 0;
  std::int32_t start = 0;  // ms
  std::int32_t end = 0;    // ms
};

enum class Verdict { in_tune, close, off, not_sung };

struct Vibrato {
  double rate = 0.0;    // Hz
  double extent = 0.0;  // ± cents
};

struct Judged_note {
  Note note;
  Verdict verdict = Verdict::not_sung;
  std::optional<std::int32_t> median_off;  // cents, none when not sung
  double within_25 = 0.0;                  // share of the judged hops, 0..1
  double within_50 = 0.0;
  std::optional<std::int32_t> onset_delay;  // ms after the note's start
  std::optional<Vibrato> vibrato;
};

struct Phrase {
  std::int32_t first_note = 0;  // indexes into the notes
  std::int32_t last_note = 0;
  std::optional<double> drift;  // mean cents off, none when nothing was sung
};

struct Judged_bar {
  Bar bar;
  std::optional<double> in_tune;  // share of its melody time in tune, none without melody
};

struct Take {
  std::vector<Judged_note> notes;
  double score_50 = 0.0;  // 0..1
  double score_25 = 0.0;
  std::vector<Phrase> phrases;
  std::optional<double> drift;     // mean of the phrases' drifts
  std::optional<Vibrato> vibrato;  // mean over the notes that have one
  std::int32_t vibrato_notes = 0;  // notes with vibrato
};

// Judges the take. `notes` in start order, not overlapping; `hops` in time
// order. O(notes + hops); allocates only the result and one scratch list.
Take Judge(std::span<const Note> notes, std::span<const Hop> hops, std::int32_t latency_ms = 0);

// Each bar's share of melody time in tune: the time each note overlaps the
// bar, weighted by its share within 25 cents. `bars` in start order.
std::vector<Judged_bar> Judge_bars(std::span<const Judged_note> notes, std::span<const Bar> bars);

// "in tune", "close", "off", "not sung".
const char* Verdict_name(Verdict verdict);

}  // namespace lirko::take_judge
