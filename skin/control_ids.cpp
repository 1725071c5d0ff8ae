/*
 * Maps every control and bitmap identifier to its source name through the X-macro lists, and
 * builds on first use a library of painted built-in pictures that can be looked up by name. It
 * also creates fonts with one fixed set of options, and creates once the shared pens, brushes and
 * fonts. The library and the resources are function-local statics, so both are made at their first
 * call and kept until the process ends.
 */
#include "skin/control_ids.hpp"

#include <vector>

#include "platform/ui/text.hpp"
#include "skin/picture_painter.hpp"
#include "support/common_types.hpp"

namespace lirko::control_ids {
namespace {

// Each list entry becomes its text, so position i of each array holds the text of enumerator i in
// the matching enum.
#define LIRKO_ENUM_IMAGE(name, text) text,
constexpr std::array<std::string_view, Control_id_count> control_images{LIRKO_CONTROL_IDS(LIRKO_ENUM_IMAGE)};
constexpr std::array<std::string_view, Bitmap_id_count> bitmap_images{LIRKO_BITMAP_IDS(LIRKO_ENUM_IMAGE)};
#undef LIRKO_ENUM_IMAGE

struct Library_entry {
  std::string_view name;
  Bitmap_header header;
  std::vector<std::uint8_t> pixels;
};

struct Library {
  std::vector<Library_entry> entries;
  std::vector<std::string_view> names;
};

// The other fields keep the Bitmap_header defaults (40-byte header, 32 bits, 2834 pixels per
// metre). The image size is 4 bytes a pixel plus 2: for example, 10 x 5 gives 10 * 5 * 4 + 2 =
// 202.
Bitmap_header Header_of(int width, int height) {
  Bitmap_header header;
  header.width = width;
  header.height = height;
  header.image_size = static_cast<std::uint32_t>(width * height * 4 + 2);
  return header;
}

// One entry per picture kind, in the painter's order, each painted with the Blue_grey colours. Its
// pixels are moved in, and `names` is filled in step so that Builtin_names can hand out a span
// over it.
Library Paint_library() {
  Library library;
  for (const auto& kind : picture_painter::Kinds()) {
    auto picture = picture_painter::Paint(kind.name, picture_painter::Blue_grey());
    library.entries.push_back({kind.name, Header_of(kind.width, kind.height), std::move(picture.pixels)});
    library.names.push_back(kind.name);
  }
  return library;
}

// Painted once, on first use (a process that shows no skin never pays for it),
// and kept until the process ends. The first use may come from any thread, even
// from another unit's static initialisation: the language makes it happen once.
const Library& The_library() {
  static const Library library = Paint_library();
  return library;
}

}  // namespace

// The value goes through checked::In_range with bounds 0 and Control_id_count - 1 (48) before the
// cast, so no out-of-range enumerator is ever made.
Control_id To_control_id(std::int32_t value) {
  return static_cast<Control_id>(checked::In_range(value, 0, Control_id_count - 1));
}

std::string_view Image(Control_id id) {
  return control_images[checked::Index(static_cast<int>(id), control_images.size())];
}

std::string_view Image(Bitmap_id id) {
  return bitmap_images[checked::Index(static_cast<int>(id), bitmap_images.size())];
}

// Linear search, so the first entry with the name wins. The returned span views the library's own
// vector, which lives until the process ends.
Builtin_bitmap Find_builtin(std::string_view name) {
  for (const auto& entry : The_library().entries) {
    if (entry.name == name) return {entry.header, entry.pixels};
  }
  // Header_of(0, 0) would give an image size of 2, so the size is set back to 0 for the empty
  // picture.
  Bitmap_header empty = Header_of(0, 0);
  empty.image_size = 0;
  return {empty, {}};
}

std::span<const std::string_view> Builtin_names() { return The_library().names; }

// The face is copied into a std::string because a string_view need not be null-terminated, and
// CreateFontA reads a C string.
platform::HFONT Create_font(std::string_view face, std::int32_t height, std::int32_t weight) {
  using namespace platform;
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, std::string(face).c_str());
}

const Drawing_resources& Resources() {
  using platform::CreatePen;
  using platform::CreateSolidBrush;
  using platform::PS_SOLID;
  using platform::RGB;
  // Members are initialised in declaration order, which is the order of creation.
  static const Drawing_resources resources{
      .Brush_green = CreateSolidBrush(RGB(0, 170, 17)),
      .Brush_red = CreateSolidBrush(RGB(218, 34, 70)),
      .Brush_white = CreateSolidBrush(RGB(255, 255, 255)),
      .Brush_black = CreateSolidBrush(RGB(0, 0, 0)),
      .Brush_grey = CreateSolidBrush(RGB(136, 136, 136)),
      .Brush_light_grey = CreateSolidBrush(RGB(221, 221, 221)),
      .Brush_cream = CreateSolidBrush(RGB(250, 246, 234)),
      .Brush_teal = CreateSolidBrush(RGB(21, 192, 168)),
      .Brush_dot = CreateSolidBrush(RGB(218, 34, 70)),
      .Brush_light_green = CreateSolidBrush(RGB(204, 255, 204)),
      .Pen_green = CreatePen(PS_SOLID, 1, RGB(0, 170, 17)),
      .Pen_red = CreatePen(PS_SOLID, 1, RGB(218, 34, 70)),
      .Pen_grey = CreatePen(PS_SOLID, 1, RGB(136, 136, 136)),
      .Pen_pitch = CreatePen(PS_SOLID, 3, RGB(218, 34, 70)),
      .Pen_octave = CreatePen(PS_SOLID, 1, RGB(136, 136, 136)),
      .Pen_semitone = CreatePen(PS_SOLID, 1, RGB(221, 221, 221)),
      .Font_huge = Create_font("Times", 48, 400),
      .Font_large_bold = Create_font("Times", 24, 700),
      .Font_bold = Create_font("Times", 18, 700),
      .Font_normal = Create_font("Times", 18, 400),
      .Font_small = Create_font("Times", 14, 400),
  };
  // Every call returns the same object. Its handles are made on the first call and are never
  // deleted.
  return resources;
}

}  // namespace lirko::control_ids
