// Debug switches: the trace categories listed in debug.txt.
//
// Threads: Read_Switches and Read_switches_from on the main thread at start-up,
// before any other thread runs; Is_On from any thread afterwards.
#pragma once

#include <string_view>

namespace lirko::debug_switches {

// Reads debug.txt of the current directory, one category a line; a missing
// file switches nothing on, a read error is logged and keeps what was read.
void Read_Switches();
// Takes `bytes` as the content of debug.txt: the categories they list replace
// those read before. A line longer than 1024 bytes counts as pieces of 1024; a
// line with a NUL byte in it matches no category.
void Read_switches_from(std::string_view bytes);
// True when a line of debug.txt is exactly `category` (case-sensitive).
bool Is_On(std::string_view category);

}  // namespace lirko::debug_switches
