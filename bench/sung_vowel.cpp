/*
 * Builds the voiced test signal and the hop and window sizes that the analysis benchmarks share.
 */
#include "bench/sung_vowel.hpp"

#include <cmath>
#include <numbers>

namespace lirko::bench {

std::vector<std::int16_t> Sung_vowel(int rate, double frequency, double seconds) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * seconds));
  const double amplitudes[] = {1.0, 0.7, 0.5, 0.3, 0.2, 0.1};
  double phase = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The phase is accumulated rather than computed from t, so the 1 % vibrato at 5 Hz bends the
    // pitch without jumps.
    phase += 2 * std::numbers::pi * frequency * (1.0 + 0.01 * std::sin(2 * std::numbers::pi * 5 * t)) / rate;
    double v = 0.0;
    for (int h = 0; h < 6; ++h) v += amplitudes[h] * std::sin((h + 1) * phase);
    // The amplitudes sum to 2.8, so peaks stay within 2.8 × 9000 = 25200, inside 16 bits.
    samples[i] = static_cast<std::int16_t>(std::lround(v * 9000.0));
  }
  return samples;
}

int Hop_samples(int rate) { return static_cast<int>(std::lround(0.015 * rate)); }

int Window_samples(int rate) { return rate == 44100 ? 2048 : rate == 22050 ? 1024 : 512; }

}  // namespace lirko::bench
