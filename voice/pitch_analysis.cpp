#include "voice/pitch_analysis.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <source_location>
#include <vector>

#include "platform/base/files.hpp"
#include "support/byte_io.hpp"
#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "voice/pitch_tracker.hpp"
#include "voice/voice_history.hpp"
#include "voice/real_fft.hpp"
#include "voice/vector_quad.hpp"
#include "voice/running_clock.hpp"
#include "voice/wave_recorder.hpp"

namespace lirko::pitch_analysis {
namespace {

constexpr int max_peaks = 6;
constexpr int first_bin = 2;
constexpr int last_bin = 58;
using pitch_tracker::silence;
constexpr std::int16_t overload_level = 32599;
constexpr double lowest_pitch = 60.0;

}  // namespace

struct Analysis {
  std::int32_t sampling_frequency = 0;
  std::int32_t block_length = 0;
  std::int32_t log2_fft_size = 0;
  std::int32_t n = 0;
  std::int32_t hop = 0;
  double ms_per_sample = 0.0;
  // The latest samples, oldest first: N + B (the precise method: at least a frame and a hop + B).
  std::vector<double> buffer;
  // 64 bits: 32 would run out after 13.5 hours at 44100 Hz.
  std::int64_t total_samples = 0;
  std::int64_t clock_samples = 0;
  std::int32_t position = 0;  // first sample of the next hop not analysed
  std::int32_t tracked_bin = 0;
  std::int32_t rank = 0;
  std::array<Peak, max_peaks> peaks{};
  std::int32_t peak_count = 0;
  std::array<double, spectrum_points> spectrum{};
  Real_fft fft;
  std::array<double, last_bin + 2> magnitude{};  // bins 0..59
  double largest = 0.0;                          // the largest magnitude of bins 1..N/2 - 1
  std::vector<double> differences;               // by lag, for the largest lag range there can be
  Block_result last;
  Connections connected;
  Method method = Method::classic;
  std::unique_ptr<pitch_tracker::Tracker> tracker;  // the precise method's
  std::int32_t unspectral_samples = 0;              // arrived since the last spectrum
  std::int64_t analysed_through = -1;               // total samples at the last analysed buffer
};

namespace {

bool automatic_volume = false;  // the options dialog's "Automatic volume"
// The clock of the running analyser, published for every thread (see Get_clock).
std::atomic<std::int32_t> analysis_clock{0};

// Rounded to the nearest whole number, halves away from zero; a value that no
// whole number of 64 bits holds fails the range check.
std::int64_t Rounded(double value, const std::source_location& where = std::source_location::current()) {
  if (!(std::fabs(value) < 9.0e18)) checked::Fail("real value out of range", where);
  return std::llround(value);
}

// Milliseconds of sample number s; every time handed out goes through here.
std::int32_t Time_of_sample(const Analysis& analysis, std::int64_t s) {
  const double microseconds =
      static_cast<double>(Rounded(static_cast<double>(s) * analysis.ms_per_sample * 1000.0));
  return checked::To_int32(Rounded(microseconds / 1000.0));
}

std::int32_t Time_at(const Analysis& analysis, std::int32_t index) {
  return Time_of_sample(analysis, analysis.total_samples + index);
}

std::int32_t Buffer_size(const Analysis& analysis) { return static_cast<std::int32_t>(analysis.buffer.size()); }

// Magnitudes of the N samples from `start`, no window, no scaling.
void Compute_spectrum(Analysis& analysis, std::int32_t start) {
  const double* x = &analysis.buffer[checked::Index(start, analysis.buffer.size())];
  checked::Index(start + analysis.n - 1, analysis.buffer.size());
  const std::span<const std::complex<double>> bins = analysis.fft.Transform(x);
  for (std::size_t k = 0; k < analysis.magnitude.size(); ++k) analysis.magnitude[k] = std::abs(bins[k]);
  // The magnitude of the bin of most power: one square root instead of N/2.
  const auto power = [](std::complex<double> z) { return z.real() * z.real() + z.imag() * z.imag(); };
  const std::span<const std::complex<double>> inner = bins.subspan(1, analysis.n / 2 - 1);
  analysis.largest = std::abs(
      *std::max_element(inner.begin(), inner.end(), [&](auto p, auto q) { return power(p) < power(q); }));
}

// The points of bins 2..58 scaled to the level; all 0 when every magnitude is 0.
void Scale_spectrum(Analysis& analysis, std::int16_t level) {
  std::copy(analysis.magnitude.begin() + first_bin, analysis.magnitude.begin() + last_bin + 1,
            analysis.spectrum.begin());
  const double m = *std::max_element(analysis.spectrum.begin(), analysis.spectrum.end());
  for (double& point : analysis.spectrum) point = m > 0.0 ? level * (point / m) / 32767.0 : 0.0;
}

void Find_peaks(Analysis& analysis) {
  const bool tracing_peaks = debug_switches::Is_On("pics");
  if (tracing_peaks) log::New_Line();
  const double m = analysis.largest;
  analysis.peak_count = 0;
  for (std::int32_t i = first_bin; i <= last_bin && analysis.peak_count < max_peaks; ++i) {
    const double v = analysis.magnitude[i];
    if (v > m / 10.0 && v >= analysis.magnitude[i - 1] && v >= analysis.magnitude[i + 1]) {
      const double frequency = static_cast<double>(i) * analysis.sampling_frequency / analysis.n;
      analysis.peaks[analysis.peak_count++] = {i, frequency, v};
      if (tracing_peaks) log::Put(log::Image(i) + ":" + log::Image(Rounded(frequency)));
    }
  }
  if (analysis.peak_count == 0 && debug_switches::Is_On("process")) {
    log::Put("Pas de pics:");
    log::New_Line();
  }
}

void Trace(std::string_view label, std::int64_t value) {
  if (debug_switches::Is_On("pics")) log::Put(std::string(label) + log::Image(value));
}

void Trace(std::string_view text) {
  if (debug_switches::Is_On("pics")) log::Put(text);
}

// The chosen pitch of one hop goes to the history.
void Store_hop(Analysis& analysis, std::int32_t time, std::int16_t pitch, std::int16_t amplitude) {
  const std::int16_t smoothed = voice_history::Add_pitch(time, pitch, amplitude);
  if (analysis.connected.hop != nullptr) analysis.connected.hop({time, pitch, smoothed, amplitude});
}

// One hop without pitch.
void Mark_hop(Analysis& analysis) {
  Store_hop(analysis, Time_at(analysis, analysis.position), 0, 0);
  if (debug_switches::Is_On("pics")) {
    log::New_Line();
    log::Put("-> 0");
  }
  analysis.position += analysis.hop;
}

// Every hop that is complete in the buffer gets "no pitch".
void Mark_no_pitch(Analysis& analysis) {
  while (analysis.position + analysis.hop < Buffer_size(analysis) - 1) Mark_hop(analysis);
}

// Hops whose first sample has already left the analysis buffer (the refinement
// kept stopping at an edge while the sound went on) can no longer be analysed:
// they get "no pitch", so that the analysis catches up instead of failing on
// every block from then on.
void Drop_lost_hops(Analysis& analysis) {
  while (analysis.position < 0) Mark_hop(analysis);
}

// The products of the `hop` samples from x with those `lag + k` samples later,
// for k = 0..3: four samples side by side, then the rest one by one. The sums
// are exact (see Compute_differences), so where the processor has wider vectors
// the work takes them.
LIRKO_WIDER_VECTORS std::array<double, 4> Four_correlations(const double* x, std::int32_t hop,
                                                            std::int32_t lag) {
  std::array<Quad, 4> quads{};
  std::int32_t i = 0;
  for (; i + 3 < hop; i += 4) {
    Quad xi, y;
    std::memcpy(&xi, x + i, sizeof xi);
#pragma GCC unroll 4
    for (std::int32_t k = 0; k < 4; ++k) {
      std::memcpy(&y, x + i + lag + k, sizeof y);
      quads[k] += xi * y;
    }
  }
  std::array<double, 4> c{};
  for (std::int32_t k = 0; k < 4; ++k) {
    c[k] = quads[k][0] + quads[k][1] + quads[k][2] + quads[k][3];
    for (std::int32_t j = i; j < hop; ++j) c[k] += x[j] * x[j + lag + k];
  }
  return c;
}

std::array<double, 1> Correlation(const double* x, std::int32_t hop, std::int32_t lag) {
  double c = 0.0;
  for (std::int32_t i = 0; i < hop; ++i) c += x[i] * x[i + lag];
  return {c};
}

double Energy(const Analysis& analysis, const double* x) {
  double e = 0.0;
  for (std::int32_t i = 0; i < analysis.hop; ++i) e += x[i] * x[i];
  return e;
}

// Squared differences of the hop at the analysis position for every lag of the
// range, as the hop's energy plus the lagged hop's minus twice their product.
// The samples are whole numbers of 16 bits and a hop has fewer than 2^20 of
// them, so every partial sum is a whole number below 2^53, which a double holds
// exactly: the sums are the same whatever their order and form.
void Compute_differences(Analysis& analysis, Lags lags) {
  checked::Index(analysis.position, analysis.buffer.size());
  const double* x = &analysis.buffer[analysis.position];
  const double own = Energy(analysis, x);
  double lagged = Energy(analysis, x + lags.shortest);
  std::int32_t lag = lags.shortest;
  const auto store = [&](std::span<const double> c) {
    for (const double product : c) {
      analysis.differences[lag] = own + lagged - 2.0 * product;
      lagged += x[lag + analysis.hop] * x[lag + analysis.hop] - x[lag] * x[lag];
      ++lag;
    }
  };
  while (lag + 3 <= lags.longest) store(Four_correlations(x, analysis.hop, lag));
  while (lag <= lags.longest) store(Correlation(x, analysis.hop, lag));
}

// The best lag of the range refined by a parabola; 0 when the minimum lies at an edge.
double Best_lag(const Analysis& analysis, Lags lags) {
  const std::vector<double>& d = analysis.differences;
  std::int32_t best = lags.shortest;
  for (std::int32_t lag = lags.shortest + 1; lag <= lags.longest; ++lag) {
    if (d[lag] < d[best]) best = lag;
  }
  if (!(d[best] < d[lags.shortest]) || !(d[best] < d[lags.longest])) return 0.0;
  const double g = d[best + 1] + d[best - 1] - 2.0 * d[best];
  if (g > 0.0) return best + (d[best - 1] - d[best + 1]) / (2.0 * g);
  return best;
}

// The largest of 0 and the hop + 1 samples from the analysis position (signed).
double Hop_amplitude(const Analysis& analysis) {
  const double* x = &analysis.buffer[analysis.position];
  return std::max(0.0, *std::max_element(x, x + analysis.hop + 1));
}

// Measures the pitch of every hop that the lag range allows, around the tracked
// bin; the block's frequency is the mean of the hops' frequencies.
double Refine_pitch(Analysis& analysis) {
  const std::int32_t q = analysis.tracked_bin;
  if (q < 2) return 0.0;
  const std::int32_t r = analysis.rank;
  const Lags lags = Lag_range(analysis.n, q, r);
  checked::Index(lags.longest, analysis.differences.size());
  checked::In_range(lags.shortest, 1, lags.longest);
  double sum = 0.0;
  std::int32_t count = 0;
  while (analysis.position + analysis.hop + lags.longest < Buffer_size(analysis) - 1) {
    const std::int32_t t = Time_at(analysis, analysis.position);
    Compute_differences(analysis, lags);
    const double amplitude = Hop_amplitude(analysis);
    const double l = Best_lag(analysis, lags);
    if (l == 0.0) break;  // an edge minimum: this hop waits for the next block
    ++count;
    const double g = analysis.sampling_frequency / l * r;
    sum += g;
    Store_hop(analysis, t, checked::To_int16(Rounded(To_cents(g))), checked::To_int16(Rounded(amplitude)));
    if (debug_switches::Is_On("pics")) {
      log::New_Line();
      log::Put("->" + log::Image(Rounded(g)));
    }
    analysis.position += analysis.hop;
  }
  // The hops already carry the chosen peak's frequency for every rank, so the
  // block's frequency is their mean: the read-outs then agree with the curve.
  return count == 0 ? 0.0 : sum / count;
}

// The block's read-outs go to the displays; the spectrum only when it is new.
void Show_block(Analysis& analysis, const Block_result& result, bool new_spectrum = true) {
  analysis.last = result;
  if (result.frequency > 0.0 && analysis.connected.show_pitch != nullptr) {
    analysis.connected.show_pitch(result.frequency, result.note, result.octave);
  }
  if (analysis.connected.draw_level != nullptr) analysis.connected.draw_level(result.level);
  if (new_spectrum && analysis.connected.draw_spectrum != nullptr) {
    analysis.connected.draw_spectrum(analysis.spectrum, result.level >= silence ? result.highlight : -1);
  }
  if (result.level > overload_level && analysis.connected.overload != nullptr)
    analysis.connected.overload(result.level);
}

// The read-outs of the block, with the highlight of the tracked bin when it has a pitch.
Block_result Block_of(const Analysis& analysis, std::int16_t level, const Pitch_read_out& pitch) {
  return {level, pitch.frequency, pitch.note, pitch.octave,
          pitch.frequency > 0.0 ? analysis.tracked_bin - 1 : 0};
}

// --- The precise method ---------------------------------------------------------

// The sample number of buffer index i.
std::int64_t Sample_at(const Analysis& analysis, std::int64_t i) {
  return analysis.total_samples - Buffer_size(analysis) + i;
}

// The largest absolute sample of the hop around buffer index `middle`.
std::int16_t Largest_around(const Analysis& analysis, std::int32_t middle) {
  const std::int32_t from = std::max(middle - analysis.hop / 2, 0);
  const std::int32_t to = std::min(middle + analysis.hop / 2, Buffer_size(analysis));
  double largest = 0.0;
  for (std::int32_t i = from; i < to; ++i) largest = std::max(largest, std::fabs(analysis.buffer[i]));
  return static_cast<std::int16_t>(std::min(largest, 32767.0));
}

// The hop as measured, without the running median: the precise path makes no
// delay, and its pitch is already tracked.
void Store_measured_hop(Analysis& analysis, double middle, std::int16_t pitch, std::int16_t amplitude) {
  const std::int32_t time = Time_of_sample(analysis, Sample_at(analysis, Rounded(middle)));
  voice_history::Store_pitch(time, pitch, amplitude);
  if (analysis.connected.hop != nullptr) analysis.connected.hop({time, pitch, pitch, amplitude});
}

// A hop whose first samples have left the buffer (a caller handed more samples
// at once than the buffer keeps beyond a frame) has no pitch.
void Lose_precise_hop(Analysis& analysis) {
  Store_measured_hop(analysis, analysis.position + analysis.tracker->Unvoiced_centre(), 0, 0);
  analysis.tracker->Restart();
  analysis.position += analysis.hop;
}

// Measures the hop at the analysis position and returns its read-out.
Pitch_read_out Measure_hop(Analysis& analysis) {
  const pitch_tracker::Estimate e = analysis.tracker->Next(&analysis.buffer[analysis.position]);
  const double middle = analysis.position + e.centre;
  const Pitch_read_out pitch = Read_out(e.frequency);
  if (pitch.frequency > 0.0) {
    Store_measured_hop(analysis, middle, checked::To_int16(Rounded(To_cents(pitch.frequency))),
                       Largest_around(analysis, checked::To_int32(Rounded(middle))));
  } else {
    Store_measured_hop(analysis, middle, 0, 0);
  }
  analysis.position += analysis.hop;
  return pitch;
}

// The spectrum point of a frequency, as the highlight gives it; 0 for none.
std::int32_t Highlight_of(const Analysis& analysis, double frequency) {
  if (frequency <= 0.0) return 0;
  const std::int64_t bin = Rounded(frequency * analysis.n / analysis.sampling_frequency);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bin, first_bin, last_bin)) - 1;
}

