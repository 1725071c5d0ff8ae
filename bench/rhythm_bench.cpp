// How late the player sends the melody's notes: the song position at which each
// note-on goes out minus the note's own time, over the demo song played by
// `lirko-tool play`'s session on simulated time. The anchor is the analysis
// clock, which moves only when a capture buffer arrives (46 ms); the program's
// player reads the running clock, which moves on between buffers.
//
// Measured here (the demo song's 28 melody notes): analysis clock p50 22 ms,
// p99 43 ms, max 45 ms; running clock p50 0 ms, p99 9 ms, max 9 ms (ticks are
// 10 ms apart).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "song/song.hpp"
#include "song/player.hpp"
#include "tools/tool_play.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/running_clock.hpp"

namespace {

using namespace lirko;

const std::string demo = std::string(LIRKO_SOURCE_DIR) + "/resources/demo/demo_song.kar";

struct Melody {
  std::vector<std::int32_t> starts;
  int channel = 0;
};

Melody Melody_of_demo() {
  song::Load_context context;
  context.ask_midi_file = [] { return demo; };
  Melody melody;
  song::Loaded_song loaded;
  player::Use_song(loaded);
  if (!loaded.Load(context)) return melody;
  for (auto* note = loaded.First_melody_note(); note != nullptr; note = note->next)
    melody.starts.push_back(note->start);
  melody.channel = player::Melody_Channel();
  return melody;
}

// Lateness of each melody note-on, ms, sorted.
std::vector<int> Lateness(const std::string& report, const Melody& melody) {
  static const std::regex note_on(R"("position": (-?\d+), "bytes": \[(\d+), \d+, (\d+)\])");
  std::vector<int> late;
  std::size_t next = 0;
  for (std::sregex_iterator m(report.begin(), report.end(), note_on), end; m != end; ++m) {
    if (std::stoi((*m)[2]) != 0x90 + melody.channel || std::stoi((*m)[3]) == 0) continue;
    if (next < melody.starts.size()) late.push_back(std::stoi((*m)[1]) - melody.starts[next++]);
  }
  std::sort(late.begin(), late.end());
  return late;
}

void Note_lateness(benchmark::State& state, tools::Player_clock clock) {
  const Melody melody = Melody_of_demo();
  std::vector<int> late;
  for (auto _ : state) {
    std::string report;
    const std::string_view words[] = {demo};
    if (tools::Play_report(words, report, clock) != 0) return state.SkipWithError("play failed");
    late = Lateness(report, melody);
  }
  if (late.empty()) return state.SkipWithError("no melody note was sent");
  auto at = [&](double q) { return late[static_cast<std::size_t>(q * (late.size() - 1))]; };
  state.counters["notes"] = static_cast<double>(late.size());
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = late.back();
}

BENCHMARK_CAPTURE(Note_lateness, analysis_clock, pitch_analysis::Get_clock)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Note_lateness, running_clock, running_clock::Now)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
