#include "platform/audio/timer.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/error_texts.hpp"
#include "platform/audio/internal/exit_stops.hpp"
#include "platform/audio/internal/realtime.hpp"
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
// Killed timers whose thread could not be joined at the kill: killed from
// their own callback, or while a window procedure served by the kill threw.
// They keep the timer alive until their thread is joined.
std::vector<std::shared_ptr<Timer>> ending;
UINT last_id = 0;

void Run_callbacks(Timer& timer) {
  auto deadline = Clock::now() + timer.period;
  for (;;) {
    {
      std::unique_lock guard(timer.lock);
      if (timer.wake.wait_until(guard, deadline, [&] { return timer.stop; })) return;
    }
    timer.callback(timer.id, 0, timer.user, 0, 0);
    if (!timer.periodic) return;
    deadline += timer.period;
    const auto now = Clock::now();
    if (now - deadline > timer.period * max_backlog) deadline = now + timer.period;
  }
}

void Run_thread(Timer& timer) {
  realtime::Raise_this_thread();  // before the first deadline is set
  try {
    Run_callbacks(timer);
  } catch (...) {
    // Last resort: a callback that throws ends the calls of its timer, not the process.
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

// Whether this thread may wait for the timer's thread: not from that thread,
// nor while serving a message it sent and waits on.
bool Can_wait_for(const Timer& timer) {
  const std::thread::id thread = timer.thread.get_id();
  return thread != std::this_thread::get_id() && !Is_serving_send_from(thread);
}

void Join_later(std::shared_ptr<Timer> timer) {
  std::lock_guard guard(registry_lock);
  ending.push_back(std::move(timer));
}

// Waits for the timer's thread to end, serving the messages sent to this thread.
void Join(const std::shared_ptr<Timer>& timer) {
  try {
    Wait_serving_messages([&] { return timer->finished.load(); });
  } catch (...) {
    Join_later(timer);  // a window procedure threw: the thread ends without this wait
    throw;
  }
  timer->thread.join();
}

// Joins the threads of killed timers that have ended by now.
void Join_ended() {
  std::vector<std::shared_ptr<Timer>> ended;
  {
    std::lock_guard guard(registry_lock);
    auto done =
        std::partition(ending.begin(), ending.end(), [](const auto& timer) { return !timer->finished; });
    ended.assign(done, ending.end());
    ending.erase(done, ending.end());
  }
  for (const auto& timer : ended) timer->thread.join();
}

void Ask_to_stop(Timer& timer) {
  {
    std::lock_guard guard(timer.lock);
    timer.stop = true;
  }
  timer.wake.notify_all();
}

void Stop(const std::shared_ptr<Timer>& timer) {
  Ask_to_stop(*timer);
  if (Can_wait_for(*timer))
    Join(timer);
  else
    Join_later(timer);  // its thread ends when the running callback returns
}

// At exit: every timer thread, killed or not, stops and is joined.
void Stop_all() {
  std::vector<std::shared_ptr<Timer>> left;
  {
    std::lock_guard guard(registry_lock);
    left.swap(ending);
    for (auto it = timers.begin(); it != timers.end();) {
      if (!it->second->thread.joinable()) {
        ++it;
        continue;
      }
      left.push_back(it->second);
      it = timers.erase(it);
    }
  }
  for (const auto& timer : left) Ask_to_stop(*timer);
  for (const auto& timer : left) {
    if (!Can_wait_for(*timer)) {
      timer->thread.detach();  // exit was called from its callback
      continue;
    }
    for (bool done = false; !done;) {
      try {
        Wait_serving_messages([&] { return timer->finished.load(); });
        done = true;
      } catch (...) {
        // A window procedure threw at exit: nobody is left to tell; keep waiting.
      }
    }
    timer->thread.join();
  }
}

}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = period_min;
  caps->wPeriodMax = period_max;
  return MMSYSERR_NOERROR;
}

UINT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (callback == nullptr || delay < period_min || delay > period_max) return 0;
  auto timer = std::make_shared<Timer>();
  timer->callback = callback;
  timer->user = user;
  timer->period = std::chrono::milliseconds(delay);
  timer->periodic = (flags & TIME_PERIODIC) != 0;
  Join_ended();
  if (!sim_clock::Is_on()) exit_stops::Add(Stop_all);
  std::lock_guard guard(registry_lock);
  timer->id = ++last_id;
  if (sim_clock::Is_on())
    Start_simulated(timer);
  else
    timer->thread = std::thread([raw = timer.get()] { Run_thread(*raw); });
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
  Stop(timer);
  Join_ended();
  return MMSYSERR_NOERROR;
}

}  // namespace lirko::platform
