// The player side of midi_pkg: the steps of loading that concern the player, and
// the player's one lock. The player itself (play, pause, seek, the 10 ms tick)
// arrives later; until then nothing plays, no output device is open and no
// velocity table exists, so the steps have nothing to do.
//
// Threads: the steps on the main thread. The lock from any thread.
#pragma once

#include <functional>

namespace lirko::midi_pkg {

// Stops the player if it is not STOPPED.
void Stop_player();
// Closes the MIDI output device and opens it again (a new song replaced the old).
void Close_and_reopen_midi_output();
// Rebuilds the melody and then the accompaniment velocity table from their volumes.
void Rebuild_velocity_tables();

// Holds the player lock for its lifetime. The tick's body and every main-thread
// player operation take it, and so does the swap of a new song into place: a
// tick that holds it can walk the current song, which is released only after
// the swap, once the lock is let go. Never held across a synchronous send to the
// main window or while the timer is killed; not recursive.
class Player_guard {
 public:
  Player_guard();
  ~Player_guard();
  Player_guard(const Player_guard&) = delete;
  Player_guard& operator=(const Player_guard&) = delete;
};

// Tests: `hook` runs on the thread that finds the lock taken, before it waits.
// Set it before, and clear it after, the threads that take the lock.
void On_player_lock_wait_for_tests(std::function<void()> hook);

}  // namespace lirko::midi_pkg
