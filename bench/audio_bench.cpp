// The 10 ms timer's lateness against its own schedule, and how soon the built-in synthesizer sounds
// after a short message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio/backends/synth.hpp"
#include "platform/audio/internal/realtime.hpp"
#include "platform/audio/timer.hpp"

namespace {

using namespace lirko::platform;
using Clock = std::chrono::steady_clock;

constexpr auto period = std::chrono::milliseconds(10);
constexpr int ticks_in_10_s = 1000;
// As the timer: a tick more than this many periods behind makes it start again.
constexpr int max_backlog = 10;

std::vector<Clock::time_point> tick_times(ticks_in_10_s);
std::atomic<int> ticks{0};

void On_tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  const int k = ticks.load();
  if (k >= ticks_in_10_s) return;
  tick_times[static_cast<std::size_t>(k)] = Clock::now();
  ticks = k + 1;
}

int Refuse(int, int) { return -1; }

// The timer's schedule from tick `begin` on: until the tick late enough to
// re-base it (included), or the last tick.
struct Schedule {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past its last tick
  Clock::time_point start;

  std::chrono::milliseconds Offset(std::size_t k) const { return period * static_cast<int>(k - begin); }
  Clock::time_point Due(std::size_t k) const { return start + Offset(k); }
};

// The timer's own start is not visible from here: the schedule starts at the
// latest time that no tick precedes, so lateness counts from the timer's most
// punctual tick.
Schedule Schedule_from(const std::vector<Clock::time_point>& times, std::size_t begin) {
  Schedule schedule{begin, begin + 1, times[begin]};
  while (schedule.end < times.size()) {
    const std::size_t k = schedule.end++;
    if (times[k] - schedule.Due(k) > period * (max_backlog + 1)) break;
    schedule.start = std::min(schedule.start, times[k] - schedule.Offset(k));
  }
  return schedule;
}

// Each tick's lateness against the schedule it was on; the tick that re-based
// the timer is the first of the next schedule.
std::vector<double> Lateness_us(const std::vector<Clock::time_point>& times) {
  std::vector<double> late;
  for (std::size_t begin = 0; late.size() < times.size();) {
    const Schedule schedule = Schedule_from(times, begin);
    for (std::size_t k = late.size(); k < schedule.end; ++k)
      late.push_back(std::chrono::duration<double, std::micro>(times[k] - schedule.Due(k)).count());
    begin = schedule.end - 1;
  }
  return late;
}

// Keeps one core busy until destroyed.
class Spinner {
 public:
  Spinner()
      : thread_([this] {
          while (!stop_.load(std::memory_order_relaxed)) {
          }
        }) {}
  ~Spinner() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Lateness of each callback over 10 s, with the other core idle or busy, and
// the timer thread real-time where allowed or refused it.
void BM_Timer_lateness(benchmark::State& state) {
  realtime::Set_request(state.range(1) != 0 ? nullptr : Refuse);
  for (auto _ : state) {
    std::optional<Spinner> spinner;
    if (state.range(0) != 0) spinner.emplace();
    ticks = 0;
    const UINT timer =
        timeSetEvent(static_cast<UINT>(period.count()), 1, On_tick, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    while (ticks < ticks_in_10_s) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timeKillEvent(timer);
  }
  realtime::Set_request(nullptr);
  std::vector<double> sorted = Lateness_us(tick_times);
  std::sort(sorted.begin(), sorted.end());
  state.counters["median_us"] = sorted[sorted.size() / 2];
  state.counters["p99_us"] = sorted[sorted.size() * 99 / 100];
  state.counters["max_us"] = sorted.back();
}
BENCHMARK(BM_Timer_lateness)
    ->ArgNames({"busy", "realtime"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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
  state.counters["frames_to_sound"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Note_on_to_first_sample)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
