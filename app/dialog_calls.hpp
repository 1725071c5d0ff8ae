// The dialogs and options the main procedure and the commands run, in one place.
//
// Threads: main thread only.
#pragma once

#include <string>

namespace lirko::dialog_calls {

// The parameters dialog over the application state's devices and sampling
// frequency; true when the user confirmed with OK (the state then holds the
// choice and the no-MIDI-device flag follows the devices found).
bool Parameters();
// The options dialog; true when another skin was confirmed (its name in `new_skin`).
bool Options(std::string& new_skin);
// Explains that the volume is set with the desktop's volume control and offers to start it.
void Launch_sndvol();
// The "Automatic volume" option.
bool Automatic_volume();

}  // namespace lirko::dialog_calls
