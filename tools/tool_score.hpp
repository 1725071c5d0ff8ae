// lirko-tool score SONG VOICE.wav [options]: judges a recording sung through a
// song, note by note, with the program's precise analysis, and prints the
// judgement as one JSON object.
#pragma once

#include "tools/command_words.hpp"

namespace lirko::tools {

// Prints the judgement; returns 0, 1 when the song is refused (with the report
// of `lirko-tool song`) or the recording cannot be analysed, 2 for wrong
// arguments or a melody to choose.
int Score(Arguments arguments);
// What `lirko-tool score --help` prints; a wrong call prints it on standard error.
inline constexpr const char* Score_usage =
    "usage: lirko-tool score SONG VOICE.wav [--melody N] [--transpose T] [--latency MS]\n";

}  // namespace lirko::tools
