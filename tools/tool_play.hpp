// lirko-tool play FILE [options]: plays a song through the program's own player
// on simulated time, its clock advanced by a silent microphone as the program's
// is by the singer's, and prints every short message the player sends, or
// renders them through the built-in synthesizer into a WAVE file.
#pragma once

#include <cstdint>
#include <string>

#include "tools/command_words.hpp"

namespace lirko::tools {

// Prints one JSON line per short message and per bar begun to standard output
// (or writes the WAVE file of --wav); returns 0 when the song was played, 1 when
// it was refused or could not be played or rendered, 2 for wrong arguments or
// a melody to choose.
int Play(Arguments arguments);
// What `lirko-tool play --help` prints; a wrong call prints it on standard error.
inline constexpr const char* Play_usage =
    "usage: lirko-tool play FILE [--melody N] [--transpose T] [--melody-volume V]\n"
    "                  [--accomp-volume V] [--instrument P] [--loop FIRST LAST --passes K]\n"
    "                  [--wav OUT.wav [--gain DB]]\n";

// The clock the player reads: the program's own (the analysis clock run on
// between buffers) unless a measure asks for another.
using Player_clock = std::int32_t (*)();
// The same, with the JSON lines in `report` instead of standard output.
int Play_report(Arguments arguments, std::string& report, Player_clock clock = nullptr);

}  // namespace lirko::tools
