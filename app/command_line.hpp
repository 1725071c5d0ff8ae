// The program's command line: lirko [--here] [FILE].
//
// Threads: main thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lirko::command_line {

inline constexpr std::string_view usage = "usage: lirko [--here] [FILE]\n";

struct Command_line {
  bool valid = true;  // false: an unknown option or a second file
  bool help = false;  // --help
  bool here = false;  // --here: the current directory stays the working folder
  std::string song;   // the song to load at start, "" for none
};

// The arguments after the program's name. A relative FILE is taken from
// `start_folder`, the folder the user started the program in (the program
// leaves it for its working folder before it loads the song).
Command_line Parse(std::span<char* const> arguments, std::string_view start_folder);

}  // namespace lirko::command_line
