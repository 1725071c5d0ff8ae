// Letter case as Windows names ignore it: only A to Z and a to z.
//
// Threads: any thread.
#pragma once

#include <algorithm>
#include <string_view>

namespace lirko::platform {

constexpr char Lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool Same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower_ascii(x) == Lower_ascii(y); });
}

}  // namespace lirko::platform
