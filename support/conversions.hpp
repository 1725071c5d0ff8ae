// Text helpers for character buffers filled by the system and resource names.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lirko::conversions {

// The characters up to, not including, the first NUL (all when there is none).
std::string To_Text(std::span<const char> characters);
// A copy with exactly the letters A to Z lowered; other bytes stay as they are.
std::string Lower_Ascii(std::string_view text);

}  // namespace lirko::conversions