// Every hop whose frame is in the buffer, then the block's read-outs: the pitch
// of its last hop (a buffer shorter than a hop may have none: the read-outs
// stay), and a spectrum of the latest N samples every N samples.
void Analyse_precisely(Analysis& analysis, std::int32_t n, std::int16_t level) {
  // Buffers went by unanalysed (a freeze): what the buffer held before is not
  // the sound just before this buffer's, so the frames start afresh with it.
  if (analysis.analysed_through >= 0 && analysis.total_samples - n != analysis.analysed_through) {
    std::fill(analysis.buffer.begin(), analysis.buffer.end() - n, 0.0);
    analysis.position = std::max(analysis.position, Buffer_size(analysis) - n);
    analysis.tracker->Restart();
  }
  analysis.analysed_through = analysis.total_samples;
  while (analysis.position < 0) Lose_precise_hop(analysis);
  const std::int32_t frame = analysis.tracker->Frame_samples();
  Block_result block = analysis.last;
  block.level = level;
  while (analysis.position + frame <= Buffer_size(analysis)) {
    const Pitch_read_out pitch = Measure_hop(analysis);
    block = {level, pitch.frequency, pitch.note, pitch.octave, Highlight_of(analysis, pitch.frequency)};
  }
  analysis.unspectral_samples += n;
  const bool new_spectrum = analysis.unspectral_samples >= analysis.n;
  if (new_spectrum) {
    analysis.unspectral_samples = 0;
    if (level <= silence) {
      analysis.spectrum.fill(0.0);
    } else {
      Compute_spectrum(analysis, Buffer_size(analysis) - analysis.n);
      Scale_spectrum(analysis, level);
    }
  }
  Show_block(analysis, block, new_spectrum);
}

