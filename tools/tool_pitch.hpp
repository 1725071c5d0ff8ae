// lirko-tool pitch FILE.wav: runs the program's voice analysis over a recording
// and prints what it measures, as JSON lines.
#pragma once

#include "tools/lirko_tool.hpp"

namespace lirko::tools {

// Prints one line per 15-ms hop and one per analysed capture buffer to standard
// output; returns 0, 1 for a file that is not a 16-bit mono PCM WAVE file at
// 11025, 22050 or 44100 Hz, 2 for wrong arguments.
int Pitch(Arguments arguments);

}  // namespace lirko::tools
