// A 32-bit BGRA picture in memory: the pixels of a bitmap or of a top-level
// window. Rows may be stored top-down or bottom-up; Row(y) counts from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace lirko::platform {

// Move-only: a copy is made on purpose, with Clone.
struct Surface {
  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  Surface(Surface&& other) noexcept { *this = std::move(other); }
  Surface& operator=(Surface&& other) noexcept {
    if (this == &other) return *this;
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    storage = std::move(other.storage);
    other.storage.clear();
    top_row = std::exchange(other.top_row, nullptr);
    stride = std::exchange(other.stride, 0);
    return *this;
  }

  // The same pixels in storage of its own, stored the same way up.
  Surface Clone() const {
    Surface copy;
    copy.width = width;
    copy.height = height;
    copy.storage = storage;
    copy.stride = stride;
    copy.top_row = top_row == nullptr ? nullptr : copy.storage.data() + (top_row - storage.data());
    return copy;
  }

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
