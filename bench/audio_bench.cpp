// The 10 ms timer's lateness, and how soon the built-in synthesizer sounds
// after a short message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio/backends/synth.hpp"
#include "platform/audio/timer.hpp"

namespace {

using namespace lirko::platform;
using Clock = std::chrono::steady_clock;

constexpr int period_ms = 10;
constexpr int ticks_in_10_s = 1000;

Clock::time_point started;
std::vector<double> lateness_us(ticks_in_10_s);
std::atomic<int> ticks{0};

void On_tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  const int k = ticks.load();
  if (k >= ticks_in_10_s) return;
  const auto deadline = started + std::chrono::milliseconds(period_ms * (k + 1));
  lateness_us[static_cast<std::size_t>(k)] =
      std::chrono::duration<double, std::micro>(Clock::now() - deadline).count();
  ticks = k + 1;
}

// Lateness of each callback against its absolute deadline, over 10 s.
void BM_Timer_lateness(benchmark::State& state) {
  for (auto _ : state) {
    ticks = 0;
    started = Clock::now();
    const UINT timer =
        timeSetEvent(period_ms, 1, On_tick, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    while (ticks < ticks_in_10_s) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timeKillEvent(timer);
  }
  std::vector<double> sorted = lateness_us;
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters["max_us"] = sorted.back();
}
BENCHMARK(BM_Timer_lateness)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From a note-on to the first rendered sample that is not silent, rendering
// in blocks of 64 frames as the audio output does.
void BM_Note_on_to_first_sample(benchmark::State& state) {
  const std::string soundfont = synth::Soundfont_path();
  if (soundfont.empty()) {
    state.SkipWithError("no General MIDI SoundFont installed");
    return;
  }
  synth::Synth synthesizer(soundfont, 44100);
  std::vector<float> block(64);
  double frames = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    synthesizer.Send(0x007F3C90);
    int rendered = 0;
    for (bool heard = false; !heard && rendered < 44100; rendered += 64) {
      synthesizer.Render(block.data(), 64);
      heard = std::any_of(block.begin(), block.end(), [](float x) { return x != 0.0f; });
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    frames += rendered;
    synthesizer.Reset();
    for (int i = 0; i < 20; ++i) synthesizer.Render(block.data(), 64);  // back to silence
  }
  state.counters["frames_to_sound"] =
      benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Note_on_to_first_sample)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
