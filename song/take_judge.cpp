/*
 * Judges a sung take against its melody. For each note it takes the pitch hops whose stamps, less
 * the latency, fall within the note, and skips the attack for the judged part. From those it
 * derives the shares within 25 and 50 cents, a median offset with its verdict, an onset delay and,
 * for long well-voiced notes, a vibrato. Judge walks notes and hops together with one index that
 * only moves forward, so both must be in time order. It then scores the take by note length,
 * splits it into phrases at rests and averages vibrato, while Judge_bars weighs each bar by how
 * much of each note overlaps it.
 */
#include "song/take_judge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lirko::take_judge {
namespace {

constexpr std::int32_t attack_ms = 80;
constexpr std::int32_t in_tune_cents = 25, close_cents = 50;
constexpr std::int32_t phrase_rest_ms = 300;
constexpr std::int32_t vibrato_note_ms = 600;
constexpr double vibrato_voiced_share = 0.8;
constexpr double hysteresis_cents = 3.0;
constexpr double slowest_vibrato = 3.0, fastest_vibrato = 9.0, least_extent = 10.0;

// The hops of one note, their song times being their stamps less the latency.
struct Note_hops {
  std::span<const Hop> all;     // from the note's start to its end
  std::span<const Hop> judged;  // after the attack
};

// The attack is at most 80 ms and at most half the note, so a 100 ms note skips only its first 50
// ms.
std::int32_t Attack(const Note& note) { return std::min(attack_ms, (note.end - note.start) / 2); }

// Hops from `from` whose song time is before `end`.
std::size_t Before(std::span<const Hop> hops, std::size_t from, std::int32_t end, std::int32_t latency) {
  while (from < hops.size() && hops[from].time - latency < end) ++from;
  return from;
}

// `first` must already be the first hop at or after the note's start. For example, with a note
// from 1000 to 1500 and a latency of 40, the judged hops begin at the first stamp of 1120 or
// later.
Note_hops Hops_of(const Note& note, std::span<const Hop> hops, std::size_t first, std::int32_t latency) {
  const std::size_t judged = Before(hops, first, note.start + Attack(note), latency);
  const std::size_t last = Before(hops, judged, note.end, latency);
  return {hops.subspan(first, last - first), hops.subspan(judged, last - judged)};
}

// Hops with cents of zero or less count as unvoiced throughout this file, and callers skip them
// before calling Off.
std::int32_t Off(const Hop& hop, const Note& note) { return hop.cents - note.note * 100; }

// The start of the first two consecutive hops within 50 cents of the note.
std::optional<std::int32_t> Onset_delay(const Note& note, std::span<const Hop> hops, std::int32_t latency) {
  bool previous_near = false;
  for (std::size_t i = 0; i < hops.size(); ++i) {
    const bool near = hops[i].cents > 0 && std::abs(Off(hops[i], note)) <= close_cents;
    // The delay runs to the first hop of the pair, not the second, and is clamped so it never goes
    // negative.
    if (near && previous_near) return std::max(0, hops[i - 1].time - latency - note.start);
    previous_near = near;
  }
  return std::nullopt;
}

// The least-squares line of the pitch over time; times count from the note's
// first hop, so that the sums stay small however late in the song it is.
struct Line {
  std::int32_t origin = 0;
  double intercept = 0.0, slope = 0.0;
  double At(std::int32_t time) const { return intercept + slope * (time - origin); }
};

std::optional<Line> Pitch_line(std::span<const Hop> hops) {
  // The origin is the first hop even when that hop is unvoiced. It only shifts the times and
  // leaves the fit unchanged.
  Line line{hops.empty() ? 0 : hops.front().time};
  double n = 0, st = 0, sc = 0, stt = 0, stc = 0;
  for (const Hop& h : hops) {
    if (h.cents <= 0) continue;
    const double t = h.time - line.origin;
    n += 1;
    st += t;
    sc += h.cents;
    stt += t * t;
    stc += t * h.cents;
  }
  const double spread = n * stt - st * st;
  // The fit needs at least three voiced hops that do not all share one time, otherwise spread is
  // zero.
  if (n < 3 || spread <= 0) return std::nullopt;
  line.slope = (n * stc - st * sc) / spread;
  line.intercept = (sc - line.slope * st) / n;
  return line;
}

// The pitch less its line swings round zero: the rate from the times it
// changes sign (beyond the hysteresis), the extent from its spread.
std::optional<Vibrato> Vibrato_of(std::span<const Hop> hops) {
  const auto line = Pitch_line(hops);
  if (!line) return std::nullopt;
  double squares = 0, n = 0;
  int sign = 0, changes = 0;
  std::int32_t first_change = 0, last_change = 0;
  for (const Hop& h : hops) {
    if (h.cents <= 0) continue;
    const double rest = h.cents - line->At(h.time);
    squares += rest * rest;
    n += 1;
    // Inside the ±3 cent band the sign is kept, so jitter round the line is not counted as
    // crossings. The first hop outside the band sets the sign without counting a change.
    const int now = rest > hysteresis_cents ? 1 : rest < -hysteresis_cents ? -1 : sign;
    if (sign != 0 && now != sign) {
      if (changes++ == 0) first_change = h.time;
      last_change = h.time;
    }
    sign = now;
  }
  if (changes < 3 || last_change <= first_change) return std::nullopt;
  // Each cycle holds two sign changes, so `changes` changes span (changes−1)/2 cycles. For
  // example, 7 changes over 500 ms give 3 cycles in 0.5 s, which is 6 Hz. The extent is √2 times
  // the RMS of the residual, which is the amplitude of a sine.
  const Vibrato v{(changes - 1) / 2.0 / ((last_change - first_change) / 1000.0), std::sqrt(2 * squares / n)};
  if (v.rate < slowest_vibrato || v.rate > fastest_vibrato || v.extent < least_extent) return std::nullopt;
  return v;
}

Verdict Verdict_of(std::int32_t median_off) {
  const std::int32_t off = std::abs(median_off);
  return off <= in_tune_cents ? Verdict::in_tune : off <= close_cents ? Verdict::close : Verdict::off;
}

// Gathers the cents off of the judged hops that have a pitch into `offs`, and
// their shares within 25 and 50 cents of all the judged hops into `j`.
void Gather(Judged_note& j, std::span<const Hop> judged, std::vector<std::int32_t>& offs) {
  offs.clear();
  std::size_t within_25 = 0, within_50 = 0;
  for (const Hop& hop : judged) {
    if (hop.cents <= 0) continue;
    const std::int32_t off = Off(hop, j.note);
    offs.push_back(off);
    within_25 += std::abs(off) <= in_tune_cents;
    within_50 += std::abs(off) <= close_cents;
  }
  // The shares divide by all judged hops, unvoiced ones included. With no judged hops the note
  // keeps its default shares.
  if (judged.empty()) return;
  j.within_25 = double(within_25) / double(judged.size());
  j.within_50 = double(within_50) / double(judged.size());
}

Judged_note Judge_note(const Note& note, const Note_hops& h, std::int32_t latency,
                       std::vector<std::int32_t>& offs) {
  Judged_note j;
  j.note = note;
  Gather(j, h.judged, offs);
  j.onset_delay = Onset_delay(note, h.all, latency);
  // With fewer than half the judged hops voiced, the note keeps its default verdict and gets no
  // median.
  if (offs.empty() || 2 * offs.size() < h.judged.size()) return j;
  // Of an even count, the mean of the two middle values: the upper one alone
  // would lean every such note sharp.
  const std::size_t half = offs.size() / 2;
  std::nth_element(offs.begin(), offs.begin() + static_cast<std::ptrdiff_t>(half), offs.end());
  double median = offs[half];
  if (offs.size() % 2 == 0) {
    // After nth_element every value below `half` is no larger than offs[half], so their maximum is
    // the lower middle. For example, {10,30,20,40} gives 30 and 20, so the median is 25.
    median = 0.5 * (median + *std::max_element(offs.begin(), offs.begin() + static_cast<std::ptrdiff_t>(half)));
  }
  j.median_off = static_cast<std::int32_t>(std::lround(median));
  j.verdict = Verdict_of(*j.median_off);
  // Vibrato is judged only on notes of at least 600 ms where at least 80% of the judged hops are
  // voiced.
  if (note.end - note.start >= vibrato_note_ms &&
      double(offs.size()) >= vibrato_voiced_share * double(h.judged.size())) {
    j.vibrato = Vibrato_of(h.judged);
  }
  return j;
}

// Both scores are means of the shares weighted by note length. Notes that are not sung still count
// in the melody length but add nothing to either score.
void Score(Take& take) {
  double melody = 0, sung_50 = 0, sung_25 = 0;
  for (const Judged_note& j : take.notes) {
    const double length = j.note.end - j.note.start;
    melody += length;
    if (j.verdict == Verdict::not_sung) continue;
    sung_50 += length * j.within_50;
    sung_25 += length * j.within_25;
  }
  if (melody <= 0) return;
  take.score_50 = sung_50 / melody;
  take.score_25 = sung_25 / melody;
}

std::optional<double> Mean(double sum, int count) {
  if (count == 0) return std::nullopt;
  return sum / count;
}

Phrase Phrase_from(std::span<const Judged_note> notes, std::int32_t first, std::int32_t last) {
  double sum = 0;
  int sung = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    if (!notes[i].median_off) continue;
    sum += *notes[i].median_off;
    ++sung;
  }
  return {first, last, Mean(sum, sung)};
}