// Recording state.
struct Recording {
  bool on = false;
  std::string file_name;
  platform::HANDLE file = platform::INVALID_HANDLE_VALUE;
  std::int32_t bytes_written = 0;
  std::int32_t header_length = 0;       // the sound's length the file's header gives
  std::int32_t sampling_frequency = 0;  // both headers hold the rate of the start
};

Recording recording;
void (*recording_failed)(const std::string& why) = nullptr;

using error_report::line_break;

}  // namespace

std::int32_t Block_length(std::int32_t sampling_frequency, Method method) {
  const std::int32_t classic = sampling_frequency == 44100 ? 4096 : sampling_frequency == 22050 ? 2048 : 1024;
  return method == Method::classic ? classic : classic / 4;
}

Analyser::Analyser(std::int32_t sampling_frequency, std::int32_t block_length, pitch_analysis::Method method,
                   const Connections& connections)
    : analysis_(std::make_unique<Analysis>()) {
  Analysis& analysis = *analysis_;
  analysis.connected = connections;
  analysis.method = method;
  // A rate too low for a hop of one sample would never get past its first hop.
  const std::int32_t hop =
      checked::To_int32(checked::In_range(Rounded(0.015 * sampling_frequency), 1, 1 << 20));
  analysis.sampling_frequency = sampling_frequency;
  analysis.block_length = checked::To_int32(checked::In_range(block_length, 2, 1 << 20));
  analysis.log2_fft_size = sampling_frequency == 11025 ? 9 : sampling_frequency == 22050 ? 10 : 11;
  analysis.n = 1 << analysis.log2_fft_size;
  analysis.hop = hop;
  if (method == Method::precise)
    analysis.tracker = std::make_unique<pitch_tracker::Tracker>(sampling_frequency, hop);
  analysis.ms_per_sample = 1000.0 / static_cast<double>(sampling_frequency);
  analysis.fft.Initialise(analysis.log2_fft_size);
  analysis.magnitude.fill(0.0);
  analysis.largest = 0.0;
  const std::int32_t frame = analysis.tracker ? analysis.tracker->Frame_samples() + analysis.hop : 0;
  analysis.buffer.assign(std::max(analysis.n, frame) + analysis.block_length, 0.0);
  // The widest lag range: bin 2 at rank 2, widened by a few lags at most.
  analysis.differences.assign(2 * analysis.n + 8, 0.0);
  analysis.total_samples = 0;
  analysis.clock_samples = method == Method::classic ? Buffer_size(analysis) : 0;
  analysis.position = method == Method::classic ? Buffer_size(analysis) - 1 : Buffer_size(analysis);
  analysis.tracked_bin = 0;
  analysis.rank = 0;
  analysis.peak_count = 0;
  analysis.spectrum.fill(0.0);
  analysis.last = {};
  // The analysis clock keeps its old value until the first buffer; the running
  // clock starts where that buffer will count from, so it never goes back.
  running_clock::Restart(Time_of_sample(analysis, analysis.clock_samples));
}

