// Analysis time of one capture buffer (B / 2 samples, about 12 or 46 ms of sound) at
// each sampling rate, for a voiced signal. "per_s_of_sound" is that time as a
// fraction of the buffer's duration, shown as analysis time per second of sound
// ("2.3ms" = 0.23 %); the capture has about half a second of buffers of slack. Where aubio is
// installed, Aubio_yinfft (anchor_bench.cpp) runs in the same program as the
// anchor; run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true to compare medians side by side.
// Measured so (Debian's aubio 0.4.9 on FFTW): per second of sound the classic
// analysis (method 1) takes 0.43 to 0.90 times aubio's time, 98 Hz at 44100 Hz
// the dearest (1.12 ms against 1.24 ms); it took 2.3 times before the difference
// sums went side by side and the FFT took real input. The precise analysis
// (method 0) takes 0.85 times aubio's time at 44100 Hz (1.2 ms against 1.4 ms)
// and 0.9 times at 22050 Hz, both taken down to half their rate; at 11025 Hz,
// where aubio's whole window is one FFT of 512, 1.6 times (0.45 ms against 0.28 ms).
// Capture_buffer is the same work as the capture handler does it for one
// buffer at 44100 Hz: from the driver's message to the buffer handed back and
// analysed, the virtual microphone filling the buffers on simulated time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/sung_vowel.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/audio/wave_in.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/wave_recorder.hpp"
#include "voice/capture.hpp"

namespace {

using namespace lirko;

// The time of one buffer of `n` samples as a fraction of its sound.
void Count_per_second_of_sound(benchmark::State& state, std::size_t n, int rate) {
  const double buffer_seconds = static_cast<double>(n) / rate;
  state.counters["per_s_of_sound"] =
      benchmark::Counter(buffer_seconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Analyse_buffer(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const double frequency = static_cast<double>(state.range(1));
  const auto method = static_cast<pitch_analysis::Method>(state.range(2));
  const int block_length = pitch_analysis::Block_length(rate, method);
  const std::size_t n = block_length / 2;
  const auto samples = bench::Sung_vowel(rate, frequency, 5.0);
  voice_history::Initialise();
  pitch_analysis::Analyser analyser(rate, block_length, method);
  std::size_t start = 0;
  for (auto _ : state) {
    const std::span<const std::int16_t> buffer(samples.data() + start, n);
    analyser.Advance_clock(static_cast<std::int32_t>(n));
    analyser.Analyse(buffer, pitch_analysis::Level(buffer));
    start = start + 2 * n <= samples.size() ? start + n : 0;
  }
  Count_per_second_of_sound(state, n, rate);
}

// method 0 is the precise analysis, 1 the classic one.
BENCHMARK(Analyse_buffer)
    ->ArgNames({"rate", "hz", "method"})
    ->ArgsProduct({{11025, 22050, 44100}, {98, 440}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The virtual microphone's file: `samples` at `rate`, 16-bit mono.
void Write_microphone_file(const std::string& path, int rate, const std::vector<std::int16_t>& samples) {
  using namespace lirko::platform;
  const HANDLE file =
      CreateFileA(path.c_str(), FILE_GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  const auto bytes = static_cast<DWORD>(samples.size() * 2);
  wave_recorder::Write_wave_header(file, static_cast<std::int32_t>(bytes), rate);
  DWORD written = 0;
  WriteFile(file, samples.data(), bytes, &written);
  CloseHandle(file);
}

// Simulated time runs until the driver posts the next filled buffer.
lirko::platform::MSG Next_buffer() {
  using namespace lirko::platform;
  MSG msg{};
  while (!PeekMessageA(&msg, capture::Capture_window(), MM_WIM_DATA, MM_WIM_DATA, PM_REMOVE))
    sim_clock::Advance(1);
  return msg;
}

void Capture_buffer(benchmark::State& state) {
  using namespace lirko::platform;
  constexpr int rate = 44100;
  // A name of its own: two runs side by side must not share the file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lirko_bench_mic_" + std::to_string(std::random_device{}()) + ".wav"))
                               .string();
  Write_microphone_file(path, rate, bench::Sung_vowel(rate, 220.0, 5.0));
  ::setenv("LIRKO_VIRTUAL_MIC", path.c_str(), 1);
  waveInGetNumDevs();
  headless::Install();
  WNDCLASSA main_class{};
  main_class.lpfnWndProc = DefWindowProcA;
  main_class.lpszClassName = "LirkoBenchMain";
  RegisterClassA(&main_class);
  const HWND main_window =
      CreateWindowExA(0, "LirkoBenchMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  capture::Register_capture_window_class(nullptr);
  capture::Create_capture_window(nullptr, main_window);
  sim_clock::Start();
  voice_history::Initialise();
  pitch_analysis::Analyser analyser(rate, 4096, pitch_analysis::Method::classic);
  capture::Start_capture(analyser, 0, rate, 4096);
  for (auto _ : state) {
    state.PauseTiming();
    const MSG msg = Next_buffer();
    state.ResumeTiming();
    capture::On_capture_buffer(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  Count_per_second_of_sound(state, 2048, rate);
  capture::Stop_capture();
  sim_clock::Stop();
  DestroyWindow(main_window);
  UnregisterClassA("LirkoData", nullptr);
  UnregisterClassA("LirkoBenchMain", nullptr);
  ::unsetenv("LIRKO_VIRTUAL_MIC");
  std::filesystem::remove(path);
}

BENCHMARK(Capture_buffer)->Unit(benchmark::kMicrosecond);

}  // namespace
