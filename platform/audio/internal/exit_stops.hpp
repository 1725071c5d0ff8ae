// No thread of the platform outlives main: after main returns, the window
// manager and the host that those threads post and send to are destroyed.
// Each unit that starts threads names a function that stops and joins them;
// they all run once at exit, before the window manager is destroyed.
#pragma once

namespace lirko::platform::exit_stops {

// Any thread, before the unit starts its first thread. Registering the same
// function again does nothing. The host must be installed before: it is
// destroyed after the stops only when it was made first.
void Add(void (*stop)());

}  // namespace lirko::platform::exit_stops
