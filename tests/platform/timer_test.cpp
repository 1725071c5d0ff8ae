#include "platform/audio/timer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/base/error_texts.hpp"
#include "platform/audio/internal/realtime.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/ui/windows.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// A latch the test waits on for something the timer thread does.
struct Signal {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;

  void Bump() {
    std::lock_guard guard(lock);
    ++count;
    changed.notify_all();
  }
  void Wait_for(int n) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return count >= n; });
  }
};

Signal calls;
HWND target = nullptr;
std::atomic<MMRESULT> self_kill{MMSYSERR_ERROR};

// The callbacks' threads that began and ended. Once armed, a thread still
// running when the statics of this file go (after main and the platform's own
// statics) fails the program.
std::atomic<int> threads_begun{0};
std::atomic<int> threads_ended{0};
std::atomic<bool> check_at_exit{false};

struct Thread_count {
  Thread_count() { ++threads_begun; }
  ~Thread_count() { ++threads_ended; }
};

struct Exit_check {
  ~Exit_check() {
    if (check_at_exit && threads_ended != threads_begun) std::_Exit(3);
  }
} exit_check;

void Bump() {
  thread_local Thread_count counted;
  calls.Bump();
}

void Count(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { Bump(); }

void Send_to_main(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  Bump();
  SendMessageA(target, WM_USER + 7, 0, 0);
}

void Kill_self(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  self_kill = timeKillEvent(id);
  Bump();
}

void Throw(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  Bump();
  throw std::runtime_error("callback failed");
}

class Timer_test : public Window_test {
 protected:
  void SetUp() override {
    Window_test::SetUp();
    calls.count = 0;
  }
  void TearDown() override {
    sim_clock::Stop();
    Window_test::TearDown();
  }
};

TEST_F(Timer_test, Can_be_killed_while_its_callback_waits_in_a_send_to_the_main_thread) {
  target = Make_top(10, 10);
  const UINT timer = timeSetEvent(10, 1, Send_to_main, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(timer, 0u);
  calls.Wait_for(1);  // the callback is now sending, and this thread serves nothing yet
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_NOERROR);
  const auto sent = Seen_of({WM_USER + 7});
  ASSERT_GE(sent.size(), 1u);  // served on this thread while the kill waited
  EXPECT_EQ(sent[0].thread, std::this_thread::get_id());
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_INVALPARAM);
}

TEST_F(Timer_test, Under_simulated_time_a_kill_waits_for_a_callback_that_sends_to_the_killer) {
  sim_clock::Start();
  target = Make_top(10, 10);
  const UINT timer = timeSetEvent(10, 1, Send_to_main, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  std::thread advancing([] { sim_clock::Advance(1000); });  // as an end-to-end test drives time
  calls.Wait_for(1);
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_NOERROR);
  advancing.join();
  EXPECT_EQ(calls.count, 1);  // nothing ran after the kill
  EXPECT_EQ(Seen_of({WM_USER + 7}).size(), 1u);
}

UINT nested_timer = 0;
std::atomic<MMRESULT> nested_kill{MMSYSERR_ERROR};

