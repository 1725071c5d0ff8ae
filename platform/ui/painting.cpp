// The window manager's painting: update areas, WM_PAINT when nothing is
// posted, and the device context a window paints with.
#include <utility>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/ui/internal/dc.hpp"
#include "platform/ui/internal/window_manager.hpp"
#include "platform/ui/rects.hpp"

namespace lirko::platform {

using namespace window_manager;

namespace {

// Stands for the whole client area: Add_update clips it to the window's size, so a 200 x 100
// window gets 0, 0, 200, 100.
constexpr RECT everything{0, 0, 1 << 30, 1 << 30};

// Each child gets the area in its own coordinates, and Add_update clips it and passes it further
// down, so an invalidation reaches the whole subtree unless WS_CLIPCHILDREN stops it at this
// level.
void Invalidate_children(HWND window, const RECT& r, bool erase) {
  if ((window->style & WS_CLIPCHILDREN) != 0) return;
  for (HWND child : window->children) {
    RECT in_child = r;
    OffsetRect(&in_child, -child->rect.left, -child->rect.top);
    Add_update(child, in_child, erase);
  }
}

// Depth first, a window before its children, children from the bottom of the z-order up; a hidden
// or minimised window keeps its whole subtree from being found.
HWND Needing_paint(HWND window) {
  if (!window->visible || window->minimised) return nullptr;
  if (!IsRectEmpty(&window->update)) return window;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
    if (HWND found = Needing_paint(*it)) return found;
  }
  return nullptr;
}

// Paints the window, then its children, where they need it.
void Paint_now(HWND window) {
  if (!IsRectEmpty(&window->update)) Call(window, WM_PAINT, 0, 0);
  // A copy, because WM_PAINT may create or destroy children; each child is checked for life before
  // it is painted.
  std::vector<HWND> children = window->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Is_live(*it) && (*it)->visible) Paint_now(*it);
  }
}

}  // namespace

namespace window_manager {

// The update area stays one bounding rectangle: invalidating 0,0,10,10 and then 50,50,60,60 leaves
// 0,0,60,60. Erase only turns on here, and BeginPaint or ValidateRect turn it off.
void Add_update(HWND window, RECT r, bool erase) {
  RECT client{0, 0, Width(window->rect), Height(window->rect)};
  if (!IntersectRect(&r, &r, &client)) return;
  UnionRect(&window->update, &window->update, &r);
  window->erase = window->erase || erase;
  Invalidate_children(window, r, erase);
}

void Invalidate_all(HWND window) { Add_update(window, everything, true); }

void Invalidate_uncovered(HWND window, const RECT& old_rect) {
  if (window->parent != nullptr) Add_update(window->parent, old_rect, true);
}

// The WM_PAINT is made fresh each time and nothing is removed, so it is offered again until the
// window's update area is emptied by BeginPaint or ValidateRect.
bool Paint_message(MSG* msg, HWND filter, UINT low, UINT high) {
  auto& m = The_manager();
  std::vector<HWND> tops;
  {
    std::lock_guard guard(m.lock);
    tops = m.top_levels;
  }
  for (HWND top : tops) {
    HWND window = Needing_paint(top);
    if (window == nullptr) continue;
    MSG paint{window, WM_PAINT, 0, 0, Now_ms(), POINT{0, 0}};
    if (!Matches(paint, filter, low, high)) continue;
    *msg = paint;
    return true;
  }
  return false;
}

}  // namespace window_manager

BOOL UpdateWindow(HWND window) {
  if (!Check(window)) return FALSE;
  if (Shown_in_tree(window)) Paint_now(window);
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (!Check(window)) return FALSE;
  Add_update(window, rect != nullptr ? *rect : everything, erase != 0);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  if (!Check(window)) return FALSE;
  if (rect == nullptr) {
    window->update = RECT{0, 0, 0, 0};
    window->erase = false;
    return TRUE;
  }
  // The update area is one rectangle: keep what a band cut off leaves whole.
  std::vector<RECT> rest;
  // With update 0,0,100,100, validating 0,0,100,40 keeps 0,40,100,100, but validating 40,40,60,60
  // leaves four pieces whose bounds are the whole area again.
  Subtract_rect(window->update, *rect, rest);
  RECT kept{0, 0, 0, 0};
  for (const RECT& r : rest) UnionRect(&kept, &kept, &r);
  window->update = kept;
  if (IsRectEmpty(&kept)) window->erase = false;
  return TRUE;
}

// The erase argument is not used; the result says whether there is anything left to paint.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  if (!Check(window)) return FALSE;
  if (rect != nullptr) *rect = window->update;
  return !IsRectEmpty(&window->update);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  *paint = PAINTSTRUCT{nullptr, FALSE, RECT{0, 0, 0, 0}};
  if (!Is_live(window)) return nullptr;
  // The update area goes over to this painting.
  const bool erase = std::exchange(window->erase, false);
  const RECT update = std::exchange(window->update, RECT{0, 0, 0, 0});
  HDC dc = GetDC(window);
  paint->hdc = dc;
  paint->rcPaint = update;
  dc->painting = true;
  dc->paint_clip = update;
  // fErase stays TRUE when the erase handler returned 0, telling the painter it must erase the
  // background itself.
  if (erase) paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr || !gdi::Is_dc(paint->hdc)) return FALSE;
  paint->hdc->painting = false;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

}  // namespace lirko::platform
