// Paints the pictures of a skin in code: frames, faders, lifts, buttons and
// symbols, shaded from a palette, with soft alpha edges. The built-in library
// uses the blue-grey palette; the generator of our second skin another one.
//
// Threads: any thread (no shared state).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lirko::picture_painter {

struct Rgb {
  std::uint8_t r, g, b;
};

struct Palette {
  Rgb background;  // the window's tile, also under the rounded corners of pieces
  Rgb face_light;  // top of a raised face
  Rgb face_dark;   // bottom of a raised face
  Rgb border;      // outlines
  Rgb highlight;   // tint of a highlighted control
  Rgb groove;      // fader and lift tracks
  Rgb symbol;      // symbols on transparent ground
  Rgb lamp;        // record lamp and the loop arrow when on
  Rgb panel;       // ground of the loop pictures
  float radius;    // rounding of buttons, in pixels for a 30-pixel button
};

// The light blue-grey look of the built-in skin.
const Palette& Blue_grey();

// One picture: 4 bytes a pixel (blue, green, red, alpha), rows bottom-up.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Picture_kind {
  std::string_view name;  // built-in name ("but_1_off")
  int width;
  int height;
};

// The 69 pictures of a skin, in library order, with their sizes.
std::span<const Picture_kind> Kinds();
// Paints the picture of that name; an unknown name gives an empty picture.
Picture Paint(std::string_view name, const Palette& palette);

}  // namespace lirko::picture_painter
