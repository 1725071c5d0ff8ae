// Cost of drawing in the running program, on the headless host with its main
// window maximised to 1920 x 1080: a full redraw of the note view with the
// history filled for the whole view (sung curve, sung notes, bars), as each
// analysed block asks for, and a repaint of the whole window (its background
// and every control), as uncovering or resizing the window asks for. Both run
// on the main thread, which also takes the captured sound: the aim is 3 ms
// for the note view and 5 ms for the whole window.
//
// Medians of 5 interleaved rounds (each the median of 9 runs), same machine
// (2 cores shared with other work), processor time / wall time:
//   note view     1.14 / 1.85 ms when each call copied its clip list, every
//                 pixel of a line walked it and fills went pixel by pixel;
//                 0.50 / 0.92 ms now (clipped once, fills copy their first row)
//   whole window  1.22 / 1.78 ms before, 1.19 / 1.81 ms now: most of it is
//                 copying the 1920 x 1080 background and the skin's blending.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "app/main_window.hpp"
#include "display/note_view.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "support/error_report.hpp"
#include "bench/headless_program.hpp"
#include "voice/voice_history.hpp"

namespace {

using namespace lirko;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// More history than the widest view shows at the default time scale.
constexpr std::int32_t kHistoryMs = 40000;
constexpr std::int32_t kHopMs = 15;

// A voice that holds a note for half a second with some vibrato, then the
// next one, with a short silence every two seconds.
void Sing_history() {
  voice_history::Initialise();
  for (std::int32_t t = 0; t <= kHistoryMs; t += kHopMs) {
    const bool silent = t % 2000 > 1850;
    const std::int32_t note = 60 + (t / 500) % 8;
    const auto cents = static_cast<std::int16_t>(note * 100 + 30.0 * std::sin(t / 40.0));
    voice_history::Add_pitch(t, silent ? 0 : cents, silent ? 0 : 900);
  }
  for (std::int32_t t = 0; t < kHistoryMs; t += 500)
    voice_history::Add_played_note(t, t + 450, static_cast<std::int16_t>((60 + (t / 500) % 8) * 100));
  for (std::int32_t t = 0, n = 1; t < kHistoryMs; t += 2000, ++n)
    voice_history::Add_bar(t, t + 2000, t, static_cast<std::int16_t>(n));
}

// The program started once for every benchmark, in a window of the measured
// size, with a full history.
class Program : public bench::Headless_program {
 public:
  Program() : Headless_program("lirko-drawing-bench-") {
    platform::headless::Resize(error_report::Main_window(), kWidth, kHeight, false);
    platform::headless::Pump();
    Sing_history();
  }
};

Program& The_program() {
  static Program program;
  return program;
}

void Note_view_full_redraw(benchmark::State& state) {
  The_program();
  for (auto _ : state) main_window::Note_view().Draw_score(kHistoryMs);
}
BENCHMARK(Note_view_full_redraw)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void Whole_window_repaint(benchmark::State& state) {
  The_program();
  const platform::HWND main = error_report::Main_window();
  for (auto _ : state) {
    platform::InvalidateRect(main, nullptr, platform::TRUE);
    platform::headless::Pump();
  }
}
BENCHMARK(Whole_window_repaint)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
