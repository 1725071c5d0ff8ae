#include "platform/audio/timer.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/error_texts.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT period_min = 1;
constexpr UINT period_max = 1'000'000;
// A timer that has fallen this many periods behind (a stopped debugger, a
// suspended machine) starts again from now instead of firing a burst.
constexpr int max_backlog = 10;

struct Timer {
  UINT id = 0;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  std::chrono::milliseconds period{0};
  bool periodic = false;
  int sim_task = 0;
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  std::atomic<bool> finished{false};
};

std::mutex registry_lock;
std::map<UINT, std::shared_ptr<Timer>> timers;
UINT last_id = 0;

void Run_thread(Timer& timer) {
  auto deadline = Clock::now() + timer.period;
  for (;;) {
    {
      std::unique_lock guard(timer.lock);
      if (timer.wake.wait_until(guard, deadline, [&] { return timer.stop; })) break;
    }
    timer.callback(timer.id, 0, timer.user, 0, 0);
    if (!timer.periodic) {
      std::unique_lock guard(timer.lock);
      timer.wake.wait(guard, [&] { return timer.stop; });
      break;
    }
    deadline += timer.period;
    const auto now = Clock::now();
    if (now - deadline > timer.period * max_backlog) deadline = now + timer.period;
  }
  timer.finished = true;
  Wake_waiting_threads();
}

void Start_simulated(const std::shared_ptr<Timer>& timer) {
  const std::int64_t period_ns = std::chrono::nanoseconds(timer->period).count();
  // The task keeps the timer alive: the callback may kill it while it runs.
  timer->sim_task = sim_clock::Schedule(sim_clock::Now_ns() + period_ns,
                                        [timer, period_ns](std::int64_t now) -> std::int64_t {
                                          timer->callback(timer->id, 0, timer->user, 0, 0);
                                          return timer->periodic ? now + period_ns : -1;
                                        });
}

void Wait_until_finished(Timer& timer) {
  Wait_serving_messages([&] { return timer.finished.load(); });
  timer.thread.join();
}

}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = period_min;
  caps->wPeriodMax = period_max;
  return MMSYSERR_NOERROR;
}

UINT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user,
                  UINT flags) {
  if (callback == nullptr || delay < period_min || delay > period_max) return 0;
  auto timer = std::make_shared<Timer>();
  timer->callback = callback;
  timer->user = user;
  timer->period = std::chrono::milliseconds(delay);
  timer->periodic = (flags & TIME_PERIODIC) != 0;
  std::lock_guard guard(registry_lock);
  timer->id = ++last_id;
  if (sim_clock::Is_on()) {
    Start_simulated(timer);
  } else {
    // The thread keeps the timer alive: a timer killed from its own callback
    // outlives the kill until the callback returns.
    timer->thread = std::thread([timer] { Run_thread(*timer); });
  }
  timers[timer->id] = timer;
  return timer->id;
}

MMRESULT timeKillEvent(UINT timer_id) {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard guard(registry_lock);
    auto found = timers.find(timer_id);
    if (found == timers.end()) return MMSYSERR_INVALPARAM;
    timer = found->second;
    timers.erase(found);
  }
  if (!timer->thread.joinable()) {
    sim_clock::Cancel(timer->sim_task);
    return MMSYSERR_NOERROR;
  }
  {
    std::lock_guard guard(timer->lock);
    timer->stop = true;
  }
  timer->wake.notify_all();
  const std::thread::id thread = timer->thread.get_id();
  if (thread == std::this_thread::get_id() || Is_serving_send_from(thread)) {
    // Killed from its own callback, or while serving a message the callback
    // sent and waits on: the thread ends when the callback returns.
    timer->thread.detach();
    return MMSYSERR_NOERROR;
  }
  Wait_until_finished(*timer);
  return MMSYSERR_NOERROR;
}

}  // namespace lirko::platform
