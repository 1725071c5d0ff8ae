// Inside the platform layer only: what drawing needs from the window manager.
// Main thread.
#pragma once

#include <vector>

#include "platform/ui/surface.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform::window_tree {

// Where a window's client area lands in its top-level picture.
struct Placement {
  Surface* picture = nullptr;  // nullptr for a destroyed window
  POINT origin{0, 0};          // client (0, 0) in picture coordinates
  std::vector<RECT> visible;   // disjoint, in picture coordinates
};

// IsWindow for drawing.
bool Exists(HWND window);
// Changes whenever any window moves, resizes, shows, hides, appears or goes.
unsigned Generation();
Placement Place(HWND window);
// The top-level picture holding `window` was drawn into.
void Mark_drawn(HWND window);

bool Has_own_dc(HWND window);
// The window's own device context (created by drawing on first use).
HDC Own_dc(HWND window);
void Set_own_dc(HWND window, HDC dc);

}  // namespace lirko::platform::window_tree