Analyser::~Analyser() = default;

void Analyser::Connect(const Connections& connections) { analysis_->connected = connections; }

void Analyser::Advance_clock(std::int32_t n) {
  Analysis& analysis = *analysis_;
  checked::In_range(n, 0, INT32_MAX);
  // The clock in ms fails its range check after 24.8 days, before anything has moved.
  const std::int32_t clock = Time_of_sample(analysis, analysis.clock_samples + n);
  analysis.total_samples += n;
  analysis.clock_samples += n;
  analysis_clock.store(clock, std::memory_order_relaxed);
  // A whole buffer later, rounded down so the running clock never passes it.
  const std::int64_t next = clock +
                            static_cast<std::int64_t>(analysis.block_length / 2 * analysis.ms_per_sample);
  running_clock::Buffer_arrived(clock, static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX)));
}

void Analyser::Analyse(std::span<const std::int16_t> samples, std::int16_t level) {
  Analysis& analysis = *analysis_;
  // The latest samples, oldest first.
  const auto n = static_cast<std::int32_t>(checked::In_range(
      static_cast<std::int64_t>(samples.size()), 0, static_cast<std::int64_t>(analysis.buffer.size())));
  std::memmove(analysis.buffer.data(), analysis.buffer.data() + n,
               (analysis.buffer.size() - n) * sizeof(double));
  std::copy(samples.begin(), samples.end(), analysis.buffer.end() - n);
  analysis.position -= n;
  if (analysis.method == Method::precise) return Analyse_precisely(analysis, n, level);
  Drop_lost_hops(analysis);
  double f = 0.0;
  if (level <= silence) {
    analysis.tracked_bin = 0;
    analysis.spectrum.fill(0.0);
  } else {
    Compute_spectrum(analysis, analysis.position);
    Scale_spectrum(analysis, level);
    Find_peaks(analysis);
    const Choice choice = Choose_peak(std::span<const Peak>(analysis.peaks.data(), analysis.peak_count),
                                      analysis.tracked_bin, analysis.rank);
    analysis.tracked_bin = choice.tracked_bin;
    analysis.rank = choice.rank;
    if (choice.frequency > 0.0) f = Refine_pitch(analysis);
  }
  const Pitch_read_out pitch = Read_out(f);
  if (pitch.frequency == 0.0) Mark_no_pitch(analysis);
  Show_block(analysis, Block_of(analysis, level, pitch));
}

