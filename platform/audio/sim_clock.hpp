// The device clock: real time normally, or a simulated clock that a test
// advances, so that the 10 ms timer and the virtual microphone deliver their
// callbacks and buffers in a fixed, repeatable order.
#pragma once

#include <cstdint>
#include <functional>

namespace lirko::platform::sim_clock {

// Any thread. Switches simulated time on, at time 0. Timers and virtual
// devices started afterwards run on it until Stop; start them after this.
void Start();
// Any thread. Back to real time; pending simulated events are dropped.
void Stop();
bool Is_on();

// Any thread. Nanoseconds on the device clock: simulated time when it is on,
// else the steady clock counted from the first call in the process.
std::int64_t Now_ns();

// One thread at a time (the test's). Moves simulated time on by `ms`, running
// on the calling thread every event that falls due, in time order (events due
// at the same time run in the order they were scheduled).
void Advance(int ms);

// For the layer's own devices. `run` is called at `due_ns` with the current
// time and returns the time it wants to run next, or a negative value to end.
using Task = std::function<std::int64_t(std::int64_t now_ns)>;
// Returns the task's identifier (above 0).
int Schedule(std::int64_t due_ns, Task run);
// Any thread. Drops a task. From inside its own run (or from a window procedure
// handling a message the run sent), it does not run again; from another
// thread, waits until a run in progress has ended, serving the messages sent
// to this thread meanwhile.
void Cancel(int task);

}  // namespace lirko::platform::sim_clock
