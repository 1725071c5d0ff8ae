// What a screen can show, as bounds on the sizes that outside input asks for:
// skin fonts and bitmaps, dialog templates, window sizes. Past them a file could
// make the program render and keep gigabytes.
//
// Threads: any thread.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lirko::platform {

// The tallest font, in pixels of cell or character height (either sign of a
// CreateFontA height). A quarter of an 8K screen's height.
inline constexpr int max_font_height = 1024;

// The longest side of a window or picture, in pixels.
inline constexpr int max_picture_side = 16384;
// The largest picture, in bytes at 4 a pixel: a whole 8K screen (7680 x 4320) fits.
inline constexpr std::int64_t max_picture_bytes = std::int64_t{128} << 20;

// Whether a width x height picture fits those bounds; a negative side counts as 0,
// as windows take it.
constexpr bool Fits_screen(std::int64_t width, std::int64_t height) {
  width = std::max<std::int64_t>(width, 0);
  height = std::max<std::int64_t>(height, 0);
  return width <= max_picture_side && height <= max_picture_side && width * height * 4 <= max_picture_bytes;
}

}  // namespace lirko::platform
