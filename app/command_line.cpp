/*
 * Turns the arguments into a Command_line: the two options set flags, and one file becomes the
 * song, joined to the start folder when relative.
 */
#include "app/command_line.hpp"

namespace lirko::command_line {

Command_line Parse(std::span<char* const> arguments, std::string_view start_folder) {
  Command_line line;
  for (const std::string_view argument : arguments) {
    if (argument == "--here") {
      line.here = true;
    } else if (argument == "--help") {
      line.help = true;
    } else if (argument.empty() || argument.starts_with('-') || !line.song.empty()) {
      // The first file stays the song; any later one only marks the line invalid.
      line.valid = false;
    } else if (argument.starts_with('/') || start_folder.empty()) {
      line.song = argument;
    } else {
      // With "/music" or "/music/" as start folder, "a.mid" becomes "/music/a.mid".
      line.song = std::string(start_folder) + (start_folder.ends_with('/') ? "" : "/") + std::string(argument);
    }
  }
  return line;
}

}  // namespace lirko::command_line
