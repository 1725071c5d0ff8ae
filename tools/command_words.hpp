// What every lirko-tool command shares: its words, the numbers and file among
// them, and running its work as the program runs.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/debug_switches.hpp"
#include "support/log.hpp"

namespace lirko::tools {

using Arguments = std::span<const std::string_view>;

// Runs a command's work as the program runs: log.txt created in the current
// directory and debug.txt read first, the log closed afterwards.
template <typename Work>
int Like_the_program(Work work) {
  log::Open();
  debug_switches::Read_Switches();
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

// The file named by a command's words, the other words being options: `take`
// reads the option at index i (moving i past its values) and answers whether it
// was right. None when a word is wrong or no file is named.
template <typename Take_option>
std::optional<std::string> File_and_options(Arguments arguments, Take_option take) {
  std::optional<std::string> file;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].starts_with("--")) {
      if (!take(i)) return std::nullopt;
    } else if (!file && !arguments[i].empty()) {
      file = std::string(arguments[i]);
    } else {
      return std::nullopt;
    }
  }
  return file;
}

// The files named by a command's words in order, the other words being options
// read by `take` as for File_and_options; empty words are passed over. None
// when an option is wrong.
template <typename Take_option>
std::optional<std::vector<std::string>> Files_and_options(Arguments arguments, Take_option take) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].starts_with("--")) {
      if (!take(i)) return std::nullopt;
    } else if (!arguments[i].empty()) {
      files.emplace_back(arguments[i]);
    }
  }
  return files;
}

// The words of a command taking SONG VOICE.wav and options, into the `song`,
// `voice` and options of an Options; `option` reads the option at index i as
// `take` does for File_and_options. None when a word is wrong.
template <typename Options>
std::optional<Options> Song_voice_and_options(Arguments arguments,
                                              bool (*option)(Arguments, std::size_t&, Options&)) {
  Options options;
  const auto files =
      Files_and_options(arguments, [&](std::size_t& i) { return option(arguments, i, options); });
  if (!files || files->size() != 2) return std::nullopt;
  options.song = (*files)[0];
  options.voice = (*files)[1];
  return options;
}

// Reads the number after the option at index i into `value`, moving i past it;
// false when it is missing, not within [low, high] or the option was given before.
inline bool Number_after(Arguments arguments, std::size_t& i, std::int32_t low, std::int32_t high,
                         std::optional<std::int32_t>& value) {
  if (value || i + 1 >= arguments.size()) return false;
  value = Number(arguments[++i]);
  return value && *value >= low && *value <= high;
}

}  // namespace lirko::tools
