// The parameters dialog over the application state.
//
// Threads: main thread only.
#pragma once

namespace lirko::dialog_calls {

// Runs the parameters dialog over the state's devices and sampling frequency;
// true when the user confirmed with OK: the state then holds the choice and the
// no-MIDI-device flag follows the devices found. Otherwise nothing changes.
bool Parameters();

}  // namespace lirko::dialog_calls
