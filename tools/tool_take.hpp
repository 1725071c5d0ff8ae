// lirko-tool take SONG VOICE.wav [options]: runs the whole program without a
// display on simulated time, the recording singing into the virtual microphone,
// from Play to the end of the song (or to a song time), and keeps a picture of
// the main window as it looks then.
#pragma once

#include <string>

#include "tools/command_words.hpp"

namespace lirko::tools {

// Writes the PNG (take.png unless --png names another file) and prints its name;
// returns 0 when written, 1 when the song is refused, the recording cannot be
// read or the program fails, 2 for wrong arguments or a melody to choose.
int Take(Arguments arguments);
// What `lirko-tool take --help` prints; a wrong call prints it on standard error.
inline constexpr const char* Take_usage =
    "usage: lirko-tool take SONG VOICE.wav [--melody N] [--transpose T] [--octave O]\n"
    "                  [--skin NAME] [--at MS] [--png OUT.png] [--classic] [--scientific]\n";

// The main window as the program opens it, no song loaded and a silent
// microphone, in skin `skin` of the installation folder `install_folder`:
// written to `png`, its name printed; 0 when written, else 1.
int Window_picture(const std::string& skin, const std::string& install_folder, const std::string& png);

}  // namespace lirko::tools
