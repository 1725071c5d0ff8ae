// The analysis clock between capture buffers. The analysis clock moves only
// when a buffer arrives, about every 12 ms (precise analysis) or 46 ms
// (classic); the player's 10 ms tick reads this one instead, the analysis clock
// moved on by the time since its last buffer arrived, so the song's events go
// out within a tick of their time on the same time base as the voice. It never
// passes the time the next buffer will bring and never goes back. Without
// capture (no microphone, or it went away) it runs on the device time alone, so
// that a song can still be played.
//
// Threads: Restart, Buffer_arrived and Run_free on the main thread (the capture
// handler, the main window), Restart while no other thread reads the clock; Now
// from any thread.
#pragma once

#include <cstdint>

namespace lirko::running_clock {

// At a start of the analysis: the clock reads `clock` until the first buffer.
void Restart(std::int32_t clock);
// A buffer moved the analysis clock to `clock`; the next whole buffer will
// move it to `next`.
void Buffer_arrived(std::int32_t clock, std::int32_t next);
// No buffer will come: from its reading now, the clock follows the device time
// with no bound, until the next Restart.
void Run_free();
// The clock now, ms.
std::int32_t Now();

}  // namespace lirko::running_clock
