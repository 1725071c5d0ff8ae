// The headless host: no display. Top-level windows live only as pictures;
// tests feed mouse and keyboard input and read pixels (or save a PNG while debugging).
// Message boxes stay recorded (see message_box.hpp).
//
// Threads: main thread, except that the waiting loop can be woken from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.hpp"

namespace lirko::platform::headless {

// Makes the headless host the current one (idempotent).
void Install();

// Mouse and keyboard input at client coordinates of a top-level window, as a user would
// give it; the messages reach windows through the queue.
void Mouse_move(HWND top, int x, int y);
void Mouse_down(HWND top, int x, int y);
void Mouse_up(HWND top, int x, int y);
// The wheel turned by `delta` (WHEEL_DELTA a notch, positive away from the user).
void Wheel(HWND top, int x, int y, int delta);
// A key pressed in a top-level window: its virtual key (0 for none) and the
// characters it types; the messages reach the focus window through the queue.
void Key(HWND top, WPARAM virtual_key, std::string_view text = {}, bool repeat = false);
// Each character typed on its own key (letters, digits, space, '+', '-', '=').
void Type(HWND top, std::string_view text);
// The user resized (or minimised, or restored) a top-level window, or asked to close it.
void Resize(HWND top, int width, int height, bool minimised);
void Close(HWND top);

// Dispatches every queued and paint message until the queue is empty (a quit
// message is left in place and ends the pumping), then presents the windows
// whose pictures changed to the host in charge.
void Pump();

// A pixel of a top-level window's picture (CLR_INVALID outside it).
COLORREF Pixel(HWND top, int x, int y);
bool Save_png(HWND top, const std::string& path);

}  // namespace lirko::platform::headless
