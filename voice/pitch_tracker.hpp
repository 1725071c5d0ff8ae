// The precise pitch of a short stretch of sound, for the analysis's precise
// method. Above 16000 Hz the sound is taken down to half its rate; its
// difference function (as in YIN, de Cheveigne and Kawahara 2002), computed
// through the FFT, gives dips at the candidate periods. The depth of the dips,
// the sound's level and the pitch just sung decide whether there is a pitch at
// all. Among the dips the tracker takes YIN's (the shortest period below a
// threshold, or a multiple of it whose dip is far deeper), unless it jumps an
// octave or more off a steady path while a dip near the path is nearly as deep:
// then the path holds for a few hops. Nothing waits for later sound, so the
// pitch is known as soon as its frame has arrived.
//
// Threads: whichever thread owns the tracker (the main thread in the program).
#pragma once

#include <cstdint>
#include <memory>

namespace lirko::pitch_tracker {

// The largest sample value of silence, for the whole voice analysis (-30 dBFS).
inline constexpr std::int16_t silence = 1000;

// What one frame showed.
struct Estimate {
  double frequency = 0.0;  // Hz; 0 = no pitch
  // Input samples from the frame's first sample to the middle of the sound the
  // estimate compared: the time it belongs to.
  double centre = 0.0;
  double aperiodicity = 1.0;  // the chosen dip's depth: 0 for a perfectly periodic sound
};

struct Frame_analysis;  // the tables and work buffers, in pitch_tracker.cpp

class Tracker {
 public:
  // Pitches from about 61 Hz to 1400 Hz, frames `hop` samples apart; a rate below
  // 8000 Hz or above 192000 Hz fails the range check. Allocates everything it
  // will need.
  Tracker(std::int32_t sampling_frequency, std::int32_t hop);
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // The input samples one estimate reads.
  std::int32_t Frame_samples() const;
  // Where the middle of the compared sound lies when there is no pitch.
  double Unvoiced_centre() const;
  // The pitch of the Frame_samples() samples from x, which follow those of the
  // previous call by one hop (of 15 ms), unless Restart came between. Allocates
  // nothing.
  Estimate Next(const double* x);
  // The next frame does not follow the last one: the pitch just sung is forgotten.
  void Restart();

 private:
  std::unique_ptr<Frame_analysis> frame_;
};

}  // namespace lirko::pitch_tracker