Pitch_read_out Read_out(double frequency) {
  if (!(frequency > lowest_pitch)) return {};
  const std::int64_t d = Rounded(To_cents(frequency) / 100.0);
  return {frequency, static_cast<std::int32_t>(d % 12), checked::To_int32(checked::Divide(d, 12) - 2)};
}

std::int32_t Get_clock() { return analysis_clock.load(std::memory_order_relaxed); }

std::int16_t Level(std::span<const std::int16_t> samples) {
  std::int32_t level = 0;
  for (std::int16_t s : samples)
    level = std::max(level, std::min(std::abs(static_cast<std::int32_t>(s)), 32767));
  return static_cast<std::int16_t>(level);
}

double To_cents(double frequency) { return std::log10(frequency / 440.0) * 3986.313714 + 6900.0; }

std::span<const double, spectrum_points> Analyser::Spectrum() const { return analysis_->spectrum; }

Block_result Analyser::Last_block() const { return analysis_->last; }

void Set_Automatic_volume(bool on) { automatic_volume = on; }
bool Automatic_volume() { return automatic_volume; }

Method Analyser::Method() const { return analysis_->method; }

Parameters Analyser::Parameters() const {
  const Analysis& analysis = *analysis_;
  return {analysis.sampling_frequency, analysis.block_length, analysis.n, analysis.hop};
}

