// The window manager's side of the hosts: raw input in, pictures out.
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/ui/internal/host.hpp"
#include "platform/ui/internal/window_manager.hpp"

namespace lirko::platform {

using namespace window_manager;

void Set_host(Host* host) {
  auto& m = The_manager();
  // The host pointer is guarded by the manager lock, under which Present_changed_windows reads it.
  std::lock_guard guard(m.lock);
  m.host = host;
}

Host* Current_host() { return The_host(); }

// The manager is built before any host finishes construction, so static hosts are destroyed before
// the manager.
Host::Host() { (void)The_manager(); }

void Forget_host(Host* host) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  // Clears only the current host, so a host set later is not dropped.
  if (m.host == host) m.host = nullptr;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT) {
  // Only the work-area query is answered; without a host the fixed work area is returned.
  if (action != SPI_GETWORKAREA || value == nullptr) return FALSE;
  Host* host = The_host();
  *static_cast<RECT*>(value) = host != nullptr ? host->Work_area() : Host::fixed_work_area;
  return TRUE;
}

namespace {

void Post_raw(const MSG& msg, Raw raw) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  // Queued and signalled under the lock.
  m.posted.push_back(Queued{msg, raw});
  Signal_locked(m);
}

WPARAM Mouse_keys() { return The_manager().left_button_down ? MK_LBUTTON : 0; }

}  // namespace

void Input_mouse(HWND top, UINT message, int x, int y) {
  auto& m = The_manager();
  if (!Is_live(top)) return;
  // The button state is updated before Mouse_keys reads it, so a down message carries MK_LBUTTON
  // and an up message does not.
  if (message == WM_LBUTTONDOWN) m.left_button_down = true;
  if (message == WM_LBUTTONUP) m.left_button_down = false;
  Post_raw(MSG{top, message, Mouse_keys(), 0, Now_ms(), POINT{x, y}}, Raw::mouse);
}

void Input_wheel(HWND top, int x, int y, int delta) {
  if (!Is_live(top)) return;
  // The delta goes in the high word, cut to 16 bits; for example -120 becomes 0xFF88.
  const WPARAM wparam = Mouse_keys() | static_cast<WPARAM>(static_cast<WORD>(delta)) << 16;
  Post_raw(MSG{top, WM_MOUSEWHEEL, wparam, 0, Now_ms(), POINT{x, y}}, Raw::mouse);
}

void Input_key(HWND top, WPARAM virtual_key, std::string_view text, bool repeat) {
  if (!Is_live(top)) return;
  // Repeat count 1 in the low word, plus KF_REPEAT in the high word for a repeated key.
  const LPARAM lparam = 1 | (repeat ? LPARAM{KF_REPEAT} << 16 : 0);
  // A zero virtual key sends only the WM_CHAR messages, one per byte of text.
  if (virtual_key != 0) Post_raw(MSG{top, WM_KEYDOWN, virtual_key, lparam, Now_ms(), POINT{0, 0}}, Raw::key);
  for (const char c : text) {
    // Each byte goes through unsigned char, so bytes of 0x80 and above are not sign-extended.
    Post_raw(MSG{top, WM_CHAR, static_cast<unsigned char>(c), lparam, Now_ms(), POINT{0, 0}}, Raw::key);
  }
}

void Input_size(HWND top, int width, int height, bool minimised) {
  if (!Is_live(top)) return;
  if (minimised) {
    Minimise(top, true);
    return;
  }
  const RECT& r = top->rect;
  // An unchanged size means the window was restored from minimised.
  if (Width(r) == width && Height(r) == height) {
    Minimise(top, false);
    return;
  }
  top->minimised = false;
  Place_window(top, RECT{r.left, r.top, r.left + width, r.top + height}, true);
}

void Input_close(HWND top) {
  // As on Windows, a window disabled under a modal box cannot be closed by the user.
  if (Is_live(top) && top->enabled) Call(top, WM_CLOSE, 0, 0);
}

const Surface* Window_picture(HWND top) {
  // Only top-level windows own a picture.
  if (!Is_live(top) || top->parent != nullptr) return nullptr;
  return &top->picture;
}

void Present_changed_windows() {
  auto& m = The_manager();
  std::vector<HWND> tops;
  Host* host;
  {
    // The list and host are copied under the lock, so the lock is not held while Present runs.
    std::lock_guard guard(m.lock);
    tops = m.top_levels;
    host = m.host;
  }
  for (HWND top : tops) {
    if (!top->drawn) continue;
    // The drawn flag is cleared even when nothing is presented, so a hidden window's drawing is
    // not presented later.
    top->drawn = false;
    if (host != nullptr && top->visible) host->Present(top);
  }
}

}  // namespace lirko::platform
