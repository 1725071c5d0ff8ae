#include "voice/running_clock.hpp"

#include <gtest/gtest.h>

#include "platform/audio/sim_clock.hpp"

namespace lirko {
namespace {

namespace sim_clock = platform::sim_clock;

class Running_clock_test : public ::testing::Test {
 protected:
  void SetUp() override { sim_clock::Start(); }
  void TearDown() override { sim_clock::Stop(); }
};

TEST_F(Running_clock_test, Runs_on_from_each_buffer_up_to_the_next_and_never_back) {
  running_clock::Restart(500);
  EXPECT_EQ(running_clock::Now(), 500);
  sim_clock::Advance(30);
  EXPECT_EQ(running_clock::Now(), 500);  // no buffer yet: the clock waits for one
  running_clock::Buffer_arrived(1000, 1046);
  struct Step {
    int advance_ms;
    std::int32_t expected;
  };
  for (const Step step : {Step{0, 1000}, {10, 1010}, {36, 1046}, {20, 1046}}) {
    sim_clock::Advance(step.advance_ms);
    EXPECT_EQ(running_clock::Now(), step.expected) << "after " << step.advance_ms << " ms more";
  }
  running_clock::Buffer_arrived(1046, 1093);  // late: the clock had waited at 1046
  EXPECT_EQ(running_clock::Now(), 1046);
  sim_clock::Advance(5);
  EXPECT_EQ(running_clock::Now(), 1051);
  running_clock::Buffer_arrived(1048, 1094);  // a short buffer: it does not go back
  EXPECT_EQ(running_clock::Now(), 1051);
  sim_clock::Advance(10);
  EXPECT_EQ(running_clock::Now(), 1058);
  running_clock::Restart(139);  // a new start of the analysis
  EXPECT_EQ(running_clock::Now(), 139);
}

// Without capture no buffer comes: the clock runs on the device time alone, for
// hours (longer than the 24-bit arrival times reach), until the next start.
TEST_F(Running_clock_test, Runs_free_without_capture_until_a_restart) {
  running_clock::Restart(500);
  sim_clock::Advance(40);
  running_clock::Run_free();
  EXPECT_EQ(running_clock::Now(), 500);
  sim_clock::Advance(300);
  EXPECT_EQ(running_clock::Now(), 800);
  sim_clock::Advance(5 * 3600 * 1000);
  EXPECT_EQ(running_clock::Now(), 800 + 5 * 3600 * 1000);
  running_clock::Restart(139);
  sim_clock::Advance(300);
  EXPECT_EQ(running_clock::Now(), 139);
}

}  // namespace
}  // namespace lirko
