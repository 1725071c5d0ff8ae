// Inside the window manager only: the state its units share (windows, classes,
// the posted queue, sent messages, capture, the host) and the helpers they
// lend each other.
//
// Threads: the lock guards the fields marked so; the windows themselves are
// touched on their owner's thread only.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/ui/internal/host.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform {

struct Window {
  WNDCLASSA window_class{};
  std::string title;
  DWORD style = 0;
  HWND parent = nullptr;
  std::vector<HWND> children;  // top of the z-order first
  int id = 0;
  RECT rect{};  // in the parent's client area; a top-level window's in screen coordinates
  bool visible = false;
  bool enabled = true;
  bool minimised = false;
  bool needs_first_size = false;
  RECT update{};
  bool erase = false;
  LONG_PTR user_data = 0;
  std::thread::id owner;
  HDC own_dc = nullptr;
  Surface picture;  // top-level windows only
  bool drawn = false;
};

namespace window_manager {

struct Pending_send {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  std::thread::id sender;
  LRESULT result = 0;
  bool done = false;
};

// Raw input names its top-level window; its target is chosen when it is taken.
enum class Raw : std::uint8_t { no, mouse, key };

struct Queued {
  MSG msg;
  Raw raw;
};

struct Class_entry {
  WNDCLASSA window_class;
  std::string name;
};

struct Manager {
  std::mutex lock;
  std::condition_variable changed;
  // Under the lock:
  unsigned events = 0;  // counts posts, sends, answers and wake-ups
  std::map<std::string, Class_entry, std::less<>> classes;
  std::unordered_set<HWND> live;
  std::vector<HWND> top_levels;
  std::deque<Queued> posted;
  bool quit = false;
  int quit_code = 0;
  std::map<std::thread::id, std::deque<Pending_send*>> inboxes;
  Host* host = nullptr;
  // Main thread only:
  HWND capture = nullptr;
  HWND focus = nullptr;
  bool left_button_down = false;
  unsigned generation = 0;
};

Manager& The_manager();
Host* The_host();
DWORD Now_ms();
// Counts an event and wakes the threads waiting on the queue and the host (lock held).
void Signal_locked(Manager& m);

bool Is_live(HWND window);
// Is_live, else ERROR_INVALID_WINDOW_HANDLE.
bool Check(HWND window);
// Some window moved, resized, showed, hid, appeared or went.
void Changed_layout();
LRESULT Call(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

HWND Top_of(HWND window);
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
// Client (0, 0) of `window` in the coordinates of its top-level client area.
POINT Origin_in_top(HWND window);
bool Shown_in_tree(HWND window);

// Window life (window_tree.cpp).
void Send_size(HWND window, WPARAM kind);
void Minimise(HWND window, bool minimised);
// Moves and resizes; WM_SIZE / WM_MOVE follow a change.
void Place_window(HWND window, const RECT& target, bool repaint);

// Painting (painting.cpp).
void Add_update(HWND window, RECT r, bool erase);
void Invalidate_all(HWND window);
// Repaints the part of the parent that `old_rect` (parent coordinates) covered.
void Invalidate_uncovered(HWND window, const RECT& old_rect);
// The WM_PAINT of the first window that needs painting and passes the filter.
bool Paint_message(MSG* msg, HWND filter, UINT low, UINT high);

// Message queue (message_queue.cpp).
bool Matches(const MSG& msg, HWND window, UINT low, UINT high);
// Answers 0 to every send still waiting for `window` (lock held).
void Cancel_sends_to_locked(Manager& m, HWND window);

// Mouse input (mouse_input.cpp): resolves a raw mouse event (lock held); false
// when it reaches no window.
bool Resolve_mouse(Manager& m, Queued& q);
// Keyboard input (keyboard_input.cpp): the same for a raw key, which goes to
// the focus window or else to its top-level window.
bool Resolve_key(Manager& m, Queued& q);
// A window counts as disabled when it or any of its ancestors is.
bool Enabled_up_to_top(HWND window);
// `inner` is `outer` or inside it.
bool Contains(HWND outer, HWND inner);

}  // namespace window_manager
}  // namespace lirko::platform
