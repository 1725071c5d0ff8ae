// Skins: reading a .skn file and its bitmaps into the bitmap store and the
// skin settings, the built-in default skin, and the list of installed skins.
//
// A skin NAME lives in INSTALL/skins/NAME.skn with its bitmaps in
// INSTALL/skins/NAME/. INSTALL is the installation folder (the settings
// store's Exedir), passed in by the caller.
//
// Threads: main thread only (start-up, options dialog).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "skin/control_ids.hpp"

namespace lirko::skin_file {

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
  Number_pair large_button;  // caption or symbol offsets inside a button
  Number_pair medium_button;
  Number_pair small_button;
  Number_pair fader;
  Number_pair horizontal_scrollbar;
  Number_pair vertical_scrollbar;
};

const Settings& Current();

// A bitmap file a skin names, the identifier it goes under, and the line naming it.
struct Bitmap_reference {
  std::string file;
  control_ids::Bitmap_id id;
  std::int32_t line;
};

// What the text of a skin file gives.
struct Skin_text {
  // `base` with the numbers, colours and fonts the text sets; a font the text
  // describes has no handle yet (Load_skin makes it).
  Settings settings;
  std::vector<Bitmap_reference> bitmaps;  // in the order of the text, up to a syntax error
  std::int32_t error_line;                // where the text breaks the syntax; 0 when it does not
};

// The longest skin text, in bytes after a byte-order mark: a skin is a few
// kilobytes. A longer one is a syntax error at the line where it passes this.
inline constexpr std::size_t longest_skin_text = 64 * 1024;

// Reads the text of a skin file (lines ending in LF, CR LF or CR; a UTF-8
// byte-order mark first is skipped). Touches no file, no store and no setting;
// a font description that does not convert, or a height above what a screen
// shows, is logged ("Invalide font height"...) as Load_skin does.
Skin_text Parse_skin_text(std::string_view text, const Settings& base = {});

// Loads the skin `name` (as the settings store gives it). "default" in any case,
// or an empty name, loads the built-in skin and gives true. False after a message
// box ("Error during software initialization") told what is wrong; the caller then
// loads the default skin. A name that would leave the skins folder is treated
// like a missing skin file. The file is read through Parse_skin_text, then its
// bitmaps are loaded in order: the first that fails, or else a syntax error,
// gives "There is an error in the skin file at line N". The settings change only
// when the whole file was read.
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

}  // namespace lirko::skin_file
