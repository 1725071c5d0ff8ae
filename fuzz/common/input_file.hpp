// What every fuzz target shares: a private work folder that is the current
// directory (log.txt and debug.txt land there), and the input written to a file
// for the readers that still take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lirko::fuzz {

// A fresh folder for this process (in /dev/shm when there is one), made the
// current directory at the first call and removed at exit: give the targets
// absolute paths for corpora and artifacts.
const std::string& Work_folder();
// Writes the input to `name` inside the work folder and returns its path.
std::string Input_file(const std::string& name, const std::uint8_t* data, std::size_t size);
// Forgets what the last run left behind in the layers below every reader: the
// log (reopened anew by its next line) and the message boxes recorded without a host.
void Reset_common_state();

}  // namespace lirko::fuzz
