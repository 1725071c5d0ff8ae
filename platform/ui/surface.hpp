// A 32-bit BGRA picture in memory: the pixels of a bitmap or of a top-level
// window. Rows may be stored top-down or bottom-up; Row(y) counts from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lirko::platform {

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> storage;
  std::uint32_t* top_row = nullptr;  // first pixel of the top row
  std::ptrdiff_t stride = 0;         // pixels from one row to the next one down

  // A zeroed picture; bottom_up stores the bottom row first in memory.
  void Allocate(int new_width, int new_height, bool bottom_up) {
    width = new_width > 0 ? new_width : 0;
    height = new_height > 0 ? new_height : 0;
    storage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    stride = bottom_up ? -static_cast<std::ptrdiff_t>(width) : width;
    top_row = storage.empty()
                  ? nullptr
                  : storage.data() + (bottom_up ? static_cast<std::ptrdiff_t>(height - 1) * width : 0);
  }
  std::uint32_t* Row(int y) const { return top_row + static_cast<std::ptrdiff_t>(y) * stride; }
  std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
};

}  // namespace lirko::platform
