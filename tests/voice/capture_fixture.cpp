/*
 * Prepares each capture test with the headless host, a main window whose procedure counts
 * microphone-lost notices, and the capture data window as its child. It then resets the shared
 * counters, the voice history and the simulated clock. Start builds a fresh analyser whose level
 * and hop callbacks feed the static `levels` and `hops`, then starts capture with the first buffer
 * skipped. Run advances simulated time in steps of at most 10 ms and pumps the queue after each,
 * so posted buffer messages are handled as the message loop would. TearDown stops capture before
 * destroying the window and unregistering classes, then restores switches and log.
 */
#include "tests/voice/capture_fixture.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/window_messages.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/capture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

constexpr const char* main_class = "LirkoCaptureTestMain";

// Incremented by Main_window_proc and reset in SetUp, so each test sees only its own notices.
int lost_notices = 0;

LRESULT Main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Only the microphone-lost message is counted; every message, that one included, still goes on
  // to the default procedure.
  if (message == WM_MICROPHONE_LOST) ++lost_notices;
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

std::vector<std::int16_t> Capture_test::levels;
int Capture_test::hops = 0;
std::optional<pitch_analysis::Analyser> Capture_test::analyser;

void Capture_test::SetUp() {
  Audio_test::SetUp();
  headless::Install();
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = Main_window_proc;
  window_class.lpszClassName = main_class;
  // ASSERT returns from SetUp on failure, so the main window and capture window are then never
  // created.
  ASSERT_NE(RegisterClassA(&window_class), 0);
  main_window_ = CreateWindowExA(0, main_class, "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  capture::Register_capture_window_class(nullptr);
  capture::Create_capture_window(nullptr, main_window_);
  levels.clear();
  levels.reserve(1000);  // the capture handler's own allocations are counted
  hops = 0;
  lost_notices = 0;
  voice_history::Initialise();
  sim_clock::Start();
  // Discards boxes recorded during setup, so a test's checks see only boxes from its own actions.
  Take_recorded_boxes();
}

void Capture_test::TearDown() {
  // Capture is stopped and analysis unpaused before the window goes, so no capture outlives the
  // data window and the paused state does not carry into the next test.
  capture::Stop_capture();
  capture::Set_analysis_paused(false);
  pitch_analysis::Close_recording();
  analyser.reset();
  DestroyWindow(main_window_);
  // Handles messages posted by the destruction before the window classes are unregistered.
  Pump();
  UnregisterClassA("LirkoData", nullptr);
  UnregisterClassA(main_class, nullptr);
  Take_recorded_boxes();
  debug_switches::Read_switches_from("");
  log::Reset_for_tests();
  Audio_test::TearDown();
}

void Capture_test::Use_microphone(int rate, const std::vector<std::int16_t>& samples) {
  Set_env("LIRKO_VIRTUAL_MIC", Write_wave("mic.wav", rate, samples).c_str());
  ASSERT_GE(waveInGetNumDevs(), 1u);
}

std::int32_t Capture_test::Block_length(int rate, pitch_analysis::Method method) {
  return pitch_analysis::Block_length(rate, method);
}

void Capture_test::Start(int rate, pitch_analysis::Method method) {
  pitch_analysis::Connections connections;
  // The lambdas capture nothing; they reach the static members directly.
  connections.draw_level = [](std::int16_t level) { levels.push_back(level); };
  connections.hop = [](const pitch_analysis::Hop&) { ++hops; };
  analyser.emplace(rate, Block_length(rate, method), method, connections);
  // Set before Start_capture, so the first buffer returned moves the clock but is not analysed:
  // one buffer later `levels` is still empty.
  capture::Set_skip_next_buffer();
  capture::Start_capture(*analyser, 0, rate, Block_length(rate, method));
}

void Capture_test::Run(int ms) {
  for (int step = 0; step < ms; step += 10) {
    // Example: Run(25) advances 10, 10 and then 5 ms, pumping after each step.
    sim_clock::Advance(std::min(10, ms - step));
    Pump();
  }
}

void Capture_test::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is removed from the queue but not dispatched, so a test that looks for it must peek
    // before pumping.
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
}

MSG Capture_test::Take_buffer_message() {
  MSG msg{};
  // Advances the clock 1 ms at a time, for at most 1000 ms, until a buffer message for the capture
  // window is queued; it is removed but not dispatched.
  for (int ms = 0; ms < 1000; ++ms) {
    if (PeekMessageA(&msg, capture::Capture_window(), MM_WIM_DATA, MM_WIM_DATA, PM_REMOVE)) return msg;
    sim_clock::Advance(1);
  }
  // On timeout the test is marked failed but goes on, with a zeroed message.
  ADD_FAILURE() << "no buffer came back";
  return msg;
}

int Capture_test::Microphone_lost_notices() { return lost_notices; }

std::int32_t Capture_test::Clock_after(int rate, std::int64_t samples) {
  // Dereferences `analyser`, so Start must have been called first.
  const auto p = analyser->Parameters();
  // The classic clock counts from N + B, the precise one from 0.
  const std::int64_t start = analyser->Method() == pitch_analysis::Method::classic ? p.fft_size + p.block_length
                                                                                   : 0;
  // Example: with start 0 and 1024 samples at 22050 Hz, 1024000 / 22050 = 46.44, which rounds to
  // 46 ms.
  return static_cast<std::int32_t>(std::lround(static_cast<double>(start + samples) * 1000.0 / rate));
}

}  // namespace lirko::testing
