#include "voice/pitch_tracker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "support/common_types.hpp"
#include "voice/real_fft.hpp"

namespace lirko::pitch_tracker {
namespace {

constexpr double lowest_pitch = 61.5;  // a bass's C2 with a wide vibrato still fits
constexpr double highest_pitch = 1400.0;
constexpr double window_seconds = 0.0232;  // the stretch compared with itself, longer than the longest period
constexpr std::int32_t taps = 31;          // of the half-band filter before taking every second sample
constexpr std::int32_t max_candidates = 8;

// A dip is the lowest point of an eighth of its lag (at least 3 lags) on each
// side: a slope that only wavers, such as a mains hum just below the range,
// gives none.
constexpr std::int32_t least_reach = 3;
std::int32_t Reach(std::int32_t tau) { return std::max(least_reach, tau / 8); }
// The compared stretches' energies within this ratio: at a note's onset or end
// one holds much more sound than the other, and the dips mean nothing.
constexpr double least_balance = 0.25;
// Nor may the middle third of the sound they cover be 20 dB below the whole: the
// time the pitch is stamped with would lie in silence (a breath, a gap, then the
// note's onset).
constexpr double least_middle_share = 0.01;

// YIN's absolute threshold: the shortest period whose dip goes below it is the pitch.
constexpr double threshold = 0.15;
// ... unless a multiple of that period has a dip this many times deeper.
constexpr double far_deeper = 1.0 / 3.0;
// No dip this deep: the sound is not periodic enough for a pitch to start.
constexpr double voicing = 0.45;
// After a gap, a dip this deep starts a pitch at once; a shallower one only when
// the next hop agrees with it (noise seldom gives the same dip twice).
constexpr double sure_start = 0.25;
// A pitch that goes on, near the path, may take a shallower dip: a fast glide
// between notes changes the period within the frame and blurs its dip.
constexpr double continuing = 0.65;
constexpr double glide = 0.35;  // octaves from the path

// No pitch starts in a frame of silence, as the whole program takes it (no
// sample beyond the silence level), though a note sung softer and softer goes
// on; and none below this RMS (about -60 dBFS): a click is not a note.
constexpr double quietest = 33.0;
// Nor 30 dB below the loudest recent pitch, which fades by 2 dB a second (at a
// 15 ms hop): a breath, the room or the song leaking from the speakers between
// phrases is far quieter than the singing.
constexpr double softest_share = 0.0316;
constexpr double fading_per_hop = 0.99655;

// How long the path holds a pitch against a jump of an octave, how long it must
// have been steady to do so, and how long after the last pitch it still counts.
constexpr std::int32_t octave_hold_hops = 4;
constexpr std::int32_t steady_hops = 3;
constexpr std::int32_t path_memory_hops = 3;
constexpr double same_note = 1.0 / 12.0;  // octaves

struct Candidate {
  double period = 0.0;  // analysis samples
  double depth = 1.0;
};

// taps = 4 x 8 - 1: the even taps in symmetric pairs, and the middle one.
struct Half_band {
  std::array<double, (taps + 1) / 4> pairs{};  // taps 0, 2, ... (taps - 3) / 2, each equal to its mirror
  double middle = 0.0;
};

double Octaves_between(double a, double b) { return std::fabs(std::log2(a / b)); }

}  // namespace

struct Frame_analysis {
  std::int32_t factor = 1;  // input samples per analysis sample
  double analysis_rate = 0.0;
  std::int32_t window = 0;  // W
  std::int32_t shortest = 0, longest = 0;
  std::int32_t length = 0;  // analysis samples a frame needs: W + the last lag + 1
  std::int32_t frame_samples = 0;
  Half_band filter;
  std::int32_t hop = 0;  // input samples from one frame to the next
  bool follows = false;  // the frame follows the previous one
  // Taken down to half the rate, the frame's analysis samples start this many
  // input samples (0 or 1) into it: with an odd hop they keep to one grid of
  // every second input sample, so that consecutive frames share them.
  std::int32_t grid = 0;
  std::vector<double> samples;      // N, zero beyond `length`
  std::vector<double> head;         // N, the first W samples, zero beyond
  std::vector<double> correlation;  // N
  std::vector<double> energy;       // length + 1 prefix sums of squares
  std::vector<double> difference;   // cumulative mean normalised, 0..the last lag
  std::vector<std::complex<double>> product;
  Real_fft fft;
  std::array<Candidate, max_candidates> candidates{};
  std::int32_t count = 0;
  double last_period = 0.0;  // of the path, 0 = none
  std::int32_t hops_since_pitch = path_memory_hops + 1;
  std::int32_t steady = 0;      // pitches in a row on the same note
  std::int32_t held = 0;        // hops the path has held against an octave jump
  double waiting_period = 0.0;  // a pitch after a gap, until the next hop agrees
  double loudest_recent = 0.0;  // RMS of the loudest recent pitch, fading
};

namespace {

// A half-band low-pass (windowed sinc at a quarter of the input rate, unity
// gain): every second tap but the middle one is 0, and the taps are symmetric,
// so a filtered sample takes the middle tap and the sums of the pairs.
Half_band Half_band_filter() {
  Half_band h;
  const std::int32_t middle = (taps - 1) / 2;
  const auto weight = [&](std::int32_t k) {
    const std::int32_t t = k - middle;
    const double x = std::numbers::pi * 0.5 * t;
    const double sinc = t == 0 ? 1.0 : std::sin(x) / x;
    return sinc * (0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (taps - 1)) +
                   0.08 * std::cos(4.0 * std::numbers::pi * k / (taps - 1)));
  };
  double sum = weight(middle);
  for (std::size_t m = 0; m < h.pairs.size(); ++m) {
    h.pairs[m] = weight(static_cast<std::int32_t>(2 * m));
    sum += 2.0 * h.pairs[m];
  }
  h.middle = weight(middle) / sum;
  for (double& w : h.pairs) w /= sum;
  return h;
}

// The filtered sample whose taps start at `in`.
double Filtered(const Half_band& h, const double* in) {
  double v = h.middle * in[(taps - 1) / 2];
  for (std::size_t m = 0; m < h.pairs.size(); ++m) v += h.pairs[m] * (in[2 * m] + in[taps - 1 - 2 * m]);
  return v;
}

// The frame's samples at the analysis rate. Taken down to half the rate, a
// frame that follows the previous one keeps what the two share and filters only
// its new end.
void Take_samples(Frame_analysis& f, const double* x) {
  if (f.factor == 1) {
    std::copy(x, x + f.length, f.samples.begin());
    return;
  }
  std::int32_t from = 0;
  if (f.follows) {
    const std::int32_t grid = (f.grid + f.hop) % 2;
    const std::int32_t shift = (f.hop + grid - f.grid) / 2;
    f.grid = grid;
    if (shift < f.length) {
      std::copy(f.samples.begin() + shift, f.samples.begin() + f.length, f.samples.begin());
      from = f.length - shift;
    }
  } else {
    f.grid = 0;
  }
  for (std::int32_t j = from; j < f.length; ++j) f.samples[j] = Filtered(f.filter, x + f.grid + 2 * j);
  f.follows = true;
}

// Input samples from the frame's first to the analysis samples' time 0.
double Delay(const Frame_analysis& f) { return f.factor == 2 ? f.grid + (taps - 1) / 2.0 : 0.0; }

struct Loudness {
  double rms = 0.0;  // offset removed
  double peak = 0.0;
};

Loudness Loudness_of(const Frame_analysis& f) {
  double sum = 0.0, squares = 0.0, peak = 0.0;
  for (std::int32_t i = 0; i < f.length; ++i) {
    sum += f.samples[i];
    squares += f.samples[i] * f.samples[i];
    peak = std::max(peak, std::fabs(f.samples[i]));
  }
  const double mean = sum / f.length;
  return {std::sqrt(std::max(squares / f.length - mean * mean, 0.0)), peak};
}

// r(tau) = sum over i < W of y[i] y[i + tau], for every lag at once.
void Correlate(Frame_analysis& f) {
  const auto whole = f.fft.Transform(f.samples.data());
  std::copy(whole.begin(), whole.end(), f.product.begin());
  std::copy(f.samples.begin(), f.samples.begin() + f.window, f.head.begin());
  const auto head = f.fft.Transform(f.head.data());
  for (std::size_t k = 0; k < f.product.size(); ++k) f.product[k] *= std::conj(head[k]);
  f.fft.Inverse(f.product, f.correlation.data());
}

// YIN's cumulative mean normalised difference, from the correlation.
void Difference(Frame_analysis& f) {
  f.energy[0] = 0.0;
  for (std::int32_t i = 0; i < f.length; ++i) f.energy[i + 1] = f.energy[i] + f.samples[i] * f.samples[i];
  const double first = f.energy[f.window];
  f.difference[0] = 1.0;
  double sum = 0.0;
  for (std::int32_t tau = 1; tau <= f.longest + Reach(f.longest); ++tau) {
    const double lagged = f.energy[tau + f.window] - f.energy[tau];
    const double d = std::max(first + lagged - 2.0 * f.correlation[tau], 0.0);
    sum += d;
    f.difference[tau] = sum > 0.0 ? d * tau / sum : 1.0;
  }
}

// The dips of the difference deep enough to be a pitch, by rising period, each
// placed between samples by a parabola through its three points.
bool Is_dip(const Frame_analysis& f, std::int32_t tau) {
  const std::vector<double>& d = f.difference;
  if (!(d[tau] < continuing)) return false;
  for (std::int32_t k = 1; k <= Reach(tau); ++k) {
    if (tau - k >= 1 && d[tau - k] <= d[tau]) return false;
    if (d[tau + k] < d[tau]) return false;
  }
  const double first = f.energy[f.window], lagged = f.energy[tau + f.window] - f.energy[tau];
  const std::int32_t third = (f.window + tau) / 3;
  const double middle = f.energy[2 * third] - f.energy[third], whole = f.energy[3 * third];
  return std::min(first, lagged) >= least_balance * std::max(first, lagged) &&
         middle >= least_middle_share * whole / 3.0;
}

void Find_candidates(Frame_analysis& f) {
  f.count = 0;
  const std::vector<double>& d = f.difference;
  for (std::int32_t tau = f.shortest; tau <= f.longest && f.count < max_candidates; ++tau) {
    if (!Is_dip(f, tau)) continue;
    const double a = d[tau - 1], b = d[tau], c = d[tau + 1];
    const double curve = a - 2.0 * b + c;
    const double shift = curve > 0.0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
    f.candidates[f.count++] = {tau + shift, std::max(b - 0.25 * (a - c) * shift, 0.0)};
  }
}

// A dip at a whole multiple of the chosen period that is far deeper is the true
// period: a harmonic on a formant (the second of a D4 sung on "o") makes a dip
// below the threshold at its own period, but the voice repeats only at the
// fundamental's.
Candidate Deepest_multiple(const Frame_analysis& f, const Candidate& chosen) {
  for (std::int32_t multiple = 2; multiple <= 4; ++multiple) {
    for (std::int32_t i = 0; i < f.count; ++i) {
      const Candidate& c = f.candidates[i];
      if (std::fabs(c.period / (multiple * chosen.period) - 1.0) < 0.03 &&
          c.depth < far_deeper * chosen.depth && chosen.depth - c.depth > 0.05) {
        return c;
      }
    }
  }
  return chosen;
}

// YIN's choice, the shortest period below the threshold (else the deepest dip),
// unless a multiple of it is far deeper.
Candidate Shortest_good(const Frame_analysis& f) {
  const auto begin = f.candidates.begin(), end = begin + f.count;
  const auto good = std::find_if(begin, end, [](const Candidate& c) { return c.depth < threshold; });
  if (good != end) return Deepest_multiple(f, *good);
  return *std::min_element(begin, end,
                           [](const Candidate& a, const Candidate& b) { return a.depth < b.depth; });
}

// A jump of an octave or more away from a steady path is held off for a few hops
// when a dip near the path is nearly as deep: it is most often the analysis
// slipping to a harmonic, and when the singer really leapt the new note shows a
// little later.
Candidate Keep_to_path(Frame_analysis& f, const Candidate& chosen) {
  if (f.steady < steady_hops || Octaves_between(chosen.period, f.last_period) < 0.85 ||
      f.held >= octave_hold_hops) {
    f.held = 0;
    return chosen;
  }
  const Candidate* near = nullptr;
  for (std::int32_t i = 0; i < f.count; ++i) {
    const Candidate& c = f.candidates[i];
    if (Octaves_between(c.period, f.last_period) < 0.15 && (near == nullptr || c.depth < near->depth))
      near = &c;
  }
  if (near == nullptr || near->depth > chosen.depth + 0.1) {
    f.held = 0;
    return chosen;
  }
  ++f.held;
  return *near;
}

}  // namespace

