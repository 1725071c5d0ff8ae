// A host shows the top-level windows of the window manager and feeds raw
// input back: the Qt host on a desktop, the headless host in tests.
//
// Threads: everything here runs on the main thread, except Host::Wake.
#pragma once

#include <string_view>

#include "platform/ui/surface.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform {

class Dialog_view;  // dialogs.hpp

// A host is made after the window manager, so the manager outlives it; each
// host calls Forget_host first thing in its destructor, so no thread wakes a
// host that is going.
class Host {
 public:
  Host();
  virtual ~Host() = default;
  // A top-level window was shown or hidden (also at its creation with WS_VISIBLE).
  virtual void Shown(HWND top, bool visible) = 0;
  // The program moved, resized or renamed a top-level window.
  virtual void Placed(HWND top) = 0;
  virtual void Destroyed(HWND top) = 0;
  // The picture of a top-level window changed since the last call.
  virtual void Present(HWND top) = 0;
  // Blocks until Wake is called or host input was handled. May return early.
  virtual void Wait() = 0;
  // Any thread: ends a Wait that is running or the next one.
  virtual void Wake() = 0;
  // How the host shows dialog boxes; nullptr when tests answer them.
  virtual Dialog_view* Dialogs() { return nullptr; }
  // The part of the screen windows may cover; a fixed screen without a display.
  virtual RECT Work_area() { return fixed_work_area; }

  static constexpr RECT fixed_work_area{0, 0, 1024, 768};
};

// The host in charge; nullptr (the default) waits on the queue alone.
void Set_host(Host* host);
Host* Current_host();
// Stops using `host` when it is the one in charge.
void Forget_host(Host* host);

// Raw input. Coordinates are in the client area of the top-level window.
// The mouse goes to the capturing window, or to the deepest visible enabled
// window under the point, as a posted message.
void Input_mouse(HWND top, UINT message, int x, int y);
// The wheel turned by `delta` (WHEEL_DELTA a notch, positive away from the user)
// with the pointer at (x, y): WM_MOUSEWHEEL reaches the window a click there would.
void Input_wheel(HWND top, int x, int y, int delta);
// A key pressed in a top-level window: WM_KEYDOWN with `virtual_key` (none when
// 0), then WM_CHAR for each Windows-1252 character of `text`, posted to the
// focus window when it is inside `top`, else to `top`. A window disabled, or
// inside a disabled one (the owner of a modal box), hears nothing.
void Input_key(HWND top, WPARAM virtual_key, std::string_view text, bool repeat);
// The user resized (or minimised, or restored) a top-level window: WM_SIZE is sent.
void Input_size(HWND top, int width, int height, bool minimised);
// The user asked to close a top-level window: WM_CLOSE is sent.
void Input_close(HWND top);

// The picture of a top-level window (its client area), or nullptr.
const Surface* Window_picture(HWND top);

// Presents every top-level window whose picture changed (the message loop
// does it before waiting; tests call it to flush).
void Present_changed_windows();

}  // namespace lirko::platform
