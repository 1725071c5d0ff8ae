/*
 * Holds the one process-wide Manager and the small helpers the window code shares: reading the
 * host under the manager's lock, a millisecond clock, checking handles against the live set,
 * signalling waiters and the host, and walks up the parent chain for a window's top-level window,
 * its offset inside it and whether every ancestor is shown.
 */
#include "platform/ui/internal/window_manager.hpp"

#include <chrono>

#include "platform/base/files.hpp"

namespace lirko::platform::window_manager {

Manager& The_manager() {
  static Manager manager;
  return manager;
}

Host* The_host() {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  return m.host;
}

DWORD Now_ms() {
  using namespace std::chrono;
  // The count is cut to 32 bits, so it wraps after about 49.7 days; only differences between two
  // readings stay meaningful.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The host is woken under the lock, so it cannot go away while it is being woken.
void Signal_locked(Manager& m) {
  ++m.events;
  m.changed.notify_all();
  if (m.host != nullptr) m.host->Wake();
}

bool Is_live(HWND window) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  return window != nullptr && m.live.count(window) != 0;
}

bool Check(HWND window) {
  if (Is_live(window)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

void Changed_layout() { ++The_manager().generation; }

LRESULT Call(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return window->window_class.lpfnWndProc(window, message, wparam, lparam);
}

HWND Top_of(HWND window) {
  while (window->parent != nullptr) window = window->parent;
  return window;
}

POINT Origin_in_top(HWND window) {
  POINT p{0, 0};
  // Adds each rect's left and top from the window up to the top-level, leaving out the top's own
  // rect: a child at (5,5) in a parent at (10,10) in the top gives (15,15).
  for (HWND w = window; w->parent != nullptr; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

bool Shown_in_tree(HWND window) {
  for (HWND w = window; w != nullptr; w = w->parent) {
    if (!w->visible || w->minimised) return false;
  }
  return true;
}

}  // namespace lirko::platform::window_manager
