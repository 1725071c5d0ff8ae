#include "platform/audio/internal/realtime.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace lirko::platform {
namespace {

struct Limit_case {
  rlim_t hard_limit;
  int policy;  // what the thread has after asking
  int priority;
};

// Exits with 0 when the thread got what the case expects.
[[noreturn]] void Raise_unprivileged_and_check(const Limit_case& c) {
  rlimit limit{};
  limit.rlim_max = c.hard_limit;
  if (::setrlimit(RLIMIT_RTPRIO, &limit) != 0) std::_Exit(2);
  if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);  // drops the right to ignore it
  realtime::Raise_this_thread();
  sched_param param{};
  ::sched_getparam(0, &param);
  const bool as_expected = ::sched_getscheduler(0) == c.policy && param.sched_priority == c.priority;
  std::_Exit(as_expected ? 0 : 1);
}

// Runs in a child process, unprivileged, with a soft real-time limit of 0:
// the thread raises the soft limit as far as the hard one allows, and a hard
// limit of 0 leaves it as it was. Children of a real-time thread start normal.
TEST(Realtime_death, A_thread_gets_real_time_as_far_as_the_hard_limit_allows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Limit_case cases[] = {
      {0, SCHED_OTHER, 0},
      {5, SCHED_FIFO | SCHED_RESET_ON_FORK, 5},
      {99, SCHED_FIFO | SCHED_RESET_ON_FORK, realtime::wanted_priority},
  };
  rlimit current{};
  ASSERT_EQ(::getrlimit(RLIMIT_RTPRIO, &current), 0);
  bool all_run = true;
  for (const Limit_case& c : cases) {
    SCOPED_TRACE(c.hard_limit);
    if (current.rlim_max != RLIM_INFINITY && c.hard_limit > current.rlim_max) {
      all_run = false;  // raising the hard limit takes a right tests do not have
      continue;
    }
    EXPECT_EXIT(Raise_unprivileged_and_check(c), ::testing::ExitedWithCode(0), "");
  }
  if (!all_run) GTEST_SKIP() << "hard real-time limit " << current.rlim_max << ": cases above it not run";
}

}  // namespace
}  // namespace lirko::platform