Tracker::Tracker(std::int32_t sampling_frequency, std::int32_t hop)
    : frame_(std::make_unique<Frame_analysis>()) {
  Frame_analysis& f = *frame_;
  checked::In_range(sampling_frequency, 8000, 192000);
  f.factor = sampling_frequency > 16000 ? 2 : 1;
  f.hop = checked::To_int32(checked::In_range(hop, 1, 1 << 20));
  f.analysis_rate = static_cast<double>(sampling_frequency) / f.factor;
  f.window = static_cast<std::int32_t>(std::lround(window_seconds * f.analysis_rate));
  f.shortest = static_cast<std::int32_t>(std::floor(f.analysis_rate / highest_pitch));
  f.longest = static_cast<std::int32_t>(std::ceil(f.analysis_rate / lowest_pitch));
  f.length = f.window + f.longest + Reach(f.longest) + 1;
  f.frame_samples = f.factor == 1 ? f.length : 2 * (f.length - 1) + taps + 1;
  std::int32_t log2_n = 1;
  while ((1 << log2_n) < f.length) ++log2_n;
  const std::size_t n = std::size_t{1} << log2_n;
  f.fft.Initialise(log2_n);
  if (f.factor == 2) f.filter = Half_band_filter();
  f.samples.assign(n, 0.0);
  f.head.assign(n, 0.0);
  f.correlation.assign(n, 0.0);
  f.energy.assign(f.length + 1, 0.0);
  f.difference.assign(f.longest + Reach(f.longest) + 1, 1.0);
  f.product.assign(n / 2 + 1, {0.0, 0.0});
}