std::int32_t Find_harmonic(std::span<const Peak> peaks, std::int32_t b, std::int32_t h) {
  const std::int32_t target = h * peaks[checked::Index(b - 1, peaks.size())].bin;
  for (std::int32_t k = b + 1; k <= static_cast<std::int32_t>(peaks.size()); ++k) {
    if (std::abs(peaks[k - 1].bin - target) <= h) return k;
  }
  return 0;
}

Choice Choose_peak(std::span<const Peak> peaks, std::int32_t tracked_bin, std::int32_t rank) {
  const auto count = static_cast<std::int32_t>(peaks.size());
  if (count == 0) return {0.0, tracked_bin, 0};
  if (count == 1) return {peaks[0].frequency, peaks[0].bin, 1};
  if (tracked_bin > 0) {
    Trace("Prev bin=", tracked_bin);
    for (const Peak& p : peaks) {
      if (std::abs(p.bin - tracked_bin) <= 2) {
        // After a block without peaks the rank is 0; the note goes on, so rank 1.
        const std::int32_t kept = rank == 0 ? 1 : rank;
        Trace("New bin=", p.bin);
        Trace("Rang=", kept);
        return {p.frequency, p.bin, kept};
      }
    }
  }
  std::int32_t b = 0, h2 = 0, h3 = 0;
  for (std::int32_t k = 1; k <= count && b == 0; ++k) {
    h2 = Find_harmonic(peaks, k, 2);
    h3 = Find_harmonic(peaks, k, 3);
    if ((h2 != 0 && (h2 == k + 1 || (h3 != 0 && h3 == h2 + 1))) || (h2 == 0 && h3 == k + 1)) b = k;
  }
  if (b == 0) {
    Trace("Pas de fonda");
    const double half = peaks[0].frequency / 2.0;
    const double third = peaks[1].frequency / 3.0;
    const std::int32_t r = half >= 0.9 * third && half <= 1.1 * third ? 2 : 1;
    Trace("1er pic=", peaks[0].bin);
    Trace("Rang=", r);
    return {peaks[0].frequency, peaks[0].bin, r};
  }
  Trace("F=", b);
  if (h2 != 0) Trace("H2=", h2);
  if (h3 != 0) Trace("H3=", h3);
  const Peak& fundamental = peaks[b - 1];
  if (h2 != 0 && peaks[h2 - 1].magnitude > 5.0 * fundamental.magnitude) {
    Trace("** H2 **");
    return {peaks[h2 - 1].frequency, peaks[h2 - 1].bin, 2};
  }
  const bool octave_up = tracked_bin > 0 && std::abs(fundamental.bin - 2 * tracked_bin) <= 1;
  return {fundamental.frequency, fundamental.bin, octave_up ? 2 : 1};
}

