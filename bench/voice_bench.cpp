// Analysis time of one capture buffer (B / 2 samples, about 46 ms of sound) at
// each sampling rate, for a voiced signal. "per_s_of_sound" is that time as a
// fraction of the buffer's duration, shown as analysis time per second of sound
// ("2.3ms" = 0.23 %); the capture has 11 buffers of slack.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "voice/data_pkg.hpp"
#include "voice/process_pkg.hpp"

namespace {

using namespace lirko;

// A sung vowel, more or less: a fundamental with falling harmonics and a slow vibrato.
std::vector<std::int16_t> Voice(int rate, double frequency, double seconds) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * seconds));
  const double amplitudes[] = {1.0, 0.7, 0.5, 0.3, 0.2, 0.1};
  double phase = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += 2 * std::numbers::pi * frequency * (1.0 + 0.01 * std::sin(2 * std::numbers::pi * 5 * t)) / rate;
    double v = 0.0;
    for (int h = 0; h < 6; ++h) v += amplitudes[h] * std::sin((h + 1) * phase);
    samples[i] = static_cast<std::int16_t>(std::lround(v * 9000.0));
  }
  return samples;
}

void Analyse_buffer(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const double frequency = static_cast<double>(state.range(1));
  const int block_length = rate == 44100 ? 4096 : rate == 22050 ? 2048 : 1024;
  const std::size_t n = block_length / 2;
  const auto samples = Voice(rate, frequency, 5.0);
  data_pkg::Init();
  process_pkg::Init_analysis(rate, block_length);
  std::size_t start = 0;
  for (auto _ : state) {
    const std::span<const std::int16_t> buffer(samples.data() + start, n);
    process_pkg::Advance_clock(static_cast<std::int32_t>(n));
    process_pkg::Add_samples(buffer);
    process_pkg::Analyse_block(process_pkg::Level(buffer));
    start = start + 2 * n <= samples.size() ? start + n : 0;
  }
  const double buffer_seconds = static_cast<double>(n) / rate;
  state.counters["per_s_of_sound"] = benchmark::Counter(
      buffer_seconds * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Analyse_buffer)
    ->ArgNames({"rate", "hz"})
    ->ArgsProduct({{11025, 22050, 44100}, {98, 440}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
