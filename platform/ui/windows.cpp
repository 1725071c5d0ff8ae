/*
 * Emulates a subset of the Win32 window API inside the process. Each HWND is the address of a heap
 * Window, and it is usable only while it sits in the manager's live set. A single Manager holds
 * the registered classes, the top-level list, the posted queue, the per-thread inboxes for
 * cross-thread sends, the capture window and the host. GetMessageA first serves pending sends,
 * then takes posted messages, resolving raw mouse input to a child only at that point, and then
 * makes WM_PAINT from update rectangles; when nothing is ready it blocks on the host or the
 * condition variable. Drawing code uses window_tree to find where a window lands in its top-level
 * Surface, and Mark_drawn lets Present_changed_windows hand that Surface to the host before the
 * next wait.
 */
#include "platform/ui/windows.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/ui/gdi.hpp"
#include "platform/ui/internal/host.hpp"
#include "platform/ui/limits.hpp"
#include "platform/ui/rects.hpp"
#include "platform/ui/internal/window_tree.hpp"

namespace lirko::platform {

// The object an HWND points to. Its address is the handle, so every public entry checks it against
// Manager::live before touching it.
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
  // Set for windows that are neither WS_CHILD nor WS_POPUP, whose first WM_SIZE is held back until
  // Show_window_now first shows them.
  bool needs_first_size = false;
  // Pending invalid area in client coordinates, kept as one bounding rectangle; when it is not
  // empty, Paint_message produces a WM_PAINT for this window.
  RECT update{};
  bool erase = false;
  LONG_PTR user_data = 0;
  // Thread that created the window; SendMessageA from any other thread queues to this thread's
  // inbox instead of calling directly.
  std::thread::id owner;
  HDC own_dc = nullptr;
  Surface picture;  // top-level windows only
  // Set by Mark_drawn or Resize_picture; Present_changed_windows clears it and presents the
  // picture if the window is visible.
  bool drawn = false;
};