Lags Lag_range(std::int32_t n, std::int32_t q, std::int32_t r) {
  Lags lags{checked::To_int32(checked::Divide(n, q + 1) * r),
            checked::To_int32(checked::Divide(n + q - 2, q - 1) * r)};
  if (lags.longest - lags.shortest < 5) {
    const std::int32_t w = (lags.shortest + 5 - lags.longest) / 2 + 1;
    lags.longest += w;
    lags.shortest -= w;
  }
  return lags;
}

namespace {

// Writes the header for what the file holds in place of the old one: it takes no
// new room, so it goes through on a full disk too.
bool Write_header_in_place() {
  const auto header = wave_recorder::Wave_header(recording.bytes_written, recording.sampling_frequency);
  platform::DWORD moved = 0;
  return platform::WriteFileAt(recording.file, 0, header.data(), static_cast<platform::DWORD>(header.size()),
                               &moved) &&
         moved == header.size();
}

// A write that failed (a full disk, a removed drive) ends the recording at once:
// what reached the file stays a whole WAVE file of whole samples, the failure is
// logged once and the singer is told, and capture and analysis go on.
void Stop_after_failed_write(std::string_view where) {
  const std::string why = error_report::Last_error_description();
  error_report::Log_windows_error_if_possible(where);
  recording.on = false;
  recording.bytes_written -= recording.bytes_written % 2;
  if (!Write_header_in_place()) error_report::Log_windows_error_if_possible("Save_wave_file: header");
  platform::CloseHandle(recording.file);
  recording.file = platform::INVALID_HANDLE_VALUE;
  if (recording_failed != nullptr) recording_failed(why);
}

}  // namespace

