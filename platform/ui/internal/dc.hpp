// Inside the platform layer only: the device context record and where its
// drawing lands. Main thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/ui/internal/window_tree.hpp"

namespace lirko::platform {

struct Device_context {
  HWND window = nullptr;  // a window's context; nullptr for memory and screen contexts
  bool own = false;       // kept by a CS_OWNDC window
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  COLORREF text_colour = 0;
  COLORREF bk_colour = 0x00FFFFFF;
  int bk_mode = OPAQUE;
  POINT current{0, 0};
  bool painting = false;
  RECT paint_clip{};  // client coordinates, while painting
  unsigned generation = ~0u;
  window_tree::Placement place;
  std::vector<RECT> clip;  // the visible parts as last worked out; kept to draw without allocating
};

namespace gdi {

// Where a context's drawing lands: the picture, the logical origin in it and
// the visible parts (picture coordinates, disjoint). The parts live in the
// context: a target is good until the context goes.
struct Target {
  Surface* surface = nullptr;
  POINT origin{0, 0};
  std::span<const RECT> clip;
};

Target Target_of(HDC dc);
// Fills a rectangle given in the context's coordinates.
void Fill(const Target& target, RECT rect, std::uint32_t pixel);
bool Is_dc(HDC dc);
// Registers an object made outside gdi.cpp so that DeleteObject and SelectObject know it.
void Track_object(HGDIOBJ object);
// Frees a window's own device context when the window goes.
void Delete_own_dc(HDC dc);

}  // namespace gdi

// The font a fresh context starts with (text.cpp).
HFONT Default_font();

}  // namespace lirko::platform
