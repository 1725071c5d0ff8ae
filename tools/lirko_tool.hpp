// lirko-tool: the command-line inspector. Each command is one function that
// takes the words after its name and returns the exit status.
#pragma once

#include <span>
#include <string_view>

namespace lirko::tools {

using Arguments = std::span<const std::string_view>;

}  // namespace lirko::tools
