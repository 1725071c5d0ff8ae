// The voice analysis: the analysis clock, the pitch of every 15 ms of sound
// (handed to the history), the spectrum, level and pitch of every capture buffer
// (handed to whatever display is connected), and the recording to a WAVE file.
//
// Threads: everything runs on the main thread, inside the handling of capture
// buffers and of the main window's commands, except Get_clock, which any
// thread may call (the player's tick reads it every 10 ms).
//
// The main window owns the analyser of the running capture and hands it to the
// capture unit at every start; tools and tests build their own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lirko::pitch_analysis {

inline constexpr int spectrum_points = 57;  // bins 2..58

// One history entry as it was made: the pitch before and after the running median.
struct Hop {
  std::int32_t time;
  std::int16_t raw_pitch;
  std::int16_t smoothed_pitch;
  std::int16_t amplitude;
};

// Where the results of each analysed buffer go. Unset members are not called.
struct Connections {
  void (*show_pitch)(double frequency, std::int32_t note, std::int32_t octave) = nullptr;
  void (*draw_level)(std::int16_t level) = nullptr;
  // highlight: the spectrum point to mark (1..57), 0 for no pitch, -1 for a quiet block.
  void (*draw_spectrum)(std::span<const double, spectrum_points> spectrum, std::int32_t highlight) = nullptr;
  // The input overloads (level above 32599): the receiver lowers the microphone
  // volume when the "Automatic volume" option is on.
  void (*overload)(std::int16_t level) = nullptr;
  // After every history entry.
  void (*hop)(const Hop& hop) = nullptr;
};

// What the last analysed buffer showed.
struct Block_result {
  std::int16_t level = 0;
  double frequency = 0.0;  // Hz, 0 = no pitch
  std::int32_t note = 0;   // 0 = C ... 11 = B
  std::int32_t octave = 0;
  std::int32_t highlight = 0;  // tracked spectrum bin - 1, 0 without pitch
};

// How the pitch is measured. Precise: a difference function with a voicing
// decision and a causal path (pitch_tracker), every hop stamped with the middle
// of the sound it measured, stored as measured, on capture buffers of about
// 12 ms. Classic: the peaks of one spectrum a buffer refined hop by hop and
// smoothed by the running median, on buffers of about 46 ms.
enum class Method : std::int32_t { precise = 0, classic = 1 };

// The capture buffer's length in bytes (16-bit samples) for a rate and method.
std::int32_t Block_length(std::int32_t sampling_frequency, Method method);

// Analysis parameters in force.
struct Parameters {
  std::int32_t sampling_frequency;
  std::int32_t block_length;
  std::int32_t fft_size;
  std::int32_t hop;
};

struct Analysis;  // the state of one analyser, in pitch_analysis.cpp

// The analysis of one capture run, from its start: it keeps the latest N + B
// samples (the precise method: at least a frame and a hop + B), measures the
// pitch of every hop in them by its method and hands its results to its
// connections. The owner builds a new one at every start.
// The analysis clock counts the samples captured: the classic method's from
// N + B, the precise method's from 0, so that its hop times are the times of
// the sound since the start.
class Analyser {
 public:
  // Sets the parameters for the sampling frequency and the block length B and
  // builds the tables and buffers; the running clock restarts where the first
  // buffer will count from. It allocates, so it is built before capture starts.
  Analyser(std::int32_t sampling_frequency, std::int32_t block_length, Method method,
           const Connections& connections = {});
  ~Analyser();
  Analyser(const Analyser&) = delete;
  Analyser& operator=(const Analyser&) = delete;

  void Connect(const Connections& connections);

  // For every capture buffer, analysed or not: n samples more on the clock.
  void Advance_clock(std::int32_t n);
  // For every analysed buffer, after Advance_clock: takes the samples, then
  // analyses them; level is their Level. Neither allocates nor waits.
  void Analyse(std::span<const std::int16_t> samples, std::int16_t level);

  // The last block's spectrum points (point k holds bin k + 2), each 0..1, and results.
  std::span<const double, spectrum_points> Spectrum() const;
  Block_result Last_block() const;
  pitch_analysis::Parameters Parameters() const;
  pitch_analysis::Method Method() const;

 private:
  std::unique_ptr<Analysis> analysis_;
};

// The analysis clock in ms. Any thread. One clock for the program, published
// by whichever analyser last advanced it: the player's tick and the displays
// read it without knowing the analyser.
std::int32_t Get_clock();

// The frequency shown with its note (0 = C ... 11 = B) and octave (A 440 Hz is in
// octave 3); all 0 at or below 60 Hz, which counts as no pitch.
struct Pitch_read_out {
  double frequency = 0.0;
  std::int32_t note = 0;
  std::int32_t octave = 0;
};
Pitch_read_out Read_out(double frequency);

// The largest absolute sample value, -32768 counting as 32767; 0 for no samples.
std::int16_t Level(std::span<const std::int16_t> samples);
// Cents on the MIDI scale (6900 = A 440 Hz).
double To_cents(double frequency);

// The "Automatic volume" option (off at start): on overload, the receiver of
// Connections::overload lowers the microphone volume only when it is on. Main thread.
void Set_Automatic_volume(bool on);
bool Automatic_volume();

// Steps of the analysis, public so that they can be checked on their own.
struct Peak {
  std::int32_t bin;
  double frequency;
  double magnitude;
};
struct Choice {
  double frequency;          // of the chosen peak; 0 when there is none
  std::int32_t tracked_bin;  // 0 = none
  std::int32_t rank;         // 1, or 2 when the chosen peak is taken for a second harmonic
};
// Chooses the peak that stands for the sung note, given the bin and rank left by
// the previous block.
Choice Choose_peak(std::span<const Peak> peaks, std::int32_t tracked_bin, std::int32_t rank);
// The 1-based index of the first peak after peak b whose bin is within h bins of
// h times peak b's bin; 0 when there is none.
std::int32_t Find_harmonic(std::span<const Peak> peaks, std::int32_t b, std::int32_t h);
struct Lags {
  std::int32_t shortest;
  std::int32_t longest;
};
// The lags searched around the period of spectrum bin q for an FFT of n, rank r.
Lags Lag_range(std::int32_t n, std::int32_t q, std::int32_t r);

// Recording: every analysed buffer goes to "base.wav" while it is on. It stays
// here, beside the analysis, as one recording for the program.
// Creates the file and writes a provisional header for the sampling frequency,
// which the final header keeps; shows "Error !" and returns false when the file
// cannot be created, or cannot hold even its header (then it is removed).
bool Start_recording(const std::string& base, std::int32_t sampling_frequency);
// Appends a buffer's bytes; nothing when no recording is on. A write that fails
// ends the recording: the file keeps a true header for what it holds, one log
// line says why, and the receiver set by On_recording_failure is told.
void Save_wave_file(std::span<const std::uint8_t> data);
// Who hears of a recording ended by a failed write, with the system's reason.
// Main thread, at start-up.
void On_recording_failure(void (*tell)(const std::string& why));
// Rewrites the header with the final lengths and closes the file.
void Close_recording();
bool Is_recording();

}  // namespace lirko::pitch_analysis
