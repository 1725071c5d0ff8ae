#include "skin/bitmaps.hpp"

#include <algorithm>
#include <array>
#include <forward_list>
#include <limits>
#include <vector>

#include "platform/ui/limits.hpp"
#include "support/byte_io.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::bitmaps {
namespace {

// Newest first: a lookup takes the first match, so a later picture hides an earlier one.
std::forward_list<Bitmap_record> store;

platform::HDC back_buffer = nullptr;
// The background image selected into the back-buffer, and what it held before.
platform::HBITMAP background = nullptr;
platform::HGDIOBJ held_before = nullptr;

// A 32-bit bottom-up section; its pixels through `bits`.
platform::HBITMAP New_section(std::int32_t width, std::int32_t height, void** bits) {
  platform::BITMAPINFO info{};
  info.bmiHeader = {40, width, height, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
  return platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, bits, nullptr, 0);
}

// A memory context holding one bitmap while it is drawn from or into; the bitmap
// is let go at the end, so that it can be deleted later.
class Bitmap_context {
 public:
  explicit Bitmap_context(platform::HBITMAP bitmap)
      : dc_(platform::CreateCompatibleDC(nullptr)), previous_(platform::SelectObject(dc_, bitmap)) {}
  Bitmap_context(const Bitmap_context&) = delete;
  Bitmap_context& operator=(const Bitmap_context&) = delete;
  ~Bitmap_context() {
    platform::SelectObject(dc_, previous_);
    platform::DeleteDC(dc_);
  }
  platform::HDC Get() const { return dc_; }

 private:
  platform::HDC dc_;
  platform::HGDIOBJ previous_;
};

// An opaque copy of the whole bitmap into the w x h rectangle at (x, y).
void Stretch(platform::HDC surface, const Bitmap_record& bitmap, std::int32_t x, std::int32_t y, std::int32_t w,
             std::int32_t h) {
  const Bitmap_context source(bitmap.drawable);
  platform::StretchBlt(surface, x, y, w, h, source.Get(), 0, 0, bitmap.header.width, bitmap.header.height,
                       platform::SRCCOPY);
}

// A temporary picture of a bitmap's size, filled by `fill`, then the bitmap blended
// over it with the alpha rule and the result copied to (x, y) of the surface. A
// failing copy is ignored.
template <typename Fill>
void Compose(platform::HDC surface, const Bitmap_record& bitmap, std::int32_t x, std::int32_t y, Fill fill) {
  const std::int32_t w = bitmap.header.width, h = bitmap.header.height;
  void* bits = nullptr;
  const platform::HBITMAP temporary = New_section(w, h, &bits);
  if (temporary == nullptr) return;
  {
    const Bitmap_context work(temporary);
    fill(work.Get(), static_cast<std::uint8_t*>(bits));
    Blend_into_pixels(bitmap.pixels.data(), w, h, static_cast<std::uint8_t*>(bits), w, h, 0, 0);
    platform::BitBlt(surface, x, y, w, h, work.Get(), 0, 0, platform::SRCCOPY);
  }
  platform::DeleteObject(temporary);
}

constexpr std::string_view caption = error_report::init_error_caption;

enum Refusal {
  missing_file,
  not_a_bitmap,
  bad_header_size,
  top_down,
  bad_planes,
  not_32_bits,
  compressed,
  bad_horizontal_density,
  bad_vertical_density,
  not_true_colour,
  read_error,
};

constexpr std::array<std::string_view, 11> refusal_texts{
    "Missing bitmap file",
    "This file is not a valid bitmap file",
    "Invalid header size",
    "Invalid top-down image",
    "Invalid number of planes",
    "This bitmap is not in 32 bits",
    "Invalid bitmap: compressed",
    "Horizontal density /= 72 dpi",
    "Vertical density /= 72 dpi",
    "This bit maps is not in true color",
    "Error while reading the bitmap",
};

constexpr std::int32_t density_72_dpi = 2834;

[[noreturn]] void Refuse(Refusal why, const std::string& name) {
  error_report::Error_box(caption,
                          std::string(refusal_texts[why]) + std::string(error_report::line_break) + name);
  throw byte_io::FILE_ERROR(std::string(refusal_texts[why]));
}

// Closes the file however the reading ends.
class Open_file {
 public:
  explicit Open_file(byte_io::File_type file) : file_(file) {}
  Open_file(const Open_file&) = delete;
  Open_file& operator=(const Open_file&) = delete;
  ~Open_file() { byte_io::Close(file_); }
  byte_io::File_type Get() const { return file_; }