void Phrases(Take& take) {
  const auto count = static_cast<std::int32_t>(take.notes.size());
  std::int32_t first = 0;
  // The loop runs to `count` so that the last phrase closes there. A rest under 300 ms continues
  // the phrase, while a note ending at 2000 and the next starting at 2300 opens a new one. With no
  // notes, no phrase is made.
  for (std::int32_t i = 1; i <= count; ++i) {
    if (i < count && take.notes[i].note.start - take.notes[i - 1].note.end < phrase_rest_ms) continue;
    take.phrases.push_back(Phrase_from(take.notes, first, i - 1));
    first = i;
  }
  double sum = 0;
  int with_drift = 0;
  for (const Phrase& p : take.phrases) {
    if (!p.drift) continue;
    sum += *p.drift;
    ++with_drift;
  }
  // The take's drift gives each phrase with a drift equal weight, whatever its number of notes.
  take.drift = Mean(sum, with_drift);
}

void Take_vibrato(Take& take) {
  Vibrato sum;
  for (const Judged_note& j : take.notes) {
    if (!j.vibrato) continue;
    sum.rate += j.vibrato->rate;
    sum.extent += j.vibrato->extent;
    ++take.vibrato_notes;
  }
  // The take's vibrato is the plain mean over the notes that have one.
  if (take.vibrato_notes > 0)
    take.vibrato = Vibrato{sum.rate / take.vibrato_notes, sum.extent / take.vibrato_notes};
}

}  // namespace