namespace {

// Lives on the sending thread's stack; the inbox holds only a pointer, and the sender stays in
// Wait_serving_messages until done is set under the lock.
struct Pending_send {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  std::thread::id sender;
  LRESULT result = 0;
  bool done = false;
};

struct Queued {
  MSG msg;
  bool raw_mouse;  // hwnd is the top-level window; the target is chosen when taken
};

struct Class_entry {
  WNDCLASSA window_class;
  std::string name;
};

// Shared state for every thread; the shown code takes `lock` whenever it touches the class map,
// live set, queues, inboxes or host pointer.
struct Manager {
  std::mutex lock;
  std::condition_variable changed;
  unsigned events = 0;  // counts posts, sends, answers and wake-ups
  // std::less<> allows find and erase with a const char* without building a std::string.
  std::map<std::string, Class_entry, std::less<>> classes;
  std::unordered_set<HWND> live;
  std::vector<HWND> top_levels;
  std::deque<Queued> posted;
  bool quit = false;
  int quit_code = 0;
  // Keyed by the owner thread of the target window; each deque is served in order by Serve_sent on
  // that thread.
  std::map<std::thread::id, std::deque<Pending_send*>> inboxes;
  HWND capture = nullptr;
  bool left_button_down = false;
  Host* host = nullptr;
  // Bumped by Changed_layout on any change of tree shape, visibility, minimised state or
  // rectangle; a different value from window_tree::Generation means the layout moved since it was
  // last read.
  unsigned generation = 0;
};

// A function-local static, so it is built on first use and the language makes that first
// construction happen once even across threads.
Manager& The_manager() {
  static Manager manager;
  return manager;
}

// Milliseconds truncated to 32 bits, so the value wraps after about 49.7 days (2^32 ms).
DWORD Now_ms() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Caller holds the lock. Waiters compare `events` against a snapshot taken earlier, so a signal
// that lands between the snapshot and the wait is not lost.
void Signal_locked(Manager& m) {
  ++m.events;
  m.changed.notify_all();
}

// The host pointer is read under the lock, and the host is woken only after the lock is released.
void Signal() {
  auto& m = The_manager();
  Host* host;
  {
    std::lock_guard guard(m.lock);
    Signal_locked(m);
    host = m.host;
  }
  if (host != nullptr) host->Wake();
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

// Precondition: `window` is live; follows parent links to the window with no parent.
HWND Top_of(HWND window) {
  while (window->parent != nullptr) window = window->parent;
  return window;
}

// Runs the window procedure on the calling thread with the manager lock not held, so procedures
// may call back into any of these functions.
LRESULT Call(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return window->window_class.lpfnWndProc(window, message, wparam, lparam);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Width in the low word and height in the high word, each truncated to 16 bits; 800x600 gives
// 0x02580320.
LPARAM Size_lparam(const RECT& r) {
  return MAKELPARAM(static_cast<WORD>(Width(r)), static_cast<WORD>(Height(r)));
}

// Client (0, 0) of `window` in the coordinates of its top-level client area.
POINT Origin_in_top(HWND window) {
  // The loop stops before the top-level window, so its screen position is not added. A child at
  // (5, 5) holding a child at (10, 20) gives (15, 25).
  POINT p{0, 0};
  for (HWND w = window; w->parent != nullptr; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

// True only when the window and every ancestor are visible and not minimised.
bool Shown_in_tree(HWND window) {
  for (HWND w = window; w != nullptr; w = w->parent) {
    if (!w->visible || w->minimised) return false;
  }
  return true;
}

// --- Sent messages -------------------------------------------------------

// The threads whose sends this thread is running now, innermost last.
thread_local std::vector<std::thread::id> serving;

// Runs the messages other threads sent to this thread; true when it ran any.
bool Serve_sent() {
  // Each send is popped under the lock but run without it, so the procedure may itself send, post
  // or destroy windows.
  auto& m = The_manager();
  bool served = false;
  for (;;) {
    Pending_send* pending;
    {
      std::lock_guard guard(m.lock);
      auto it = m.inboxes.find(std::this_thread::get_id());
      if (it == m.inboxes.end() || it->second.empty()) return served;
      pending = it->second.front();
      it->second.pop_front();
    }
    // Setting done and signalling under the lock lets the sender's wait predicate see the result.
    auto answer = [&](LRESULT result) {
      std::lock_guard guard(m.lock);
      pending->result = result;
      pending->done = true;
      Signal_locked(m);
    };
    // Is_serving_send_from reads this stack while the procedure runs.
    serving.push_back(pending->sender);
    try {
      // The window may have been destroyed between the pop and the call; a send to a dead window
      // answers 0.
      const LRESULT result =
          Is_live(pending->window)
              ? Call(pending->window, pending->message, pending->wparam, pending->lparam)
              : 0;
      serving.pop_back();
      answer(result);
    } catch (...) {
      serving.pop_back();
      answer(0);  // the sender must not wait for ever
      throw;
    }
    served = true;
  }
}

// Used as a wait predicate, so the caller must hold the lock.
bool Inbox_waiting_locked(Manager& m) {
  auto it = m.inboxes.find(std::this_thread::get_id());
  return it != m.inboxes.end() && !it->second.empty();
}

// Answers 0 to every send still waiting for `window`.
void Cancel_sends_to_locked(Manager& m, HWND window) {
  for (auto& [thread, inbox] : m.inboxes) {
    for (auto it = inbox.begin(); it != inbox.end();) {
      if ((*it)->window == window) {
        (*it)->result = 0;
        (*it)->done = true;
        it = inbox.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Wakes every sender whose request was just cancelled.
  Signal_locked(m);
}

// --- Mouse targets -------------------------------------------------------

HWND Child_at(HWND window, POINT p) {
  for (HWND child : window->children) {
    if (child->visible && child->enabled && PtInRect(&child->rect, p)) {
      return Child_at(child, POINT{p.x - child->rect.left, p.y - child->rect.top});
    }
  }
  return window;
}

// A window whose parent or any ancestor is disabled is disabled too, as far as the
// mouse is concerned: the owner of a modal box must not hear clicks on its children.
bool Enabled_up_to_top(HWND window) {
  for (HWND w = window; w != nullptr; w = w->parent) {
    if (!w->enabled) return false;
  }
  return true;
}

// Resolves a raw mouse event (under the lock); false when it reaches no window.
bool Resolve_mouse(Manager& m, Queued& q) {
  HWND top = q.msg.hwnd;
  // The top-level window was destroyed after the event was queued, so the event is dropped.
  if (m.live.count(top) == 0) return false;
  const POINT p = q.msg.pt;
  // A live capture window takes every mouse event, even one over a different top-level window.
  HWND target = m.live.count(m.capture) != 0 ? m.capture : Child_at(top, p);
  if (!Enabled_up_to_top(target)) return false;
  // Client (0, 0) of the target in the coordinates of `top`.
  POINT origin = Origin_in_top(target);
  const HWND target_top = Top_of(target);
  // Adds the difference of the two top-levels' screen positions so capture across top-levels still
  // gives target-client coordinates. With top at x 100, target's top at x 300 and origin 0,
  // origin.x becomes 200, and a point at x 250 arrives as 50.
  origin.x += target_top->rect.left - top->rect.left;
  origin.y += target_top->rect.top - top->rect.top;
  q.msg.hwnd = target;
  // Each coordinate is truncated to 16 bits; a negative one, possible under capture, keeps its
  // two's-complement low word.
  q.msg.lParam = MAKELPARAM(static_cast<WORD>(p.x - origin.x), static_cast<WORD>(p.y - origin.y));
  return true;
}

// A null window matches any window, and a 0..0 range matches any message; otherwise the range is
// inclusive at both ends.
bool Matches(const MSG& msg, HWND window, UINT low, UINT high) {
  if (window != nullptr && msg.hwnd != window) return false;
  if (low == 0 && high == 0) return true;
  return msg.message >= low && msg.message <= high;
}

// --- Painting ------------------------------------------------------------

void Add_update(HWND window, RECT r, bool erase);

// A WS_CLIPCHILDREN parent keeps damage to itself; otherwise the rectangle is moved into each
// child's coordinates and clipped there by Add_update.
void Invalidate_children(HWND window, const RECT& r, bool erase) {
  if ((window->style & WS_CLIPCHILDREN) != 0) return;
  for (HWND child : window->children) {
    RECT in_child = r;
    OffsetRect(&in_child, -child->rect.left, -child->rect.top);
    Add_update(child, in_child, erase);
  }
}

// Damage outside the client area is ignored. What remains is unioned into one bounding rectangle,
// and erase stays set until the update is taken or validated.
void Add_update(HWND window, RECT r, bool erase) {
  RECT client{0, 0, Width(window->rect), Height(window->rect)};
  if (!IntersectRect(&r, &r, &client)) return;
  UnionRect(&window->update, &window->update, &r);
  window->erase = window->erase || erase;
  Invalidate_children(window, r, erase);
}

// 1 << 30 is a rectangle bigger than any client; Add_update clips it to the client area.
void Invalidate_all(HWND window) { Add_update(window, RECT{0, 0, 1 << 30, 1 << 30}, true); }

// Repaints the part of the parent that `old_rect` (parent coordinates) covered.
void Invalidate_uncovered(HWND window, const RECT& old_rect) {
  if (window->parent != nullptr) Add_update(window->parent, old_rect, true);
}

// A window is checked before its children, and children run bottom of z-order first, so lower
// windows are found before the ones above them. Hidden or minimised subtrees are skipped.
HWND Needing_paint(HWND window) {
  if (!window->visible || window->minimised) return nullptr;
  if (!IsRectEmpty(&window->update)) return window;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
    if (HWND found = Needing_paint(*it)) return found;
  }
  return nullptr;
}

// WM_PAINT is never queued. It is made afresh on each call while an update rectangle stays
// non-empty, and at most one is returned, from the first top-level in list order with work.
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

// --- Queue ---------------------------------------------------------------

bool Take_posted(MSG* msg, HWND filter, UINT low, UINT high, bool remove) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  for (auto it = m.posted.begin(); it != m.posted.end();) {
    if (it->raw_mouse) {
      if (!Resolve_mouse(m, *it)) {
        it = m.posted.erase(it);
        continue;
      }
      it->raw_mouse = false;
    }
    if (Matches(it->msg, filter, low, high)) {
      *msg = it->msg;
      if (remove) m.posted.erase(it);
      return true;
    }
    ++it;
  }
  // WM_QUIT comes only when no posted message matched. It ignores the window filter and is cleared
  // only when removed.
  if (m.quit && (low == 0 || low <= WM_QUIT) && (high == 0 || WM_QUIT <= high)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m.quit_code), 0, Now_ms(), POINT{0, 0}};
    if (remove) m.quit = false;
    return true;
  }
  return false;
}

// Priority order: sends first, then posted messages, then paints.
bool Take_next(MSG* msg, HWND filter, UINT low, UINT high, bool remove) {
  Serve_sent();
  if (Take_posted(msg, filter, low, high, remove)) return true;
  return Paint_message(msg, filter, low, high);
}

// A snapshot for Wait_for_events_after; it must be taken before looking for work.
unsigned Events() {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  return m.events;
}

// Presents drawn windows before blocking so the screen is up to date while idle. A host replaces
// the condition variable entirely.
void Wait_for_events_after(unsigned seen) {
  Present_changed_windows();
  auto& m = The_manager();
  Host* host;
  {
    std::lock_guard guard(m.lock);
    host = m.host;
  }
  if (host != nullptr) {
    host->Wait();
    return;
  }
  std::unique_lock guard(m.lock);
  m.changed.wait(guard, [&] { return m.events != seen; });
}

// --- Window life ---------------------------------------------------------

// Sends still waiting and messages posted to the window go with it, under the
// same lock as its liveness: none can reach a later window at the same address.
void Unlink(HWND window) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  // Removal from the sibling list, the live set and any pending work all happen under one lock
  // hold.
  auto& siblings = window->parent != nullptr ? window->parent->children : m.top_levels;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  m.live.erase(window);
  Cancel_sends_to_locked(m, window);
  std::erase_if(m.posted, [window](const Queued& q) { return q.msg.hwnd == window; });
  Changed_layout();
}

// The parent gets WM_DESTROY before its children. The list is copied because a procedure may
// destroy children, and the Is_live check skips those already gone.
void Send_destroy(HWND window) {
  Call(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children = window->children;
  for (HWND child : children) {
    if (Is_live(child)) Send_destroy(child);
  }
}

bool Contains(HWND ancestor, HWND window) {
  for (HWND w = window; w != nullptr; w = w->parent) {
    if (w == ancestor) return true;
  }
  return false;
}

// Children are freed before their parent. The copy is needed because Unlink edits the parent's
// children list during the loop.
void Free_tree(HWND window) {
  for (HWND child : std::vector<HWND>(window->children)) Free_tree(child);
  Unlink(window);
  if (window->own_dc != nullptr) window_tree::Delete_own_dc(window->own_dc);
  delete window;
}

// Keeps the overlapping top-left block at 4 bytes per pixel: going from 800x600 to 640x800 copies
// 640 pixels of each of the 600 old rows. Marking it drawn makes the next present show the new
// size.
void Resize_picture(HWND top) {
  if (top->parent != nullptr) return;
  Surface fresh;
  fresh.Allocate(Width(top->rect), Height(top->rect), false);
  const Surface& old = top->picture;
  const int w = std::min(fresh.width, old.width);
  for (int y = 0; y < std::min(fresh.height, old.height); ++y) {
    std::memcpy(fresh.Row(y), old.Row(y), static_cast<std::size_t>(w) * 4);
  }
  top->picture = std::move(fresh);
  top->drawn = true;
}

Host* The_host() {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  return m.host;
}

void Tell_host_placed(HWND window) {
  if (window->parent != nullptr) return;
  if (Host* host = The_host()) host->Placed(window);
}

// A minimised size is sent with lParam 0, as the client area is then empty.
void Send_size(HWND window, WPARAM kind) {
  Call(window, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : Size_lparam(window->rect));
}

// New top-levels go to the front of top_levels, the top of the z-order; new children go to the
// back of their parent's list.
HWND Link_new_window(HWND window) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  m.live.insert(window);
  if (window->parent != nullptr) {
    window->parent->children.push_back(window);  // new children go to the bottom
  } else {
    m.top_levels.insert(m.top_levels.begin(), window);
  }
  Changed_layout();
  return window;
}

// visible is set and the window invalidated before the deferred first WM_SIZE, so that handler
// sees a shown window.
void Show_window_now(HWND window) {
  window->visible = true;
  Changed_layout();
  Invalidate_all(window);
  if (window->needs_first_size) {
    window->needs_first_size = false;
    Send_size(window, SIZE_RESTORED);
  }
  if (window->parent == nullptr) {
    if (Host* host = The_host()) host->Shown(window, true);
  }
}

// The parent repaints the area the window covered; a top-level window has no parent and only tells
// the host.
void Hide_window_now(HWND window) {
  window->visible = false;
  Changed_layout();
  Invalidate_uncovered(window, window->rect);
  if (window->parent == nullptr) {
    if (Host* host = The_host()) host->Shown(window, false);
  }
}

// Restoring invalidates everything because nothing was painted while minimised.
void Minimise(HWND window, bool minimised) {
  if (window->minimised == minimised) return;
  window->minimised = minimised;
  Changed_layout();
  if (minimised) {
    Send_size(window, SIZE_MINIMIZED);
  } else {
    Invalidate_all(window);
    Send_size(window, SIZE_RESTORED);
  }
}

// Moves and resizes; WM_SIZE / WM_MOVE follow a change.
void Place_window(HWND window, const RECT& target, bool repaint) {
  const RECT old = window->rect;
  // An identical rectangle sends no messages and leaves the layout generation alone.
  if (std::memcmp(&old, &target, sizeof old) == 0) return;
  window->rect = target;
  Changed_layout();
  const bool resized = Width(old) != Width(target) || Height(old) != Height(target);
  // The picture is resized before WM_SIZE so the handler draws onto a Surface of the new size.
  if (resized) Resize_picture(window);
  if (repaint) {
    Invalidate_all(window);
    if (window->visible) Invalidate_uncovered(window, old);
  }
  if (resized) Send_size(window, SIZE_RESTORED);
  if (old.left != target.left || old.top != target.top) {
    Call(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(target.left), static_cast<WORD>(target.top)));
  }
}

}  // namespace

// --- Cursors and icons ---------------------------------------------------------

struct Icon {};

HCURSOR LoadCursorA(HINSTANCE, const char*) {
  static Icon arrow;
  return &arrow;
}

HICON LoadIconA(HINSTANCE, const char*) {
  static Icon icon;
  return &icon;
}

// --- Classes ---------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  if (window_class == nullptr || window_class->lpszClassName == nullptr ||
      window_class->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  std::string name = window_class->lpszClassName;
  if (m.classes.count(name) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  Class_entry& entry = m.classes[name];
  entry.name = name;
  entry.window_class = *window_class;
  entry.window_class.lpszClassName = entry.name.c_str();
  entry.window_class.lpszMenuName = nullptr;
  return static_cast<ATOM>(0xC000 + m.classes.size());
}

BOOL UnregisterClassA(const char* class_name, HINSTANCE) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  if (class_name == nullptr || m.classes.erase(class_name) == 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  return TRUE;
}

// --- Windows ---------------------------------------------------------------

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) {
  WNDCLASSA window_class{};
  {
    auto& m = The_manager();
    std::lock_guard guard(m.lock);
    auto it = class_name != nullptr ? m.classes.find(class_name) : m.classes.end();
    if (it == m.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    window_class = it->second.window_class;
  }
  if ((style & WS_CHILD) != 0 && !Is_live(parent)) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if ((style & WS_CHILD) == 0) parent = nullptr;  // owned windows are top-level here
  // CW_USEDEFAULT in x also resets y: (CW_USEDEFAULT, 50) becomes (0, 0).
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  if (!Fits_screen(width, height)) {  // no screen holds it: its picture would cost gigabytes
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* window = new Window;
  window->window_class = window_class;
  window->title = title != nullptr ? title : "";
  window->style = style & ~WS_VISIBLE;
  window->parent = parent;
  // For a child the menu handle carries the control id that GetDlgItem searches.
  window->id = parent != nullptr ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  // Negative sizes are clamped to 0, giving an empty rectangle at (x, y).
  window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  window->enabled = (style & WS_DISABLED) == 0;
  window->owner = std::this_thread::get_id();
  window->needs_first_size = (style & (WS_CHILD | WS_POPUP)) == 0;
  if (parent == nullptr) window->picture.Allocate(Width(window->rect), Height(window->rect), false);
  Link_new_window(window);

  // CREATESTRUCTA lists height before width and y before x.
  CREATESTRUCTA create{param, instance, menu, parent, Height(window->rect), Width(window->rect),
                       y, x, static_cast<LONG>(style), title, class_name, ex_style};
  if (Call(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!Is_live(window)) return nullptr;
  if (!window->needs_first_size) {
    Send_size(window, SIZE_RESTORED);
    Call(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  if ((style & WS_VISIBLE) != 0 && Is_live(window)) {
    window->style |= WS_VISIBLE;
    Show_window_now(window);
  }
  return window;
}

// Hiding first lets the parent repaint, and capture inside the subtree is released before any
// WM_DESTROY. If a WM_DESTROY handler already destroyed the window, the call still succeeds. The
// host is told after the free, so the handle it gets is no longer live.
BOOL DestroyWindow(HWND window) {
  if (!Check(window)) return FALSE;
  auto& m = The_manager();
  if (window->visible) Hide_window_now(window);
  if (Is_live(m.capture) && Contains(window, m.capture)) ReleaseCapture();
  Send_destroy(window);
  if (!Is_live(window)) return TRUE;
  const bool top = window->parent == nullptr;
  Free_tree(window);
  if (top) {
    if (Host* host = The_host()) host->Destroyed(window);
  }
  return TRUE;
}

BOOL IsWindow(HWND window) { return Is_live(window) ? TRUE : FALSE; }

// WM_ERASEBKGND fills the client with the class brush through the DC in wParam and returns 1 only
// when it filled it.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH background = window->window_class.hbrBackground;
      if (background == nullptr) return 0;
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return 0;
  }
}

// Returns the earlier visibility. Both minimise commands show the window first; every other
// command shows and restores it.
BOOL ShowWindow(HWND window, int command) {
  if (!Check(window)) return FALSE;
  const BOOL was_visible = window->visible ? TRUE : FALSE;
  switch (command) {
    case SW_HIDE:
      if (window->visible) Hide_window_now(window);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      if (!window->visible) Show_window_now(window);
      Minimise(window, true);
      break;
    default:
      if (!window->visible) Show_window_now(window);
      Minimise(window, false);
      break;
  }
  return was_visible;
}

BOOL IsWindowVisible(HWND window) { return Is_live(window) && Shown_in_tree(window); }

BOOL IsIconic(HWND window) { return Is_live(window) && window->minimised; }

namespace {

// Paints the window, then its children, where they need it.
void Paint_now(HWND window) {
  if (!IsRectEmpty(&window->update)) Call(window, WM_PAINT, 0, 0);
  std::vector<HWND> children = window->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Is_live(*it) && (*it)->visible) Paint_now(*it);
  }
}

}  // namespace

// Paints at once by direct calls, bypassing the queue; does nothing while the window or an
// ancestor is hidden or minimised.
BOOL UpdateWindow(HWND window) {
  if (!Check(window)) return FALSE;
  if (Shown_in_tree(window)) Paint_now(window);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (!Check(window)) return FALSE;
  if (!Fits_screen(width, height)) {  // no screen holds it: its picture would cost gigabytes
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Place_window(window, RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)}, repaint != 0);
  Tell_host_placed(window);
  return TRUE;
}

