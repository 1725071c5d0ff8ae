/*
 * Stands in for a display in tests. Top-level window notifications are dropped, and pictures are
 * read straight from the window manager. Wait blocks on a condition variable until Wake sets a
 * flag, which is cleared afterwards, so a Wake also ends a Wait that starts later. The input
 * helpers forward to raw input, Pump drains the queue and presents changed pictures, and Pixel and
 * Save_png read the stored picture.
 */
#include "platform/ui/hosts/host_headless.hpp"

#include <condition_variable>
#include <mutex>

#include "platform/ui/gdi.hpp"
#include "platform/ui/internal/host.hpp"
#include "platform/ui/png_writer.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform::headless {
namespace {

class Headless_host : public Host {
 public:
  // Forget_host runs first, so no other thread wakes this host while it is going.
  ~Headless_host() override { Forget_host(this); }
  void Shown(HWND, bool) override {}
  void Placed(HWND) override {}
  void Destroyed(HWND) override {}
  void Present(HWND) override {}
  void Wait() override {
    std::unique_lock guard(lock_);
    // The predicate covers spurious wakeups and a Wake that came before the Wait.
    woken_.wait(guard, [&] { return wake_; });
    // Clearing the flag makes the next Wait block again; several Wakes before one Wait end only
    // that Wait.
    wake_ = false;
  }
  void Wake() override {
    std::lock_guard guard(lock_);
    // The flag is set under the lock, so a waiter between checking it and sleeping cannot miss the
    // wake.
    wake_ = true;
    woken_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable woken_;
  bool wake_ = false;
};

}  // namespace

void Install() {
  // The static host is made once, so repeated Install calls hand over the same host.
  static Headless_host host;
  Set_host(&host);
}

void Mouse_move(HWND top, int x, int y) { Input_mouse(top, WM_MOUSEMOVE, x, y); }
void Mouse_down(HWND top, int x, int y) { Input_mouse(top, WM_LBUTTONDOWN, x, y); }
void Mouse_up(HWND top, int x, int y) { Input_mouse(top, WM_LBUTTONUP, x, y); }
void Wheel(HWND top, int x, int y, int delta) { Input_wheel(top, x, y, delta); }

void Key(HWND top, WPARAM virtual_key, std::string_view text, bool repeat) {
  Input_key(top, virtual_key, text, repeat);
}

// Digits, capitals and space use their own code as the virtual key, and lowercase maps to its
// capital ('a', 97, gives 65). '+' and '=' share VK_OEM_PLUS. Any other character gets key 0 but
// still sends its one-byte text.
void Type(HWND top, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    WPARAM key = 0;
    if (('0' <= c && c <= '9') || ('A' <= c && c <= 'Z') || c == ' ') key = static_cast<WPARAM>(c);
    if ('a' <= c && c <= 'z') key = static_cast<WPARAM>(c - 'a' + 'A');
    if (c == '+' || c == '=') key = VK_OEM_PLUS;
    if (c == '-') key = VK_OEM_MINUS;
    Input_key(top, key, text.substr(i, 1), false);
  }
}

void Resize(HWND top, int width, int height, bool minimised) { Input_size(top, width, height, minimised); }
void Close(HWND top) { Input_close(top); }

void Pump() {
  MSG msg;
  // The peek leaves WM_QUIT queued for the outer loop; only other messages are removed and
  // dispatched.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Present_changed_windows();
}

COLORREF Pixel(HWND top, int x, int y) {
  const Surface* picture = Window_picture(top);
  // x equal to the width, or y equal to the height, is already outside the picture.
  if (picture == nullptr || x < 0 || y < 0 || x >= picture->width || y >= picture->height) {
    return CLR_INVALID;
  }
  return Colour_of(picture->Pixel(x, y));
}

bool Save_png(HWND top, const std::string& path) {
  const Surface* picture = Window_picture(top);
  // With no picture, nothing is written and the result is false.
  return picture != nullptr && Write_png(*picture, path);
}

}  // namespace lirko::platform::headless
