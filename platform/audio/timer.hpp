// The periodic multimedia timer: a callback every `delay` ms on a thread of
// its own, on absolute deadlines so that it does not drift; the thread is
// real-time where the system allows it (audio/internal/realtime.hpp). Under simulated
// time (platform/audio/sim_clock.hpp) the callbacks run inside sim_clock::Advance.
// A callback that throws ends the calls of its timer. No timer thread outlives
// main: the ones still running at exit are stopped and joined.
#pragma once

#include <cstdint>

#include "platform/base/types.hpp"

namespace lirko::platform {

using LPTIMECALLBACK = void (*)(UINT timer_id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
inline constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;

// Any thread. The periods the timer supports, in ms.
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);

// Any thread. Starts a timer whose first callback comes `delay` ms from now
// (then every `delay` ms with TIME_PERIODIC, once otherwise). Returns its
// identifier, or 0 when the delay is outside the capabilities or there is no
// callback. The callback runs on the timer's thread.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);

// Any thread, including the callback itself. Stops the timer; when it returns
// no callback of the timer runs any more (from inside the callback, or from a
// window procedure handling a message the callback sent: none after the
// current one). While it waits for a running callback it serves the messages
// sent to the killing thread, so a callback that is sending a message to it
// cannot deadlock with it. An exception thrown by a window procedure served
// meanwhile goes on to the caller; the timer is killed all the same.
MMRESULT timeKillEvent(UINT timer_id);

}  // namespace lirko::platform
