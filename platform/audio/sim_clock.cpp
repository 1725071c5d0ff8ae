#include "platform/audio/sim_clock.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ui/windows.hpp"

namespace lirko::platform::sim_clock {
namespace {

struct Entry {
  std::int64_t due;
  Task run;
};

std::mutex lock;
std::atomic<bool> on{false};
std::atomic<std::int64_t> now_ns{0};
std::map<int, Entry> tasks;  // ordered by identifier, so ties keep the scheduling order
int last_id = 0;
std::atomic<int> running_id{0};
std::thread::id running_thread;
bool running_cancelled = false;

// The task due first (lowest identifier on a tie) at or before `limit`; 0 if none.
int Next_due(std::int64_t limit) {
  int best = 0;
  std::int64_t best_due = limit + 1;
  for (const auto& [id, entry] : tasks) {
    if (entry.due < best_due) {
      best = id;
      best_due = entry.due;
    }
  }
  return best;
}

}  // namespace

void Start() {
  std::lock_guard guard(lock);
  tasks.clear();
  now_ns = 0;
  on = true;
}

void Stop() {
  std::lock_guard guard(lock);
  tasks.clear();
  on = false;
}

bool Is_on() { return on; }

std::int64_t Now_ns() {
  if (on) return now_ns;
  static const auto epoch = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - epoch).count();
}

void Advance(int ms) {
  const std::int64_t target = now_ns + static_cast<std::int64_t>(ms) * 1'000'000;
  std::unique_lock guard(lock);
  for (int id = Next_due(target); id != 0; id = Next_due(target)) {
    // The task's node is put back as it is: a timer tick on simulated time
    // allocates nothing, as on the real timer.
    auto node = tasks.extract(id);
    Entry& entry = node.mapped();
    now_ns = entry.due;
    running_id = id;
    running_thread = std::this_thread::get_id();
    running_cancelled = false;
    guard.unlock();
    const std::int64_t next = entry.run(entry.due);
    guard.lock();
    running_id = 0;
    Wake_waiting_threads();
    // A task runs again strictly later, so an advance always ends.
    if (next >= 0 && !running_cancelled && on) {
      entry.due = std::max(next, entry.due + 1);
      tasks.insert(std::move(node));
    }
  }
  now_ns = target;
}

int Schedule(std::int64_t due_ns, Task run) {
  std::lock_guard guard(lock);
  tasks[++last_id] = {due_ns, std::move(run)};
  return last_id;
}

void Cancel(int task) {
  {
    std::lock_guard guard(lock);
    tasks.erase(task);
    if (task != running_id) return;
    running_cancelled = true;
    // From inside the run, or while serving a message the run sent and waits on.
    if (running_thread == std::this_thread::get_id() || Is_serving_send_from(running_thread)) return;
  }
  // Running on the advancing thread, which may be sending to this one.
  Wait_serving_messages([task] { return running_id != task; });
}

}  // namespace lirko::platform::sim_clock