bool Start_recording(const std::string& base, std::int32_t sampling_frequency) {
  recording.file_name = base + ".wav";
  const platform::HANDLE file = platform::CreateFileA(recording.file_name.c_str(), platform::FILE_GENERIC_WRITE,
                                                      platform::FILE_SHARE_READ, platform::CREATE_ALWAYS,
                                                      platform::FILE_ATTRIBUTE_NORMAL);
  if (file == platform::INVALID_HANDLE_VALUE) {
    error_report::Error_box(error_report::error_caption,
                            "\"" + recording.file_name + "\":" + std::string(line_break) +
                                std::string(line_break) + "Unable to create the file !" +
                                std::string(line_break) + std::string(line_break) +
                                "Check if it is not used by another application.");
    recording.on = false;
    return false;
  }
  try {
    wave_recorder::Write_wave_header(file, 0, sampling_frequency);
  } catch (...) {
    // No room even for the header (a full disk): no empty file is left behind.
    const std::string why = error_report::Last_error_description();
    platform::CloseHandle(file);
    std::remove(recording.file_name.c_str());
    recording.on = false;
    try {
      error_report::Error_box(error_report::error_caption,
                              "\"" + recording.file_name + "\":" + std::string(line_break) +
                                  std::string(line_break) + "Unable to write the file !" +
                                  std::string(line_break) + std::string(line_break) + why);
    } catch (const log::DEVICE_ERROR&) {
      // The log is on the same full disk: the box was shown, the program goes on.
    }
    return false;
  }
  recording.file = file;
  recording.bytes_written = 0;
  recording.header_length = 0;
  recording.sampling_frequency = sampling_frequency;
  recording.on = true;
  return true;
}

void Save_wave_file(std::span<const std::uint8_t> data) {
  if (!recording.on) return;
  // One write a buffer; a short write is finished (or its failure found) by the next call.
  std::size_t done = 0;
  while (done < data.size()) {
    platform::DWORD moved = 0;
    const bool ok = platform::WriteFile(recording.file, data.data() + done,
                                        static_cast<platform::DWORD>(data.size() - done), &moved);
    done += moved;
    if (!ok || moved == 0) break;
  }
  // Only what reached the file is counted, so that the header never promises
  // samples the file does not hold.
  recording.bytes_written =
      checked::To_int32(static_cast<std::int64_t>(recording.bytes_written) + static_cast<std::int64_t>(done));
  if (done < data.size()) {
    Stop_after_failed_write("Save_wave_file: WriteFile");
  } else if (recording.bytes_written - recording.header_length >= 2 * recording.sampling_frequency) {
    // About once a second of sound the header is brought up to date, so that a
    // recording cut short by a crash or a power cut keeps all but its last second.
    if (!Write_header_in_place()) return Stop_after_failed_write("Save_wave_file: header");
    recording.header_length = recording.bytes_written;
  }
}

void On_recording_failure(void (*tell)(const std::string& why)) { recording_failed = tell; }

void Close_recording() {
  if (!recording.on) return;
  recording.on = false;
  if (!platform::CloseHandle(recording.file))
    error_report::Log_windows_error("Termine_sauvegarde: CloseHandle-1");
  recording.file = platform::CreateFileA(recording.file_name.c_str(), platform::FILE_GENERIC_WRITE,
                                         platform::FILE_SHARE_READ, platform::OPEN_EXISTING,
                                         platform::FILE_ATTRIBUTE_NORMAL);
  if (recording.file == platform::INVALID_HANDLE_VALUE) {
    error_report::Log_windows_error("Termine_sauvegarde: CreateFile");
  }
  wave_recorder::Write_wave_header(recording.file, recording.bytes_written, recording.sampling_frequency);
  if (!platform::CloseHandle(recording.file))
    error_report::Log_windows_error("Termine_sauvegarde: CloseHandle-2");
  recording.file = platform::INVALID_HANDLE_VALUE;
}

bool Is_recording() { return recording.on; }

}  // namespace lirko::pitch_analysis
