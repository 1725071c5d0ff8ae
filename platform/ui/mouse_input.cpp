// The window manager's mouse: which window a raw mouse event reaches, and capture.
#include <utility>

#include "platform/ui/internal/window_manager.hpp"
#include "platform/ui/rects.hpp"

namespace lirko::platform {

using namespace window_manager;

namespace {

HWND Child_at(HWND window, POINT p) {
  for (HWND child : window->children) {
    if (child->visible && child->enabled && PtInRect(&child->rect, p)) {
      return Child_at(child, POINT{p.x - child->rect.left, p.y - child->rect.top});
    }
  }
  return window;
}

}  // namespace

// The owner of a modal box must not hear clicks or keys on its children.
bool window_manager::Enabled_up_to_top(HWND window) {
  for (HWND w = window; w != nullptr; w = w->parent) {
    if (!w->enabled) return false;
  }
  return true;
}

bool window_manager::Resolve_mouse(Manager& m, Queued& q) {
  HWND top = q.msg.hwnd;
  if (m.live.count(top) == 0) return false;
  const POINT p = q.msg.pt;
  HWND target = m.live.count(m.capture) != 0 ? m.capture : Child_at(top, p);
  if (!Enabled_up_to_top(target)) return false;
  // Client (0, 0) of the target in the coordinates of `top`.
  POINT origin = Origin_in_top(target);
  const HWND target_top = Top_of(target);
  origin.x += target_top->rect.left - top->rect.left;
  origin.y += target_top->rect.top - top->rect.top;
  q.msg.hwnd = target;
  // The wheel, as on Windows, tells where the pointer is on the screen.
  q.msg.lParam =
      q.msg.message == WM_MOUSEWHEEL
          ? MAKELPARAM(static_cast<WORD>(p.x + top->rect.left), static_cast<WORD>(p.y + top->rect.top))
          : MAKELPARAM(static_cast<WORD>(p.x - origin.x), static_cast<WORD>(p.y - origin.y));
  return true;
}

HWND SetCapture(HWND window) {
  auto& m = The_manager();
  if (!Check(window)) return nullptr;
  const HWND previous = Is_live(m.capture) ? m.capture : nullptr;
  m.capture = window;
  if (previous != nullptr && previous != window) {
    Call(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return previous;
}

BOOL ReleaseCapture() {
  auto& m = The_manager();
  const HWND previous = std::exchange(m.capture, nullptr);
  if (Is_live(previous)) Call(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  auto& m = The_manager();
  return Is_live(m.capture) ? m.capture : nullptr;
}

}  // namespace lirko::platform
