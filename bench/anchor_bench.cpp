// The anchor of the analysis benchmark: aubio's FFT-based YIN ("yinfft") on the
// same sung vowel, with the analysis's hop (15 ms) and FFT length (about 46 ms).
// "per_s_of_sound" is its time per second of sound, to set beside Analyse_buffer's.
// Built only where aubio is installed; the program never uses it.
#include <aubio/aubio.h>
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/sung_vowel.hpp"

namespace {

using namespace lirko;

void Aubio_yinfft(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int hop = bench::Hop_samples(rate);
  const auto samples = bench::Sung_vowel(rate, static_cast<double>(state.range(1)), 5.0);
  aubio_pitch_t* pitch = new_aubio_pitch("yinfft", static_cast<uint_t>(bench::Window_samples(rate)),
                                         static_cast<uint_t>(hop), static_cast<uint_t>(rate));
  fvec_t* in = new_fvec(static_cast<uint_t>(hop));
  fvec_t* out = new_fvec(1);
  std::size_t start = 0;
  for (auto _ : state) {
    std::transform(samples.begin() + static_cast<std::ptrdiff_t>(start),
                   samples.begin() + static_cast<std::ptrdiff_t>(start + hop), in->data,
                   [](std::int16_t s) { return static_cast<smpl_t>(s) / 32768.0f; });
    aubio_pitch_do(pitch, in, out);
    benchmark::DoNotOptimize(out->data[0]);
    start = start + 2 * hop <= samples.size() ? start + hop : 0;
  }
  state.counters["per_s_of_sound"] =
      benchmark::Counter(static_cast<double>(hop) / rate * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  del_fvec(out);
  del_fvec(in);
  del_aubio_pitch(pitch);
}

BENCHMARK(Aubio_yinfft)
    ->ArgNames({"rate", "hz"})
    ->ArgsProduct({{11025, 22050, 44100}, {98, 440}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
