// Start-up: the wall time of `lirko-tool song` on a 50 KB karaoke file, from
// spawning the process to its end (most of it is what every process does
// before its main procedure: loading libraries, static initialisation), beside
// two anchors spawned the same way: /bin/true, and `lirko-tool --help` (the
// tool's start and end without the song).
//
// "child_cpu_ms" is the process's own processor time (user and system), which
// a loaded machine disturbs less than the wall time.
//
// Medians of interleaved runs, same machine (2 cores shared with other work):
// the built-in skin painted at its first use instead of at static
// initialisation, and faster: wall 118 ms -> 81 ms, processor 57 -> 39 ms
// (/bin/true 8 and 3 ms; a busy hour). FluidSynth opened only when a
// synthesizer is wanted (14 libraries loaded instead of 71): wall 22 -> 8 ms,
// processor 21 -> 7.6 ms, against /bin/true 1.6 ms and --help 5.2 ms (a quiet
// hour). The tool's own start is above the 5 ms aimed at for the whole run: an
// empty C++ program linked to the same libraries (libstdc++, ALSA, FreeType,
// fontconfig) takes 5.3 ms here by `perf stat`, most of it the kernel mapping
// and the dynamic loader relocating them.
//
// Then the program from spawning it to its first painted window (built-in skin,
// Qt offscreen): median 142 ms in a busy hour, 105 ms in a quiet one, within
// the 150 ms aimed at; and the main thread's busy share while playing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/song/midi_writer.hpp"

extern char** environ;

namespace {

using lirko::testing::Track_writer;

// A melody with a syllable a note, and a chord track, about 50 KB in all.
std::string Song_of_50_kb() {
  constexpr int notes = 1560;
  Track_writer melody, chords;
  melody.Name("Melody");
  for (int i = 0; i < notes; ++i) {
    melody.Lyric(i == 0 ? 0 : 20, "la").Note_on(0, 0, 60 + i % 12).Note_off(220, 0, 60 + i % 12);
    const int root = 48 + i % 12;
    chords.Note_on(i == 0 ? 0 : 60, 1, root)
        .Note_on(0, 1, root + 7)
        .Note_off(180, 1, root)
        .Note_off(0, 1, root + 7);
  }
  return lirko::testing::Midi_file({melody.End(), chords.End()});
}

std::string Written_song() {
  const auto path = std::filesystem::temp_directory_path() / "lirko_startup_bench.mid";
  std::ofstream(path, std::ios::binary) << Song_of_50_kb();
  return path.string();
}

// Runs `program` with `words`, in the temporary folder, its output thrown away,
// and waits for its end, adding its processor time to `cpu_ms`; false when it fails.
bool Run(std::string program, std::vector<std::string> words, double& cpu_ms) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const auto folder = std::filesystem::temp_directory_path();
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {program.data()};
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (failed != 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  for (const timeval& t : {usage.ru_utime, usage.ru_stime}) cpu_ms += t.tv_sec * 1e3 + t.tv_usec / 1e3;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Run_tool(std::vector<std::string> words, double& cpu_ms) {
  return Run(LIRKO_TOOL, std::move(words), cpu_ms);
}

// `program` and its words, spawned again and again.
void Spawn(benchmark::State& state, const std::string& program, std::vector<std::string> words) {
  double cpu_ms = 0;
  for (auto _ : state) {
    if (!Run(program, words, cpu_ms)) {
      state.SkipWithError("the process failed");
      break;
    }
  }
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}

void Tool_song_on_50_kb_file(benchmark::State& state) {
  const std::string song = Written_song();
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(song));
  Spawn(state, LIRKO_TOOL, {"song", song});
  std::filesystem::remove(song);
}
void Anchor_bin_true(benchmark::State& state) { Spawn(state, "/bin/true", {}); }
void Anchor_tool_help(benchmark::State& state) { Spawn(state, LIRKO_TOOL, {"--help"}); }
void Spawned(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(15)->ReportAggregatesOnly(true);
}
BENCHMARK(Anchor_bin_true)->Apply(Spawned);
BENCHMARK(Anchor_tool_help)->Apply(Spawned);
BENCHMARK(Tool_song_on_50_kb_file)->Apply(Spawned);

// The program from spawning it to its first painted window: `lirko --here` in a
// folder of its own with the "init" traces on, on Qt's offscreen platform, with
// the built-in skin and an empty settings store; the window is shown and
// painted when the log says "Init_UI: OK" (the parameters dialog comes next,
// and the program is stopped there).
bool Time_to_first_window(double& ms) {
  const auto folder = std::filesystem::temp_directory_path() / "lirko_first_window_bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "config");
  std::ofstream(folder / "debug.txt") << "init\n";
  std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen",
                                        "XDG_CONFIG_HOME=" + (folder / "config").string()};
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string variable = *v;
    if (!variable.starts_with("QT_QPA_PLATFORM=") && !variable.starts_with("XDG_CONFIG_HOME="))
      variables.push_back(variable);
  }
  std::vector<char*> env;
  for (auto& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = LIRKO_PROGRAM, here = "--here";
  char* argv[] = {program.data(), here.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::ostringstream log;
    log << std::ifstream(folder / "log.txt").rdbuf();
    shown = log.str().find("Init_UI: OK") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove_all(folder);
  return shown;
}

void Program_to_first_painted_window(benchmark::State& state) {
  double ms = 0;
  for (auto _ : state) {
    if (!Time_to_first_window(ms)) {
      state.SkipWithError("the program did not show its window");
      break;
    }
  }
  state.counters["first_window_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(Program_to_first_painted_window)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The main thread's busy share while the program plays and analyses at 44100 Hz:
// `lirko-tool take` runs the whole program on simulated time, so its processor
// time for the demo song, less that of a take stopped at song time 0, over the
// song's seconds is the share of one core the capture handler, the analysis,
// the 100 ms redraws (and here the tick too) take: about 0.5 % here.
bool Take_cpu_ms(const char* at, double& cpu_ms) {
  const std::string demo = std::string(LIRKO_SOURCE_DIR) + "/resources/demo/";
  return Run_tool(
      {"take", demo + "demo_song.kar", demo + "demo_voice.wav", "--at", at, "--png", "lirko_busy_bench.png"},
      cpu_ms);
}

void Main_thread_busy_share_while_playing(benchmark::State& state) {
  constexpr double played_ms = 20000;
  double playing = 0, starting = 0;
  for (auto _ : state) {
    if (!Take_cpu_ms("20000", playing) || !Take_cpu_ms("0", starting)) {
      state.SkipWithError("lirko-tool take failed");
      break;
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["busy_percent"] = (playing - starting) / iterations / played_ms * 100.0;
}
BENCHMARK(Main_thread_busy_share_while_playing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
