// Debug switches: the trace categories listed in debug.txt.
//
// Threads: Read_Switches on the main thread at start-up, before any other
// thread runs; Is_On from any thread afterwards.
#pragma once

#include <string_view>

namespace lirko::debug_pkg {

// Reads debug.txt of the current directory, one category a line; a missing
// file switches nothing on, a read error is logged and keeps what was read.
void Read_Switches();
// True when a line of debug.txt is exactly `category` (case-sensitive).
bool Is_On(std::string_view category);

}  // namespace lirko::debug_pkg