TEST_F(Timer_test, The_window_procedure_handling_what_the_callback_sent_can_kill_the_timer) {
  target = Make_top(10, 10);
  on_message = [](const Seen& s) -> LRESULT {
    if (s.message == WM_USER + 7 && nested_kill == MMSYSERR_ERROR)
      nested_kill = timeKillEvent(nested_timer);  // the callback waits for this answer
    return 0;
  };
  for (const bool simulated : {false, true}) {
    SCOPED_TRACE(simulated ? "simulated time" : "real time");
    if (simulated) sim_clock::Start();
    calls.count = 0;
    nested_kill = MMSYSERR_ERROR;
    nested_timer = timeSetEvent(10, 1, Send_to_main, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(nested_timer, 0u);
    std::thread advancing([simulated] {
      if (simulated) sim_clock::Advance(1000);
    });
    Wait_serving_messages([] { return nested_kill != MMSYSERR_ERROR; });
    advancing.join();
    EXPECT_EQ(nested_kill, MMSYSERR_NOERROR);
    if (simulated) {
      EXPECT_EQ(calls.count, 1);  // nothing ran after the kill
    }
    EXPECT_EQ(timeKillEvent(nested_timer), MMSYSERR_INVALPARAM);
  }
}

TEST_F(Timer_test, An_exception_from_a_procedure_served_by_the_kill_reaches_its_caller) {
  target = Make_top(10, 10);
  on_message = [](const Seen& s) -> LRESULT {
    if (s.message == WM_USER + 7) throw std::runtime_error("procedure failed");
    return 0;
  };
  const UINT timer = timeSetEvent(10, 1, Send_to_main, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(timer, 0u);
  calls.Wait_for(1);  // the callback waits in its send, served by the kill below
  EXPECT_THROW(timeKillEvent(timer), std::runtime_error);
  on_message = nullptr;
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_INVALPARAM);  // killed all the same
  // The next timer joins the thread the kill left behind.
  const UINT next = timeSetEvent(10, 1, Count, 0, TIME_PERIODIC);
  EXPECT_EQ(timeKillEvent(next), MMSYSERR_NOERROR);
}

TEST_F(Timer_test, A_callback_that_throws_ends_the_calls_of_its_timer_not_the_program) {
  const UINT timer = timeSetEvent(1, 1, Throw, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(timer, 0u);
  calls.Wait_for(1);
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_NOERROR);
  EXPECT_EQ(calls.count, 1);
}

TEST_F(Timer_test, No_timer_thread_outlives_the_program) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        check_at_exit = true;
        target = Make_top(10, 10);
        // Never killed: one sending to this thread, which exits instead of
        // serving it, and a one-shot that has fired; and one killed from its
        // own callback, whose thread ends after the kill.
        timeSetEvent(1, 1, Send_to_main, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
        timeSetEvent(1, 1, Count, 0, TIME_ONESHOT);
        timeSetEvent(1, 1, Kill_self, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
        calls.Wait_for(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

std::atomic<int> realtime_asked{0};

int Refuse_realtime(int, int) {
  ++realtime_asked;
  return -1;
}

TEST_F(Timer_test, A_timer_thread_refused_real_time_scheduling_keeps_calling) {
  realtime::Set_request(Refuse_realtime);
  const UINT timer = timeSetEvent(1, 1, Count, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(timer, 0u);
  calls.Wait_for(3);
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_NOERROR);
  realtime::Set_request(nullptr);
  EXPECT_EQ(realtime_asked, 1);  // once, by the timer's thread
}

TEST_F(Timer_test, A_callback_can_kill_its_own_timer) {
  const UINT timer = timeSetEvent(1, 1, Kill_self, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(timer, 0u);
  calls.Wait_for(1);
  EXPECT_EQ(self_kill, MMSYSERR_NOERROR);
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_INVALPARAM);
}

TEST_F(Timer_test, A_periodic_timer_keeps_calling_until_it_is_killed) {
  const UINT timer = timeSetEvent(1, 1, Count, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(timer, 0u);
  calls.Wait_for(5);
  EXPECT_EQ(timeKillEvent(timer), MMSYSERR_NOERROR);
}

TEST_F(Timer_test, Refuses_what_it_cannot_do) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeSetEvent(0, 1, Count, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(caps.wPeriodMax + 1, 1, Count, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(12345), MMSYSERR_INVALPARAM);
}

TEST_F(Timer_test, Under_simulated_time_callbacks_come_only_from_advance_on_absolute_deadlines) {
  sim_clock::Start();
  const UINT periodic = timeSetEvent(10, 1, Count, 0, TIME_PERIODIC);
  const UINT once = timeSetEvent(25, 1, Count, 0, TIME_ONESHOT);
  sim_clock::Advance(9);
  EXPECT_EQ(calls.count, 0);
  sim_clock::Advance(1);
  EXPECT_EQ(calls.count, 1);
  for (int i = 0; i < 99; ++i) sim_clock::Advance(3);  // 297 ms in uneven steps
  EXPECT_EQ(calls.count, 1 + 29 + 1);                  // ticks up to 300 ms, and the one-shot
  EXPECT_EQ(timeKillEvent(periodic), MMSYSERR_NOERROR);
  timeKillEvent(once);
  sim_clock::Advance(100);
  EXPECT_EQ(calls.count, 31);
}

}  // namespace
}  // namespace lirko::testing
