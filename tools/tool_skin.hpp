// lirko-tool skin NAME [--exedir DIR] [--sheet OUT.png]: loads a skin the way
// the program does at start-up and reports OK or the messages the program
// would show; the sheet shows the 72 pictures of the store.
#pragma once

#include "tools/command_words.hpp"

namespace lirko::tools {

// 0 when the skin loads, 1 when the program would refuse it (its messages are
// printed), 2 for wrong arguments or a sheet that cannot be written.
int Skin(Arguments arguments);
// What `lirko-tool skin --help` prints; a wrong call prints it on standard error.
inline constexpr const char* Skin_usage =
    "usage: lirko-tool skin NAME [--exedir DIR] [--sheet OUT.png] [--window OUT.png]\n";

}  // namespace lirko::tools
