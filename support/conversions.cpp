/*
 * Turns NUL-padded system buffers into strings and lowers ASCII letters without the locale, so
 * bytes outside A to Z stay unchanged.
 */
#include "support/conversions.hpp"

#include <algorithm>

namespace lirko::conversions {

std::string To_Text(std::span<const char> characters) {
  const auto end = std::find(characters.begin(), characters.end(), '\0');
  return std::string(characters.begin(), end);
}

std::string Lower_Ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace lirko::conversions