Tracker::~Tracker() = default;

std::int32_t Tracker::Frame_samples() const { return frame_->frame_samples; }

double Tracker::Unvoiced_centre() const {
  const Frame_analysis& f = *frame_;
  const double middle_period = 0.5 * (f.shortest + f.longest);
  return 0.5 * (f.window + middle_period) * f.factor + Delay(f);
}

Estimate Tracker::Next(const double* x) {
  Frame_analysis& f = *frame_;
  Take_samples(f, x);
  ++f.hops_since_pitch;
  f.count = 0;
  const bool has_path = f.last_period > 0.0 && f.hops_since_pitch <= path_memory_hops;
  const Loudness loudness = Loudness_of(f);
  f.loudest_recent *= fading_per_hop;
  if ((has_path || loudness.peak > silence) &&
      loudness.rms >= std::max(quietest, softest_share * f.loudest_recent)) {
    Correlate(f);
    Difference(f);
    Find_candidates(f);
  }
  const Estimate none{0.0, Unvoiced_centre(), 1.0};
  if (f.count == 0) {
    f.held = 0;
    f.waiting_period = 0.0;
    return none;
  }
  const Candidate chosen = has_path ? Keep_to_path(f, Shortest_good(f)) : Shortest_good(f);
  if (chosen.depth >= voicing && !(has_path && Octaves_between(chosen.period, f.last_period) < glide)) {
    f.held = 0;
    f.waiting_period = 0.0;
    return none;
  }
  if (!has_path) {
    // After a gap a pitch starts only when two hops in a row agree: the first
    // hop of a note, half silence, often takes a multiple of the period.
    const bool agrees =
        chosen.depth < sure_start ||
        (f.waiting_period > 0.0 && Octaves_between(chosen.period, f.waiting_period) < same_note);
    f.waiting_period = agrees ? 0.0 : chosen.period;
    if (!agrees) return none;
  }
  f.steady = has_path && Octaves_between(chosen.period, f.last_period) < same_note ? f.steady + 1 : 0;
  f.last_period = chosen.period;
  f.hops_since_pitch = 0;
  f.loudest_recent = std::max(f.loudest_recent, loudness.rms);
  return {f.analysis_rate / chosen.period, 0.5 * (f.window + chosen.period) * f.factor + Delay(f),
          chosen.depth};
}

void Tracker::Restart() {
  frame_->follows = false;
  frame_->last_period = 0.0;
  frame_->steady = 0;
  frame_->held = 0;
  frame_->waiting_period = 0.0;
}

}  // namespace lirko::pitch_tracker