// The insert-after handle and any z-order flags are ignored; only SWP_NOMOVE and SWP_NOSIZE are
// read, and the move always repaints.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  if (!Check(window)) return FALSE;
  const RECT& r = window->rect;
  if ((flags & SWP_NOMOVE) != 0) {
    x = r.left;
    y = r.top;
  }
  if ((flags & SWP_NOSIZE) != 0) {
    width = Width(r);
    height = Height(r);
  }
  return MoveWindow(window, x, y, width, height, TRUE);
}

// A minimised window reports an empty client area.
BOOL GetClientRect(HWND window, RECT* rect) {
  if (!Check(window)) return FALSE;
  *rect = window->minimised ? RECT{0, 0, 0, 0} : RECT{0, 0, Width(window->rect), Height(window->rect)};
  return TRUE;
}

// There is no non-client area, so the window rectangle is the client rectangle placed in screen
// coordinates.
BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!Check(window)) return FALSE;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  *rect = RECT{origin.x, origin.y, origin.x + Width(window->rect), origin.y + Height(window->rect)};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!Check(window)) return FALSE;
  const POINT origin = Origin_in_top(window);
  const HWND top = Top_of(window);
  point->x += origin.x + top->rect.left;
  point->y += origin.y + top->rect.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  POINT origin{0, 0};
  if (!ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

HWND GetParent(HWND window) { return Check(window) ? window->parent : nullptr; }

int GetDlgCtrlID(HWND window) { return Check(window) ? window->id : 0; }

// Searches direct children only and returns the first with a matching id.
HWND GetDlgItem(HWND parent, int id) {
  if (!Check(parent)) return nullptr;
  for (HWND child : parent->children) {
    if (child->id == id) return child;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// Returns the earlier disabled state; WM_ENABLE is sent only when the state actually changes.
BOOL EnableWindow(HWND window, BOOL enable) {
  if (!Check(window)) return FALSE;
  const BOOL was_disabled = window->enabled ? FALSE : TRUE;
  if (window->enabled != (enable != 0)) {
    window->enabled = enable != 0;
    if (!window->enabled && GetCapture() == window) ReleaseCapture();
    Call(window, WM_ENABLE, enable != 0 ? 1 : 0, 0);
  }
  return was_disabled;
}

BOOL IsWindowEnabled(HWND window) { return Is_live(window) && window->enabled; }

BOOL SetWindowTextA(HWND window, const char* text) {
  if (!Check(window)) return FALSE;
  window->title = text != nullptr ? text : "";
  Tell_host_placed(window);
  return TRUE;
}

// Copies at most size - 1 characters and always terminates: "Hello" into a 4-byte buffer gives
// "Hel" and returns 3.
int GetWindowTextA(HWND window, char* buffer, int size) {
  if (!Check(window) || buffer == nullptr || size <= 0) return 0;
  const int n = std::min(static_cast<int>(window->title.size()), size - 1);
  std::memcpy(buffer, window->title.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

// Only GWLP_USERDATA is stored; any other index returns 0 and changes nothing.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  if (!Check(window) || index != GWLP_USERDATA) return 0;
  return std::exchange(window->user_data, value);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  if (!Check(window) || index != GWLP_USERDATA) return 0;
  return window->user_data;
}

// --- Messages --------------------------------------------------------------

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& m = The_manager();
  Host* host;
  {
    std::lock_guard guard(m.lock);
    if (window != nullptr && m.live.count(window) == 0) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    m.posted.push_back(Queued{MSG{window, message, wparam, lparam, Now_ms(), POINT{0, 0}}, false});
    Signal_locked(m);
    host = m.host;
  }
  if (host != nullptr) host->Wake();
  return TRUE;
}

// A cross-thread send waits in Wait_serving_messages, which keeps serving this thread's own inbox,
// so two threads sending to each other still make progress. A destroyed target answers 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& m = The_manager();
  Pending_send pending{window, message, wparam, lparam, std::this_thread::get_id()};
  bool direct;
  Host* host;
  {
    std::lock_guard guard(m.lock);
    if (window == nullptr || m.live.count(window) == 0) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Decided under the lock: the window's thread may destroy it any time after.
    direct = window->owner == std::this_thread::get_id();
    if (!direct) {
      m.inboxes[window->owner].push_back(&pending);
      Signal_locked(m);
    }
    host = m.host;
  }
  if (direct) return Call(window, message, wparam, lparam);
  if (host != nullptr) host->Wake();
  Wait_serving_messages([&] { return pending.done; });
  return pending.result;
}

// The snapshot comes before the search, so an event arriving after a failed search makes the wait
// return at once.
BOOL GetMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max) {
  for (;;) {
    const unsigned seen = Events();
    if (Take_next(msg, window, filter_min, filter_max, true)) return msg->message != WM_QUIT;
    Wait_for_events_after(seen);
  }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  return Take_next(msg, window, filter_min, filter_max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Keyboard input is never produced here, so there is nothing to translate.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || !Is_live(msg->hwnd)) return 0;
  return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Sets a flag instead of queueing; a later call overwrites the exit code, and the quit is
// delivered only after matching posted messages.
void PostQuitMessage(int exit_code) {
  auto& m = The_manager();
  Host* host;
  {
    std::lock_guard guard(m.lock);
    m.quit = true;
    m.quit_code = exit_code;
    Signal_locked(m);
    host = m.host;
  }
  if (host != nullptr) host->Wake();
}

// done() is checked under the lock; the wait also wakes when a send arrives, so it can be served
// before waiting again.
void Wait_serving_messages(const std::function<bool()>& done) {
  auto& m = The_manager();
  for (;;) {
    Serve_sent();
    std::unique_lock guard(m.lock);
    if (done()) return;
    m.changed.wait(guard, [&] { return done() || Inbox_waiting_locked(m); });
  }
}

void Wake_waiting_threads() { Signal(); }

bool Is_serving_send_from(std::thread::id sender) {
  return std::find(serving.begin(), serving.end(), sender) != serving.end();
}

// --- Capture ---------------------------------------------------------------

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

// --- Painting --------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (!Check(window)) return FALSE;
  Add_update(window, rect != nullptr ? *rect : RECT{0, 0, 1 << 30, 1 << 30}, erase != 0);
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
  // When the cut leaves pieces on both sides, their union spans it again, so only a cut that
  // removes a full edge band shrinks the area: (0, 0, 100, 100) minus (0, 0, 100, 30) leaves (0,
  // 30, 100, 100).
  Subtract_rect(window->update, *rect, rest);
  RECT kept{0, 0, 0, 0};
  for (const RECT& r : rest) UnionRect(&kept, &kept, &r);
  window->update = kept;
  if (IsRectEmpty(&kept)) window->erase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  if (!Check(window)) return FALSE;
  if (rect != nullptr) *rect = window->update;
  return !IsRectEmpty(&window->update);
}

// --- Hosts -----------------------------------------------------------------

void Set_host(Host* host) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  m.host = host;
}

