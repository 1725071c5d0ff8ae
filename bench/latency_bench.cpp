// How late the sung curve reaches the screen, on the program's real path: the
// demo voice as the virtual microphone on simulated time, the capture handler,
// the analyser and the main window's drawing policy, for 20 s of singing. For
// every voiced hop: the time of the first note-view draw that shows it minus
// the time of the sound it shows, both on the analysis clock's time base. The
// precise method stamps a hop with the middle of the sound it measured; the
// classic one stamps it 90 ms late (its running median), so its sound is 90 ms
// before its stamp. Counters in ms: median and p95 (goals for precise: 50 and
// 80 ms), draws per second.
//
// Measured so (same simulated run every time, so the figures do not vary):
//   precise  median 33 ms, p95 38 ms, 66 draws/s (a capture buffer that brought hops)
//   classic  median 183 ms, p95 235 ms, 10 draws/s (the 100 ms redraw)
// With drawing_bench's full redraw (0.66 ms CPU at 1920 x 1080 here) the note
// view keeps the main thread busy 4.4 % of the time with the precise analysis,
// 0.7 % with the classic one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_state.hpp"
#include "app/main_window.hpp"
#include "display/note_view.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "bench/headless_program.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/voice_history.hpp"

namespace {

using namespace lirko;

constexpr int kSingingMs = 20000;
constexpr std::int32_t kMedianDelayMs = 6 * 15;

struct Lateness {
  std::vector<double> ms;  // one a voiced hop
  int draws = 0;
};

// The program is started once; each measurement restarts the analysis with its
// method, as the options dialog does.
void Restart_with(pitch_analysis::Method method) {
  static bench::Headless_program program("lirko-latency-bench-");
  app_state::App().analysis_method = method;
  main_window::Stop_application();
  main_window::Start_application();
}

// The program sings into its microphone for kSingingMs of simulated time,
// 1 ms a step; after every step a new draw of the note view is looked for.
Lateness Measure(pitch_analysis::Method method) {
  Restart_with(method);
  const std::int32_t sound_shift = method == pitch_analysis::Method::classic ? kMedianDelayMs : 0;
  Lateness lateness;
  // Simulated time minus the analysis clock, once a buffer came (the classic
  // clock is ahead: it counts from N + B).
  std::optional<std::int64_t> clock_behind;
  std::int32_t last_clock = pitch_analysis::Get_clock();
  std::int32_t last_drawn = main_window::Note_view().View().last_drawn_time;
  std::int32_t counted_up_to = -1;  // the newest hop time already counted
  for (int now = 1; now <= kSingingMs; ++now) {
    platform::sim_clock::Advance(1);
    platform::headless::Pump();
    const std::int32_t clock = pitch_analysis::Get_clock();
    if (!clock_behind && clock != last_clock) clock_behind = now - clock;
    last_clock = clock;
    const std::int32_t drawn = main_window::Note_view().View().last_drawn_time;
    if (drawn == last_drawn || !clock_behind) continue;
    last_drawn = drawn;
    ++lateness.draws;
    const std::int64_t draw_time = now - *clock_behind;
    voice_history::For_each(
        voice_history::Pitch_range(counted_up_to + 1, drawn), [&](const voice_history::Pitch_sample& hop) {
          // The range may reach one sample past either end.
          if (hop.time <= counted_up_to || hop.time > drawn) return;
          counted_up_to = std::max(counted_up_to, hop.time);
          if (hop.pitch > 0) lateness.ms.push_back(static_cast<double>(draw_time - (hop.time - sound_shift)));
        });
  }
  return lateness;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  const auto k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// method 0 is the precise analysis, 1 the classic one.
void Curve_on_screen_lateness(benchmark::State& state) {
  Lateness lateness;
  for (auto _ : state) lateness = Measure(static_cast<pitch_analysis::Method>(state.range(0)));
  state.counters["median_ms"] = Quantile(lateness.ms, 0.5);
  state.counters["p95_ms"] = Quantile(lateness.ms, 0.95);
  state.counters["draws_per_s"] = lateness.draws * 1000.0 / kSingingMs;
  state.counters["voiced_hops"] = static_cast<double>(lateness.ms.size());
}
BENCHMARK(Curve_on_screen_lateness)
    ->ArgName("method")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
