// Real-time scheduling for the threads that keep time: where the system
// allows it (the process's real-time limit, or the right to ignore it), a
// modest fixed priority that ordinary busy programs cannot delay; otherwise
// the thread stays as it was. Child processes start with normal scheduling.
#pragma once

namespace lirko::platform::realtime {

// The fixed priority asked for: low, so that sound servers and the kernel's
// own real-time threads still come first.
inline constexpr int wanted_priority = 10;

// Asks the system to schedule one thread; 0 when it agrees, as sched_setscheduler.
using Scheduler_request = int (*)(int policy, int priority);

// The calling thread. Makes it real-time if the system allows; a refusal
// leaves it as it was and is not reported. Never waits.
void Raise_this_thread();

// Any thread, before the threads that raise themselves start (tests and
// benchmarks): the request Raise_this_thread makes. nullptr restores the system's.
void Set_request(Scheduler_request request);

}  // namespace lirko::platform::realtime