Host* Current_host() { return The_host(); }

// The event is queued with a screen point and the top-level handle, and resolved to a child when
// taken. wParam carries MK_LBUTTON from a left-button-down through its matching up, including the
// down itself.
void Input_mouse(HWND top, UINT message, int x, int y) {
  auto& m = The_manager();
  if (!Is_live(top)) return;
  if (message == WM_LBUTTONDOWN) m.left_button_down = true;
  if (message == WM_LBUTTONUP) m.left_button_down = false;
  const WPARAM keys = m.left_button_down ? MK_LBUTTON : 0;
  {
    std::lock_guard guard(m.lock);
    m.posted.push_back(Queued{MSG{top, message, keys, 0, Now_ms(), POINT{x, y}}, true});
    Signal_locked(m);
  }
}

// A restore at an unchanged size still repaints and sends WM_SIZE; a new size keeps the left and
// top edges and goes through Place_window.
void Input_size(HWND top, int width, int height, bool minimised) {
  if (!Is_live(top)) return;
  if (minimised) {
    Minimise(top, true);
    return;
  }
  const bool was_minimised = top->minimised;
  top->minimised = false;
  const RECT& r = top->rect;
  if (Width(r) == width && Height(r) == height) {
    if (was_minimised) {
      Changed_layout();
      Invalidate_all(top);
      Send_size(top, SIZE_RESTORED);
    }
    return;
  }
  Place_window(top, RECT{r.left, r.top, r.left + width, r.top + height}, true);
}

