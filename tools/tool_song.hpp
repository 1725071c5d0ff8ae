// lirko-tool song FILE [--melody N]: loads a song through the program's own
// song model and reports, as one JSON object, what the program makes of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "song/song.hpp"
#include "tools/command_words.hpp"

namespace lirko::tools {

// Runs the command; prints the report to standard output and returns the exit
// status: 0 loaded, 1 refused (the report names the error and the box), 2 a
// melody track must be chosen with --melody, or the arguments are wrong.
int Song(Arguments arguments);
// What `lirko-tool song --help` prints; a wrong call prints it on standard error.
inline constexpr const char* Song_usage = "usage: lirko-tool song FILE [--melody N]\n";
// The same, with the report in `report` instead of standard output.
int Song_report(Arguments arguments, std::string& report);

// Loads `file` into `loaded` as the Load button does, taking track `melody` when
// the program asks which track is the melody. 0 when the song is loaded; else
// the status Song returns (1 refused, 2 a melody to choose) with the report for
// standard output in `report`, the track choice already on standard error.
int Load_song(song::Loaded_song& loaded, const std::string& file, std::optional<std::int32_t> melody,
              std::string& report);

// Windows-1252 bytes as UTF-8 (the five unassigned bytes keep their code point).
std::string Windows_1252_to_utf8(std::string_view text);

}  // namespace lirko::tools
