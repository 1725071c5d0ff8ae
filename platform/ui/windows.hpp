// Our own small window manager: window classes, top-level and child windows,
// the main thread's message queue, sent messages across threads, mouse capture
// and painting. A host (Qt or headless) shows the top-level windows and feeds
// raw input back.
//
// Threads: a window belongs to the thread that created it (the main thread);
// every operation on windows runs there, except PostMessageA, SendMessageA,
// IsWindow and Wake_waiting_threads, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/base/error_codes.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_OWNDC = 0x0020;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                             WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_USER = 0x0400;

// Word parameter of WM_SIZE.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Mouse key state in the word parameter of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// The wheel: the high word of WM_MOUSEWHEEL's word parameter counts this much a notch,
// positive away from the user; its long parameter is the pointer in screen coordinates.
inline constexpr int WHEEL_DELTA = 120;
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wparam) {
  return static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
}

// Virtual keys in WM_KEYDOWN's word parameter (letters and digits are their
// upper-case ASCII codes). KF_REPEAT in the high word of its long parameter, and of
// WM_CHAR's, marks a key held down (a repeat); WM_CHAR carries a Windows-1252 character.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_ADD = 0x6B;
inline constexpr WPARAM VK_SUBTRACT = 0x6D;
inline constexpr WPARAM VK_OEM_PLUS = 0xBB;
inline constexpr WPARAM VK_OEM_MINUS = 0xBD;
inline constexpr WORD KF_REPEAT = 0x4000;

// ShowWindow commands (SW_HIDE and SW_SHOWNORMAL, which the shell takes too, are in types.hpp).
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr HWND HWND_TOP = nullptr;

// Get/SetWindowLongPtrA.
inline constexpr int GWLP_USERDATA = -21;

// PeekMessageA.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Cursors and icons. Ids are small numbers passed as names, as on Windows.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDI_APPLICATION = reinterpret_cast<const char*>(32512);
// The host draws its own cursor and window icon: these only give handles
// (never nullptr) that window classes can carry.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HICON LoadIconA(HINSTANCE instance, const char* name);

// Classes. Registering a name twice fails (last error ERROR_CLASS_ALREADY_EXISTS).
ATOM RegisterClassA(const WNDCLASSA* window_class);
BOOL UnregisterClassA(const char* class_name, HINSTANCE instance);

// Windows. A top-level window's rectangle is its client area: decorations
// belong to the host. Children take their position in the parent's client
// area and `menu` as their child identifier. A size no screen holds (see
// limits.hpp) is refused with ERROR_INVALID_PARAMETER, here and in MoveWindow.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);  // any thread
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL UpdateWindow(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);  // screen coordinates
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
HWND GetParent(HWND window);
int GetDlgCtrlID(HWND window);
HWND GetDlgItem(HWND parent, int id);
BOOL EnableWindow(HWND window, BOOL enable);  // returns whether it was disabled
BOOL IsWindowEnabled(HWND window);
BOOL SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* buffer, int size);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);

// SystemParametersInfoA: SPI_GETWORKAREA puts the part of the screen that
// windows may cover (screen coordinates) in the RECT `value` points to. The
// headless host's screen is 1024 x 768, all of it work area. Other actions fail.
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
BOOL SystemParametersInfoA(UINT action, UINT parameter, void* value, UINT flags);

// Messages.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);  // any thread
// The window's thread runs the procedure at once; any other thread waits
// until the window's thread has dispatched it, serving messages sent to
// itself meanwhile. A window destroyed before it is served answers 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);  // any thread
// Blocks until a message arrives; FALSE for WM_QUIT. Sent messages are served
// inside; WM_PAINT comes when nothing is posted and a window needs painting.
BOOL GetMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exit_code);

// Waits until `done` answers true, serving the messages sent to this thread
// meanwhile (so a thread that waits for another one that is sending to it
// cannot deadlock). `done` is asked under the window manager's lock: it must
// be quick and call nothing here. Whoever makes it true calls
// Wake_waiting_threads.
void Wait_serving_messages(const std::function<bool()>& done);  // any thread
void Wake_waiting_threads();                                    // any thread
// Whether this thread is running the procedure for a message that `sender`
// sent and is still waiting on: waiting for `sender` now would never end.
bool Is_serving_send_from(std::thread::id sender);  // any thread

// Mouse capture.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Keyboard focus: the window that keyboard input reaches (else the top-level
// window it was typed into). SetFocus sends WM_KILLFOCUS to the window that had
// it and WM_SETFOCUS to the new one; nullptr takes it from everyone. A window
// that is destroyed or disabled, or inside one that is, loses it.
HWND SetFocus(HWND window);
HWND GetFocus();

// Painting.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

}  // namespace lirko::platform