 private:
  byte_io::File_type file_;
};

constexpr std::size_t headers_size = 54;  // the pixels follow the two headers

// Little-endian fields read one after the other from the bytes of a file. Reading
// past their end raises the byte reader's error, as a file that ends there does.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t Take(std::size_t count) {
    if (bytes_.size() - at_ < count) throw byte_io::FILE_ERROR("end of file");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += count;
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The file header's type; the rest of it is not used (the pixels follow the
// headers whatever the offset field says).
std::uint32_t Take_file_header(Fields& in) {
  const std::uint32_t type = in.Take(2);
  in.Take(4);  // file size
  in.Take(4);  // two reserved words
  in.Take(4);  // pixel offset
  return type;
}

Bitmap_header Take_information_header(Fields& in) {
  Bitmap_header h;
  h.size = in.Take(4);
  h.width = static_cast<std::int32_t>(in.Take(4));
  h.height = static_cast<std::int32_t>(in.Take(4));
  h.planes = static_cast<std::uint16_t>(in.Take(2));
  h.bits_per_pixel = static_cast<std::uint16_t>(in.Take(2));
  h.compression = in.Take(4);
  h.image_size = in.Take(4);
  h.x_pixels_per_metre = static_cast<std::int32_t>(in.Take(4));
  h.y_pixels_per_metre = static_cast<std::int32_t>(in.Take(4));
  h.colours_used = in.Take(4);
  h.important_colours = in.Take(4);
  return h;
}

// The rules of the information header, checked in this order.
void Check(const Bitmap_header& h, const std::string& name) {
  const struct {
    bool broken;
    Refusal why;
  } rules[] = {
      {h.size != 40, bad_header_size},
      {h.height < 1, top_down},
      {h.planes != 1, bad_planes},
      {h.bits_per_pixel != 32, not_32_bits},
      {h.compression != 0, compressed},
      {h.x_pixels_per_metre != density_72_dpi, bad_horizontal_density},
      {h.y_pixels_per_metre != density_72_dpi, bad_vertical_density},
      {h.colours_used != 0, not_true_colour},
  };
  for (const auto& rule : rules) {
    if (rule.broken) Refuse(rule.why, name);
  }
}

// Width x height x 4, or 0 when that is not positive. A product too large for
// 64 bits saturates: no screen shows it, so it is refused as it should be.
std::int64_t Byte_count(const Bitmap_header& h) {
  const std::int64_t pixels = static_cast<std::int64_t>(h.width) * h.height;  // |w|, |h| <= 2^31
  if (pixels <= 0) return 0;
  return pixels > std::numeric_limits<std::int64_t>::max() / 4 ? std::numeric_limits<std::int64_t>::max()
                                                               : pixels * 4;
}

// Pixel bytes the whole store may hold: two pictures of a whole 8K screen. Past
// it a skin that names many large files is refused rather than kept.
constexpr std::int64_t store_budget = 2 * platform::max_picture_bytes;
std::int64_t stored_bytes = 0;

// Whether the store can take a picture of that header: empty (it costs nothing),
// or no larger than a screen shows and within the store's budget.
bool Affordable(const Bitmap_header& h) {
  const std::int64_t count = Byte_count(h);
  return count == 0 || (platform::Fits_screen(h.width, h.height) && stored_bytes + count <= store_budget);
}

// The two headers at the start of `bytes`, checked, and within bounds.
Bitmap_header Checked_header(std::span<const std::uint8_t> bytes, const std::string& name) {
  Fields in(bytes);
  if (Take_file_header(in) != 0x4D42) Refuse(not_a_bitmap, name);
  const Bitmap_header header = Take_information_header(in);
  Check(header, name);
  if (!Affordable(header)) Refuse(read_error, name);
  return header;
}

// Adds the picture once its pixels are all there.
void Add_read_bitmap(Bitmap_id id, const Bitmap_header& header, std::span<const std::uint8_t> pixels,
                     const std::string& name) {
  const auto count = static_cast<std::size_t>(Byte_count(header));
  if (pixels.size() < count) Refuse(read_error, name);
  Add_bitmap(id, header, pixels.first(count));
}

// The picture to draw for `id`: none when the store lacks it or holds an empty one
// (a file of width 0 or less), so that neither is drawn.
const Bitmap_record* Drawable(Bitmap_id id) {
  const Bitmap_record* bitmap = Find_bitmap(id);
  return bitmap == nullptr || bitmap->drawable == nullptr ? nullptr : bitmap;
}

}  // namespace

