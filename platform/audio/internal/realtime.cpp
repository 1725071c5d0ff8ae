#include "platform/audio/internal/realtime.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>

namespace lirko::platform::realtime {
namespace {

int Set_this_thread(int policy, int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return ::sched_setscheduler(0, policy, &param);
}

std::atomic<Scheduler_request> request{Set_this_thread};

// The priority to ask for. Below the wanted one, the soft real-time limit is
// raised as far as the hard one lets it (anyone may do that); a hard limit of
// 0 leaves the wanted priority, which only a privileged process gets.
int Allowed_priority() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur >= rlim_t{wanted_priority})
    return wanted_priority;
  limit.rlim_cur = std::min(limit.rlim_max, rlim_t{wanted_priority});
  if (limit.rlim_cur == 0 || ::setrlimit(RLIMIT_RTPRIO, &limit) != 0) return wanted_priority;
  return static_cast<int>(limit.rlim_cur);
}

}  // namespace

void Raise_this_thread() { request.load()(SCHED_FIFO | SCHED_RESET_ON_FORK, Allowed_priority()); }

void Set_request(Scheduler_request replacement) {
  request = replacement != nullptr ? replacement : Set_this_thread;
}

}  // namespace lirko::platform::realtime
