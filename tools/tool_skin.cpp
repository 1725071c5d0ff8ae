/*
 * Checks a skin the way the program does at start-up. The named skin is loaded through
 * skin_file::Load_skin inside Like_the_program, with message boxes recorded instead of shown. The
 * command then prints each recorded box and OK when the skin loaded, or explains the missing
 * installation folder. With --sheet, every bitmap identifier is drawn into a grid image that is
 * written as a PNG, whether or not the skin loaded. With --window, and only after a successful
 * load, the skin and folder go to Window_picture for a picture of the whole main window.
 */
#include "tools/tool_skin.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "dialogs/settings.hpp"
#include "platform/ui/gdi.hpp"
#include "platform/base/message_box.hpp"
#include "platform/system/registry.hpp"
#include "platform/ui/png_writer.hpp"
#include "platform/ui/text.hpp"
#include "skin/bitmaps.hpp"
#include "skin/control_ids.hpp"
#include "skin/skin_file.hpp"
#include "tools/tool_take.hpp"

namespace lirko::tools {
namespace {


struct Options {
  std::string name;
  std::optional<std::string> install_folder;
  std::optional<std::string> sheet;
  std::optional<std::string> window;
};

// The options may come in any order, and a repeated option keeps its last value. An option given
// last with no value, a second name or an unknown word makes the call wrong, and so does giving no
// name at all.
std::optional<Options> Parse(Arguments arguments) {
  Options options;
  bool named = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    if (word == "--exedir" && has_value) {
      options.install_folder = std::string(arguments[++i]);
    } else if (word == "--sheet" && has_value) {
      options.sheet = std::string(arguments[++i]);
    } else if (word == "--window" && has_value) {
      options.window = std::string(arguments[++i]);
    } else if (!named && !word.starts_with("--")) {
      options.name = std::string(word);
      named = true;
    } else {
      return std::nullopt;
    }
  }
  if (!named) return std::nullopt;
  return options;
}

// Message texts break lines with LF CR; the terminal wants LF.
std::string Printable(const std::string& text) {
  std::string out;
  // Keeps each LF and drops only a CR that directly follows it; a CR anywhere else is kept.
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') ++i;
  }
  return out;
}

// ---- The contact sheet: one cell per bitmap identifier, the picture enlarged
// (up to four times) over a checkerboard that shows its transparency, its name below.

constexpr int columns = 6, cell_width = 180, cell_height = 120;

// Picks the largest scale from 4 down to 1 at which the picture fits the cell with a margin of 16
// pixels across and 32 down, which leaves room for the label. E.g. a 40×20 picture fits at 4 (160
// ≤ 164, 80 ≤ 88), and a 50×20 picture fits at 3. A picture too big even at 1 still gets 1.
int Scale_of(int w, int h) {
  int scale = 4;
  while (scale > 1 && (w * scale > cell_width - 16 || h * scale > cell_height - 32)) --scale;
  return scale;
}

// The squares are 6 pixels wide and are counted from the picture's own corner, not the sheet's.
std::uint32_t Checker(int x, int y) { return ((x / 6 + y / 6) % 2 != 0) ? 0xFFC8C8C8u : 0xFFF4F4F4u; }

void Draw_picture(platform::Surface& sheet, const bitmaps::Bitmap_record& bitmap, int left, int top) {
  const int w = bitmap.header.width, h = bitmap.header.height, scale = Scale_of(w, h);
  for (int y = 0; y < h * scale; ++y) {
    for (int x = 0; x < w * scale; ++x) {
      // Pixels beyond the sheet's right or bottom edge are skipped, not wrapped.
      if (left + x >= sheet.width || top + y >= sheet.height) continue;
      std::uint32_t pixel = Checker(x, y);
      // Each enlarged pixel reads source pixel (x/scale, y/scale). Source rows are read in reverse
      // order (row h-1 first), at 4 bytes per pixel.
      const std::uint8_t* source = bitmap.pixels.data() + ((h - 1 - y / scale) * w + x / scale) * 4;
      // The source pixel is blended onto the checker colour, so transparent parts show the
      // checkerboard.
      bitmaps::Blend_pixel(source, reinterpret_cast<std::uint8_t*>(&pixel));
      sheet.Row(top + y)[left + x] = pixel;
    }
  }
}

