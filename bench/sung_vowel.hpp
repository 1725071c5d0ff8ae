// The voiced test signal that the analysis benchmarks share.
#pragma once

#include <cstdint>
#include <vector>

namespace lirko::bench {

// A sung vowel, more or less: a fundamental with falling harmonics and a slow vibrato.
std::vector<std::int16_t> Sung_vowel(int rate, double frequency, double seconds);

// The analysis hop at `rate`: 15 ms.
int Hop_samples(int rate);

// The FFT length of the analysis at `rate`: about 46 ms.
int Window_samples(int rate);

}  // namespace lirko::bench
