// The bitmap store: one 32-bit picture with alpha per bitmap identifier,
// filled from skin bitmap files or from the built-in library, and the copy,
// stretch and alpha-composition operations that draw from it.
//
// Pixel layout everywhere: 4 bytes a pixel (blue, green, red, alpha), no row
// padding, rows bottom-up (the first row in memory is the picture's bottom row).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/gdi.hpp"
#include "skin/control_ids.hpp"

namespace lirko::bitmaps {

using control_ids::Bitmap_header;
using control_ids::Bitmap_id;

struct Bitmap_record {
  Bitmap_header header;
  platform::HBITMAP drawable;      // a DIB section; null for an empty picture
  std::span<std::uint8_t> pixels;  // the section's width x height x 4 bytes
  Bitmap_id identifier;
};

// Reads and checks a 32-bit, 72 dpi, bottom-up BMP file and adds it under `id`.
// A file that cannot be opened or breaks a rule: the warning box "Error during
// software initialization" with the rule's text and the file name, then
// BYTE_IO.FILE_ERROR; a file ending inside its headers raises the byte reader's
// error without a box. The store is unchanged on failure. A picture larger than
// a screen shows (platform/ui/limits.hpp), or one the store's budget (256 MiB
// of pixels in all) cannot take, is refused with "Error while reading the
// bitmap" before its pixels are read. Bytes after the pixels are never read.
void Load_bitmap_file(const std::string& name, Bitmap_id id);
// The same on the bytes of a file held in memory; `name` is the file name the
// messages show.
void Read_bitmap_bytes(std::span<const std::uint8_t> bytes, const std::string& name, Bitmap_id id);
// Adds the built-in picture of that name (exact match); an unknown name adds an
// empty picture.
void Load_builtin_bitmap(std::string_view name, Bitmap_id id);
// Puts a copy of the picture in front of the store: it hides earlier ones of the same id.
void Add_bitmap(Bitmap_id id, const Bitmap_header& header, std::span<const std::uint8_t> pixels);
// Empties the store.
void Free_bitmaps();

// The latest picture added under `id`, or null.
const Bitmap_record* Find_bitmap(Bitmap_id id);
// Its size; 0 when the store holds none.
std::int32_t Bitmap_width(Bitmap_id id);
std::int32_t Bitmap_height(Bitmap_id id);

// The main window's back-buffer, a memory context that holds the main background
// image; set once it exists. The blends over the window read from it. Setting
// another one (or null) first gives the previous one back what it held and
// frees the background image made for it.
void Set_back_buffer(platform::HDC back_buffer);
// That memory context, or null before it is set: controls copy their background from it.
platform::HDC Back_buffer();
// Rebuilds the main background image: the background bitmap stretched to the
// window's outer size. Nothing without a background bitmap or a back-buffer.
void Stretch_background(std::int32_t window_width, std::int32_t window_height);

// The drawing operations below draw nothing for an identifier the store lacks or
// holds as an empty picture (width or height 0 or less).
//
// Opaque copy at the bitmap's natural size, top-left corner at (x, y). A copy the
// system refuses logs "Erreur GDI" and raises FATAL_ERROR.
void Draw_bitmap(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y);
// Opaque copies stretched to `height` (the bitmap's own width) or to `width`.
void Stretch_bitmap_vertically(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y,
                               std::int32_t height);
void Stretch_bitmap_horizontally(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y,
                                 std::int32_t width);
// The bitmap composed over the main background image under the place it takes in
// the window, for a control at (control_x, control_y): drawing twice gives the
// same picture. The result goes to (x, y) of the surface.
void Blend_over_window(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y,
                       std::int32_t control_x, std::int32_t control_y);
// The bitmap composed over the pixels of `background` at (x, y) counted from its
// top, for a surface that shows `background` at (0, 0). Nothing when either is
// missing or the place does not lie inside the background.
void Blend_over_bitmap(platform::HDC surface, Bitmap_id id, Bitmap_id background, std::int32_t x,
                       std::int32_t y);

// The alpha rule for one pixel: alpha 255 copies blue, green and red, 0 keeps the
// background, otherwise (background x (255 - A) + source x A) / 255, truncated.
// The background's alpha byte is never changed.
void Blend_pixel(const std::uint8_t* source, std::uint8_t* background);
// Blends the source picture into the target with its bottom-left corner at column
// x, memory row y; clipped to the target. Nothing when an array is absent or
// (x, y) lies outside the target.
void Blend_into_pixels(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                       std::uint8_t* target, std::int32_t target_width, std::int32_t target_height,
                       std::int32_t x, std::int32_t y);

}  // namespace lirko::bitmaps
