// Skins: reading a .skn file and its bitmaps into the bitmap store and the
// skin settings, the built-in default skin, and the list of installed skins.
//
// A skin NAME lives in INSTALL/skins/NAME.skn with its bitmaps in
// INSTALL/skins/NAME/. INSTALL is the installation folder (the settings
// store's Exedir), passed in by the caller.
//
// Threads: main thread only (start-up, options dialog).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/gdi.hpp"

namespace lirko::skins_pkg {

struct Skin_font {
  std::string face;
  std::int32_t height = 0;
  std::int32_t weight = 0;
  platform::HFONT handle = nullptr;
};

struct Number_pair {
  std::int32_t first = 0;
  std::int32_t second = 0;
};

// What the layout hands to the controls. All zero before the first skin is loaded.
struct Settings {
  Skin_font button_font;
  platform::COLORREF button_colour = 0;  // 0x00BBGGRR
  Skin_font label_font;
  platform::COLORREF label_colour = 0;
  Number_pair large_button;   // caption or symbol offsets inside a button
  Number_pair medium_button;
  Number_pair small_button;
  Number_pair fader;
  Number_pair lift_h;
  Number_pair lift_v;
};

const Settings& Current();

// Loads the skin `name` (as the settings store gives it). "default" in any case,
// or an empty name, loads the built-in skin and gives true. False after a message
// box ("Error during software initialization") told what is wrong; the caller then
// loads the default skin. A name that would leave the skins folder is treated
// like a missing skin file.
bool Load_skin(std::string_view name, std::string_view install_folder);
// Empties the bitmap store and loads the built-in skin.
void Load_default_skin();

// Rebuilds the list: "default", then the lower-cased names of the .skn files of
// INSTALL/skins. Returns how many there are.
std::int32_t List_skins(std::string_view install_folder);
// The name at place `index` (1 to the count); another index raises CONSTRAINT_ERROR.
std::string Skin_name(std::int32_t index);

// The whole number a skin file writes as `token`: decimal, with underscores
// between digits, an exponent, or a base ("16#1F#"); no sign. Nothing when the
// token is not such a number or does not fit 32 signed bits.
std::optional<std::int32_t> Integer_value(std::string_view token);

}  // namespace lirko::skins_pkg