bool Write_sheet(const std::string& path) {
  // Identifiers 1 to Bitmap_id_count - 1 each get a cell; identifier 0 is not drawn.
  const int count = control_ids::Bitmap_id_count - 1;
  // Rows are rounded up: e.g. 13 identifiers in 6 columns need 3 rows, which is 360 pixels high.
  const int width = columns * cell_width, height = (count + columns - 1) / columns * cell_height;
  platform::BITMAPINFO info{};
  // A 32-bit, uncompressed bitmap of the sheet's size; 40 is the byte size of the header
  // structure.
  info.bmiHeader = {40, width, height, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const platform::HBITMAP sheet =
      platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
  const platform::HDC dc = platform::CreateCompatibleDC(nullptr);
  // The previous object is kept so that it can be selected back before the DC is deleted.
  const platform::HGDIOBJ previous = platform::SelectObject(dc, sheet);
  const platform::RECT all{0, 0, width, height};
  // The white fill comes first, so empty cells and the label strips stay white.
  platform::FillRect(dc, &all, control_ids::Resources().Brush_white);
  platform::SelectObject(dc, control_ids::Resources().Font_small);
  // The transparent mode draws the labels without a background box.
  platform::SetBkMode(dc, platform::TRANSPARENT);
  for (int i = 0; i < count; ++i) {
    const auto id = static_cast<control_ids::Bitmap_id>(i + 1);
    const int left = i % columns * cell_width, top = i / columns * cell_height;
    const bitmaps::Bitmap_record* bitmap = bitmaps::Find_bitmap(id);
    const bool present = bitmap != nullptr && !bitmap->pixels.empty();
    // Pictures are written straight into the section's pixels, while the labels go through the DC.
    if (present) Draw_picture(sheet->surface, *bitmap, left + 8, top + 8);
    // An identifier with no record or no pixels still gets its label, marked missing and drawn in
    // red.
    const std::string label = std::string(control_ids::Image(id)) + (present ? "" : " (missing)");
    platform::SetTextColor(dc, present ? platform::RGB(0, 0, 0) : platform::RGB(200, 0, 0));
    platform::TextOutA(dc, left + 8, top + cell_height - 22, label.c_str(), static_cast<int>(label.size()));
  }
  // The result is kept until the DC and bitmap have been released, so they are released even when
  // writing fails.
  const bool written = platform::Write_png(sheet->surface, path);
  platform::SelectObject(dc, previous);
  platform::DeleteDC(dc);
  platform::DeleteObject(sheet);
  return written;
}

// Without an installation folder every skin file is looked for in /skins.
void Explain_missing_exedir() {
  std::fprintf(stderr,
               "lirko-tool skin: the installation folder (the setting \"Exedir\") is not set.\n"
               "Give --exedir DIR, DIR being the folder that holds skins/, or set it in %s, a settings file:\n"
               "    lirko-registry 1\n"
               "    key \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
               "    value \"Exedir\" REG_SZ \"DIR\"\n",
               platform::Registry_defaults_path().c_str());
}

}  // namespace

int Skin(Arguments arguments) {
  const auto options = Parse(arguments);
  if (!options) {
    std::fputs(Skin_usage, stderr);
    return 2;
  }
  std::string install_folder;
  const int status = Like_the_program([&] {
    // Discards boxes recorded earlier, so that only those raised from here on are printed below.
    platform::Take_recorded_boxes();
    // --exedir takes the place of the stored installation folder setting.
    install_folder = options->install_folder.value_or(settings::Get_install_folder());
    if (const std::string notice = platform::Take_store_notice(); !notice.empty()) {
      std::fprintf(stderr, "lirko-tool skin: %s\n", notice.c_str());
    }
    const bool loaded = skin_file::Load_skin(options->name, install_folder);
    for (const auto& box : platform::Take_recorded_boxes()) {
      std::printf("%s: %s\n", box.caption.c_str(), Printable(box.text).c_str());
    }
    if (loaded) std::puts("OK");
    // The folder is explained only when the load failed and no folder was found.
    if (!loaded && install_folder.empty()) Explain_missing_exedir();
    int status = loaded ? 0 : 1;
    // A sheet that cannot be written sets status 2, even when the skin itself loaded.
    if (options->sheet && !Write_sheet(*options->sheet)) {
      std::fprintf(stderr, "lirko-tool skin: cannot write %s\n", options->sheet->c_str());
      status = 2;
    }
    // The bitmaps are freed before Like_the_program returns, after the sheet has been drawn from
    // them.
    bitmaps::Free_bitmaps();
    return status;
  });
  // The whole program in the skin, once the skin is known to load.
  if (status != 0 || !options->window) return status;
  // Any non-zero status from Window_picture becomes 2.
  return Window_picture(options->name, install_folder, *options->window) == 0 ? 0 : 2;
}

}  // namespace lirko::tools