void Load_bitmap_file(const std::string& name, Bitmap_id id) {
  byte_io::File_type handle{};
  try {
    handle = byte_io::Open(name);
  } catch (...) {
    Refuse(missing_file, name);
  }
  const Open_file file(handle);
  const Bitmap_header header = Checked_header(byte_io::Read_up_to(file.Get(), headers_size), name);
  std::vector<std::uint8_t> pixels;
  try {
    pixels = byte_io::Read_up_to(file.Get(), static_cast<std::size_t>(Byte_count(header)));
  } catch (const byte_io::FILE_ERROR&) {
    Refuse(read_error, name);
  }
  Add_read_bitmap(id, header, pixels, name);
}

void Read_bitmap_bytes(std::span<const std::uint8_t> bytes, const std::string& name, Bitmap_id id) {
  const Bitmap_header header = Checked_header(bytes, name);
  Add_read_bitmap(id, header, bytes.subspan(headers_size), name);
}

void Load_builtin_bitmap(std::string_view name, Bitmap_id id) {
  const control_ids::Builtin_bitmap builtin = control_ids::Find_builtin(name);
  Add_bitmap(id, builtin.header, builtin.pixels);
}

void Add_bitmap(Bitmap_id id, const Bitmap_header& header, std::span<const std::uint8_t> pixels) {
  const auto count = static_cast<std::size_t>(Byte_count(header));
  void* bits = nullptr;
  const platform::HBITMAP drawable = count == 0 ? nullptr : New_section(header.width, header.height, &bits);
  std::span<std::uint8_t> memory;
  if (drawable != nullptr) {
    memory = {static_cast<std::uint8_t*>(bits), count};
    std::copy_n(pixels.begin(), std::min(count, pixels.size()), memory.begin());
    stored_bytes += static_cast<std::int64_t>(count);
  }
  store.push_front({header, drawable, memory, id});
}

void Free_bitmaps() {
  for (const Bitmap_record& record : store) {
    if (record.drawable != nullptr) platform::DeleteObject(record.drawable);
  }
  store.clear();
  stored_bytes = 0;
}

const Bitmap_record* Find_bitmap(Bitmap_id id) {
  const auto found = std::find_if(store.begin(), store.end(),
                                  [id](const Bitmap_record& record) { return record.identifier == id; });
  return found == store.end() ? nullptr : &*found;
}

std::int32_t Bitmap_width(Bitmap_id id) {
  const Bitmap_record* bitmap = Find_bitmap(id);
  return bitmap == nullptr ? 0 : bitmap->header.width;
}

std::int32_t Bitmap_height(Bitmap_id id) {
  const Bitmap_record* bitmap = Find_bitmap(id);
  return bitmap == nullptr ? 0 : bitmap->header.height;
}

void Set_back_buffer(platform::HDC dc) {
  if (background != nullptr) {
    platform::SelectObject(back_buffer, held_before);
    platform::DeleteObject(background);
    background = nullptr;
    held_before = nullptr;
  }
  back_buffer = dc;
}

platform::HDC Back_buffer() { return back_buffer; }

