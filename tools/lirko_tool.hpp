// lirko-tool: the command-line inspector. Each command is one function that
// takes the words after its name and returns the exit status.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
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

// A whole decimal number, or none for any other word.
inline std::optional<std::int32_t> Number(std::string_view word) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace lirko::tools
