/*
 * Paints every built-in picture once and serves them by name, and maps control and bitmap
 * identifiers to the text of their names. Paint_library asks picture_painter for each kind, paints
 * it in Blue_grey and keeps its name, header and pixels. The_library holds the result in a
 * function-local static, and painted_at_start forces that build during static initialisation.
 * Find_builtin and Builtin_names both read this shared library.
 */
#include "skin/resources_pkg.hpp"

#include <vector>

#include "skin/picture_painter.hpp"
#include "support/common_types.hpp"

namespace lirko::resources_pkg {
namespace {

// Each identifier expands to the string of its own name, so element n of each array names the nth
// enumerator listed.
#define LIRKO_ENUM_IMAGE(name) #name,
constexpr std::array<std::string_view, Control_id_count> control_images{
    LIRKO_CONTROL_IDS(LIRKO_ENUM_IMAGE)};
constexpr std::array<std::string_view, Bitmap_id_count> bitmap_images{
    LIRKO_BITMAP_IDS(LIRKO_ENUM_IMAGE)};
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

Bitmap_header Header_of(int width, int height) {
  Bitmap_header header;
  header.width = width;
  header.height = height;
  header.size_image = static_cast<std::uint32_t>(width * height * 4 + 2);
  return header;
}

Library Paint_library() {
  Library library;
  // One entry per kind the painter reports; names keeps the same order as entries.
  for (const auto& kind : picture_painter::Kinds()) {
    auto picture = picture_painter::Paint(kind.name, picture_painter::Blue_grey());
    library.entries.push_back({kind.name, Header_of(kind.width, kind.height), std::move(picture.pixels)});
    library.names.push_back(kind.name);
  }
  return library;
}

// Painted once, on first use, and kept until the process ends.
const Library& The_library() {
  static const Library library = Paint_library();
  return library;
}

// Painted before the main procedure starts, as the program expects of its resources.
[[maybe_unused]] const Library& painted_at_start = The_library();

}  // namespace

Control_id To_control_id(std::int32_t value) {
  // checked::In_range rejects values outside 0 to Control_id_count - 1 before the cast.
  return static_cast<Control_id>(checked::In_range(value, 0, Control_id_count - 1));
}

std::string_view Image(Control_id id) {
  return control_images[checked::Index(static_cast<int>(id), control_images.size())];
}

std::string_view Image(Bitmap_id id) {
  return bitmap_images[checked::Index(static_cast<int>(id), bitmap_images.size())];
}

Builtin_bitmap Find_builtin(std::string_view name) {
  // Linear search by exact name; the first match wins.
  for (const auto& entry : The_library().entries) {
    if (entry.name == name) return {entry.header, entry.pixels};
  }
  // An unknown name gives zero width, height and size_image and no pixels; size_image is cleared
  // because Header_of computes a nonzero one even for 0 by 0.
  Bitmap_header empty = Header_of(0, 0);
  empty.size_image = 0;
  return {empty, {}};
}

// The span views the static library, so it stays valid for the rest of the process.
std::span<const std::string_view> Builtin_names() { return The_library().names; }

}  // namespace lirko::resources_pkg