void Stretch_background(std::int32_t window_width, std::int32_t window_height) {
  const Bitmap_record* picture = Drawable(Bitmap_id::MAIN_BACKGROUND_ID);
  if (picture == nullptr || back_buffer == nullptr) return;
  void* bits = nullptr;
  const platform::HBITMAP section = New_section(window_width, window_height, &bits);
  if (section == nullptr) return;
  const platform::HGDIOBJ previous = platform::SelectObject(back_buffer, section);
  if (background == nullptr) {
    held_before = previous;
  } else {
    platform::DeleteObject(background);
  }
  background = section;
  Stretch(back_buffer, *picture, 0, 0, window_width, window_height);
}

void Draw_bitmap(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y) {
  const Bitmap_record* bitmap = Drawable(id);
  if (bitmap == nullptr) return;
  const Bitmap_context source(bitmap->drawable);
  if (!platform::BitBlt(surface, x, y, bitmap->header.width, bitmap->header.height, source.Get(), 0, 0,
                        platform::SRCCOPY)) {
    log::Put("Erreur GDI");
    log::Put("Affiche_bitmap");
    log::Put("code=" + log::Image(platform::GetLastError()));
    log::New_Line();
    throw common_types::FATAL_ERROR("Affiche_bitmap: BitBlt");
  }
}

void Stretch_bitmap_vertically(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y,
                               std::int32_t height) {
  if (const Bitmap_record* bitmap = Drawable(id)) Stretch(surface, *bitmap, x, y, bitmap->header.width, height);
}

void Stretch_bitmap_horizontally(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y,
                                 std::int32_t width) {
  if (const Bitmap_record* bitmap = Drawable(id)) Stretch(surface, *bitmap, x, y, width, bitmap->header.height);
}

void Blend_over_window(platform::HDC surface, Bitmap_id id, std::int32_t x, std::int32_t y,
                       std::int32_t control_x, std::int32_t control_y) {
  const Bitmap_record* bitmap = Drawable(id);
  if (bitmap == nullptr) return;
  Compose(surface, *bitmap, x, y, [&](platform::HDC work, std::uint8_t*) {
    platform::BitBlt(work, 0, 0, bitmap->header.width, bitmap->header.height, back_buffer, x + control_x,
                     y + control_y, platform::SRCCOPY);
  });
}

void Blend_over_bitmap(platform::HDC surface, Bitmap_id id, Bitmap_id background, std::int32_t x,
                       std::int32_t y) {
  const Bitmap_record* bitmap = Drawable(id);
  const Bitmap_record* under = Drawable(background);
  if (bitmap == nullptr || under == nullptr) return;
  const std::int32_t w = bitmap->header.width, h = bitmap->header.height;
  const std::int32_t bw = under->header.width, bh = under->header.height;
  if (x < 0 || y < 0 || x + w > bw || y + h > bh) return;
  Compose(surface, *bitmap, x, y, [&](platform::HDC, std::uint8_t* pixels) {
    // Memory rows of the background from bh - y - h on, columns from x.
    for (std::int32_t row = 0; row < h; ++row) {
      const std::uint8_t* from = under->pixels.data() +
                                 (static_cast<std::size_t>(bh - y - h + row) * bw + x) * 4;
      std::copy_n(from, static_cast<std::size_t>(w) * 4, pixels + static_cast<std::size_t>(row) * w * 4);
    }
  });
}

void Blend_pixel(const std::uint8_t* source, std::uint8_t* background) {
  const unsigned alpha = source[3];
  if (alpha == 0) return;
  for (int c = 0; c < 3; ++c) {
    background[c] = alpha == 255
                        ? source[c]
                        : static_cast<std::uint8_t>((background[c] * (255 - alpha) + source[c] * alpha) / 255);
  }
}

void Blend_into_pixels(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                       std::uint8_t* target, std::int32_t target_width, std::int32_t target_height,
                       std::int32_t x, std::int32_t y) {
  if (source == nullptr || target == nullptr) return;
  if (x < 0 || x >= target_width || y < 0 || y >= target_height) return;
  const std::int32_t columns = std::min(width, target_width - x);
  const std::int32_t rows = std::min(height, target_height - y);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      Blend_pixel(source + (static_cast<std::size_t>(r) * width + c) * 4,
                  target + ((static_cast<std::size_t>(y + r)) * target_width + x + c) * 4);
    }
  }
}

}  // namespace lirko::bitmaps
