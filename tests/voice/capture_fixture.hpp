// Capture on the virtual microphone, simulated time and the headless host: a
// main window with its audio-data window, the analysis connected to counters,
// and the queue pumped the way the message loop would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/wave_in.hpp"
#include "platform/ui/windows.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::testing {

class Capture_test : public Audio_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The virtual microphone (device 0) plays `samples`, recorded at `rate`, in a loop.
  void Use_microphone(int rate, const std::vector<std::int16_t>& samples);
  // What Start_application does for capture: a fresh analyser with the
  // fixture's connections, the first buffer skipped.
  static void Start(int rate, pitch_analysis::Method method = pitch_analysis::Method::classic);
  static std::int32_t Block_length(int rate, pitch_analysis::Method method = pitch_analysis::Method::classic);
  // `ms` of simulated time, the posted messages handled every 10 ms as the
  // message loop would.
  static void Run(int ms);
  static void Pump();
  // Takes the next posted buffer message off the queue without handling it.
  static platform::MSG Take_buffer_message();
  // The analysis clock after `samples` samples since the start at `rate`.
  static std::int32_t Clock_after(int rate, std::int64_t samples);

  // What the analysis showed since SetUp: one level per analysed buffer, and
  // the number of history entries.
  static std::vector<std::int16_t> levels;
  static int hops;
  // The notices of a microphone gone that reached the main window since SetUp.
  static int Microphone_lost_notices();
  // The analyser of the latest Start.
  static std::optional<pitch_analysis::Analyser> analyser;

  platform::HWND main_window_ = nullptr;
};

}  // namespace lirko::testing
