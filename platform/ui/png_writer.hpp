// Writes a picture as a PNG file (8-bit RGB), for tests and tools that want
// to look at what was drawn. Any thread.
#pragma once

#include <string>

#include "platform/ui/surface.hpp"

namespace lirko::platform {

// False when the file cannot be written.
bool Write_png(const Surface& picture, const std::string& path);

}  // namespace lirko::platform