void Input_close(HWND top) {
  // As on Windows, a window disabled under a modal box cannot be closed by the user.
  if (Is_live(top) && top->enabled) Call(top, WM_CLOSE, 0, 0);
}

const Surface* Window_picture(HWND top) {
  if (!Is_live(top) || top->parent != nullptr) return nullptr;
  return &top->picture;
}

// A hidden top-level loses its drawn flag without being presented.
void Present_changed_windows() {
  auto& m = The_manager();
  std::vector<HWND> tops;
  Host* host;
  {
    std::lock_guard guard(m.lock);
    tops = m.top_levels;
    host = m.host;
  }
  for (HWND top : tops) {
    if (!top->drawn) continue;
    top->drawn = false;
    if (host != nullptr && top->visible) host->Present(top);
  }
}

// --- For drawing -----------------------------------------------------------

namespace window_tree {

unsigned Generation() { return The_manager().generation; }

// Picture and origin are filled even for a hidden window, whose visible region then stays empty.
// The client rectangle is cut by each ancestor's client: a 50x50 child at origin (10, 10) in a
// 40x40 parent gives (10, 10, 40, 40). Siblings above a WS_CLIPSIBLINGS window at each level, and
// children of a WS_CLIPCHILDREN window, are subtracted.
Placement Place(HWND window) {
  Placement place;
  if (!Is_live(window)) return place;
  const HWND top = Top_of(window);
  place.picture = &top->picture;
  place.origin = Origin_in_top(window);
  if (!Shown_in_tree(window)) return place;
  RECT visible{place.origin.x, place.origin.y, place.origin.x + Width(window->rect),
               place.origin.y + Height(window->rect)};
  for (HWND w = window->parent; w != nullptr; w = w->parent) {
    const POINT o = Origin_in_top(w);
    const RECT client{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
    IntersectRect(&visible, &visible, &client);
  }
  if (IsRectEmpty(&visible)) return place;
  place.visible.push_back(visible);
  auto clip_out = [&](HWND w) {
    const POINT o = Origin_in_top(w);
    Subtract_from_region(place.visible, RECT{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)});
  };
  for (HWND w = window; w->parent != nullptr; w = w->parent) {
    if ((w->style & WS_CLIPSIBLINGS) == 0) continue;
    for (HWND sibling : w->parent->children) {
      if (sibling == w) break;
      if (sibling->visible) clip_out(sibling);
    }
  }
  if ((window->style & WS_CLIPCHILDREN) != 0) {
    for (HWND child : window->children) {
      if (child->visible) clip_out(child);
    }
  }
  return place;
}

void Mark_drawn(HWND window) {
  if (Is_live(window)) Top_of(window)->drawn = true;
}

bool Has_own_dc(HWND window) {
  return Is_live(window) && (window->window_class.style & CS_OWNDC) != 0;
}

HDC Own_dc(HWND window) { return Is_live(window) ? window->own_dc : nullptr; }

void Set_own_dc(HWND window, HDC dc) {
  if (Is_live(window)) window->own_dc = dc;
}

// Hands over the update rectangle and erase flag and clears both, so no further WM_PAINT is made
// for this damage.
RECT Take_update(HWND window, bool* erase) {
  *erase = false;
  if (!Is_live(window)) return RECT{0, 0, 0, 0};
  *erase = window->erase;
  window->erase = false;
  return std::exchange(window->update, RECT{0, 0, 0, 0});
}

HBRUSH Class_background(HWND window) {
  return Is_live(window) ? window->window_class.hbrBackground : nullptr;
}

}  // namespace window_tree

}  // namespace lirko::platform
