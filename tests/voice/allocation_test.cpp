// The analysis runs inside the capture handler for every buffer: it must not
// allocate. Counts the allocations of this thread while a buffer is analysed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "tests/common/allocations.hpp"
#include "tests/voice/capture_fixture.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/capture.hpp"

namespace lirko {
namespace {

using namespace pitch_analysis;

TEST(Analysis, A_buffer_is_analysed_without_allocating) {
  for (const Method method : {Method::classic, Method::precise})
    for (int rate : {11025, 22050, 44100}) {
      // Each buffer handed to the analyser is half an analysis block long, as Block_length gives
      // it for this rate and method.
      const int block_length = pitch_analysis::Block_length(rate, method);
      const std::size_t n = block_length / 2;
      // A sung note, a second harmonic that takes over (rank 2), then silence.
      std::vector<std::int16_t> samples(rate * 2);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // From 0.7 s the second harmonic (392 Hz) is twelve times its earlier level, large enough
        // that it dominates the fundamental.
        const double second = t < 0.7 ? 0.5 : 6.0;
        const double v = std::sin(2 * std::numbers::pi * 196.0 * t) +
                         second * std::sin(4 * std::numbers::pi * 196.0 * t);
        // The buffer holds two seconds: sound for the first 1.5 s, then zeros.
        samples[i] = t < 1.5 ? static_cast<std::int16_t>(std::lround(v * 3000)) : 0;
      }
      voice_history::Initialise();
      Analyser analyser(rate, block_length, method);
      long total = 0;
      // Any tail shorter than n samples is left out.
      for (std::size_t start = 0; start + n <= samples.size(); start += n) {
        const std::span<const std::int16_t> buffer(samples.data() + start, n);
        // Counting brackets only the clock advance and the analysis, so building the samples and
        // the analyser above is not counted.
        testing::Start_counting_allocations();
        analyser.Advance_clock(static_cast<std::int32_t>(n));
        analyser.Analyse(buffer, Level(buffer));
        total += testing::Stop_counting_allocations().calls;
      }
      EXPECT_EQ(total, 0) << rate << (method == Method::classic ? " classic" : " precise");
    }
}

class Capture_allocation_test : public testing::Capture_test {};

TEST_F(Capture_allocation_test, The_capture_handler_allocates_nothing_while_it_records) {
  for (const Method method : {Method::classic, Method::precise}) {
    Use_microphone(44100, testing::Sine(44100, 196.0, 44100));
    ASSERT_TRUE(Start_recording(Path("voice"), 44100));
    // Cleared after recording starts, so levels holds only what these twenty buffers produce.
    levels.clear();
    Start(44100, method);
    long total = 0;
    for (int b = 0; b < 20; ++b) {
      const platform::MSG msg = Take_buffer_message();
      testing::Start_counting_allocations();
      // The handler is called directly with the fields of the queued buffer message.
      capture::On_capture_buffer(msg.hwnd, msg.message, msg.wParam, msg.lParam);
      total += testing::Stop_counting_allocations().calls;
    }
    EXPECT_EQ(total, 0) << (method == Method::classic ? "classic" : "precise");
    EXPECT_EQ(levels.size(), 19u);
    // Capture stops and the recording closes before the next method starts a recording at the same
    // path.
    capture::Stop_capture();
    Close_recording();
  }
}

}  // namespace
}  // namespace lirko
