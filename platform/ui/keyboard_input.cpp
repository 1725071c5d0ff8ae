// The window manager's keyboard: the focus, and which window a raw key reaches.
#include "platform/ui/internal/window_manager.hpp"

namespace lirko::platform {

using namespace window_manager;

bool window_manager::Resolve_key(Manager& m, Queued& q) {
  const HWND top = q.msg.hwnd;
  if (m.live.count(top) == 0) return false;
  const HWND target = m.live.count(m.focus) != 0 && Top_of(m.focus) == top ? m.focus : top;
  // Under a modal box the owner and its children hear no keys.
  if (!Enabled_up_to_top(target)) return false;
  q.msg.hwnd = target;
  return true;
}

HWND SetFocus(HWND window) {
  auto& m = The_manager();
  if (window != nullptr && !Check(window)) return nullptr;
  const HWND previous = Is_live(m.focus) ? m.focus : nullptr;
  m.focus = window;
  if (previous == window) return previous;
  if (previous != nullptr) Call(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window != nullptr && Is_live(window) && m.focus == window) {
    Call(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

HWND GetFocus() {
  auto& m = The_manager();
  return Is_live(m.focus) ? m.focus : nullptr;
}

}  // namespace lirko::platform
