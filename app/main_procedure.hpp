// The main procedure: the start-up sequence, the message loop and the
// shutdown, surrounded by the last handler of every error.
//
// Threads: main thread.
#pragma once

#include <string>

namespace lirko::main_procedure {

// Runs the program until the main window is closed or Exit is pressed; a
// `song` other than "" is loaded once the program has started, as the Load
// command would. Returns normally after a fatal error too (its information is
// in the log).
void Run(const std::string& song = {});

// The steps before and after the message loop, for tests that play the user
// in between; their errors go on to the caller.
void Start_up();
void Shut_down();

}  // namespace lirko::main_procedure