Take Judge(std::span<const Note> notes, std::span<const Hop> hops, std::int32_t latency_ms) {
  Take take;
  take.notes.reserve(notes.size());
  std::vector<std::int32_t> offs;
  offs.reserve(hops.size());
  std::size_t first = 0;
  for (const Note& note : notes) {
    // The search resumes from the previous note's start index instead of rescanning from the
    // beginning.
    first = Before(hops, first, note.start, latency_ms);
    take.notes.push_back(Judge_note(note, Hops_of(note, hops, first, latency_ms), latency_ms, offs));
  }
  Score(take);
  Phrases(take);
  Take_vibrato(take);
  return take;
}

std::vector<Judged_bar> Judge_bars(std::span<const Judged_note> notes, std::span<const Bar> bars) {
  std::vector<Judged_bar> judged;
  judged.reserve(bars.size());
  std::size_t first = 0;
  for (const Bar& bar : bars) {
    while (first < notes.size() && notes[first].note.end <= bar.start) ++first;
    double melody = 0, in_tune = 0;
    for (std::size_t i = first; i < notes.size() && notes[i].note.start < bar.end; ++i) {
      const Note& n = notes[i].note;
      const double overlap = std::min(n.end, bar.end) - std::max(n.start, bar.start);
      if (overlap <= 0) continue;
      melody += overlap;
      if (notes[i].verdict != Verdict::not_sung) in_tune += overlap * notes[i].within_25;
    }
    // A bar that no note overlaps gets no share rather than a share of zero.
    judged.push_back({bar, melody > 0 ? std::optional<double>(in_tune / melody) : std::nullopt});
  }
  return judged;
}

const char* Verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::in_tune: return "in tune";
    case Verdict::close: return "close";
    case Verdict::off: return "off";
    case Verdict::not_sung: return "not sung";
  }
  // Reached only by a value outside the four named verdicts.
  return "not sung";
}

}  // namespace lirko::take_judge
