// lirko-tool: the command-line inspector. Each command is one function that
// takes the words after its name and returns the exit status.
#pragma once

#include <span>
#include <string_view>

#include "support/debug_pkg.hpp"
#include "support/log.hpp"

namespace lirko::tools {

using Arguments = std::span<const std::string_view>;

// Runs a command's work as the program runs: log.txt created in the current
// directory and debug.txt read first, the log closed afterwards.
template <typename Work>
int Like_the_program(Work work) {
  log::Open();
  debug_pkg::Read_Switches();
  const int status = work();
  log::Close();
  return status;
}

}  // namespace lirko::tools
