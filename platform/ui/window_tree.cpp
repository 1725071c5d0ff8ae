// The window manager's tree: classes, windows and their life (creation,
// showing, placing, destruction), their queries, and what drawing asks of them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/ui/internal/dc.hpp"
#include "platform/ui/internal/window_manager.hpp"
#include "platform/ui/internal/window_tree.hpp"
#include "platform/ui/limits.hpp"
#include "platform/ui/rects.hpp"

namespace lirko::platform {

using namespace window_manager;

namespace {

LPARAM Size_lparam(const RECT& r) {
  // Width goes in the low word and height in the high word, each cut to 16 bits.
  return MAKELPARAM(static_cast<WORD>(Width(r)), static_cast<WORD>(Height(r)));
}

// Sends still waiting and messages posted to the window go with it, under the
// same lock as its liveness: none can reach a later window at the same address.
void Unlink(HWND window) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  // A window is in its parent's children or, with no parent, in the top-level list; bumping the
  // generation afterwards makes any cached placement stale.
  auto& siblings = window->parent != nullptr ? window->parent->children : m.top_levels;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  m.live.erase(window);
  Cancel_sends_to_locked(m, window);
  std::erase_if(m.posted, [window](const Queued& q) { return q.msg.hwnd == window; });
  Changed_layout();
}

void Send_destroy(HWND window) {
  // WM_DESTROY reaches a parent before its children; the children are copied and each one is
  // checked for life, because a handler may destroy windows during the call.
  Call(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children = window->children;
  for (HWND child : children) {
    if (Is_live(child)) Send_destroy(child);
  }
}

void Free_tree(HWND window) {
  // Children are freed first, from a copy of the list, since Unlink erases each child from the
  // very vector being walked; the parent is still linked while its children go.
  for (HWND child : std::vector<HWND>(window->children)) Free_tree(child);
  Unlink(window);
  if (window->own_dc != nullptr) gdi::Delete_own_dc(window->own_dc);
  delete window;
}

void Resize_picture(HWND top) {
  // Only top-level windows own a picture. The overlap of the old and new sizes is copied row by
  // row at 4 bytes a pixel: going from 100x50 to 80x60 copies 80 pixels of each of 50 rows.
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

void Tell_host_placed(HWND window) {
  if (window->parent != nullptr) return;
  if (Host* host = The_host()) host->Placed(window);
}

HWND Link_new_window(HWND window) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  m.live.insert(window);
  if (window->parent != nullptr) {
    window->parent->children.push_back(window);  // new children go to the bottom
  } else {
    // New top-level windows go to the front of the list; a child goes to the back, behind its
    // earlier siblings, which clip it in Place.
    m.top_levels.insert(m.top_levels.begin(), window);
  }
  Changed_layout();
  return window;
}

void Show_window_now(HWND window) {
  // The window is marked visible before WM_SHOWWINDOW so the procedure sees itself as shown.
  // Overlapped windows get their first WM_SIZE only here, once, and the host hears last, for
  // top-levels only.
  window->visible = true;
  Changed_layout();
  Call(window, WM_SHOWWINDOW, TRUE, 0);
  Invalidate_all(window);
  if (window->needs_first_size) {
    window->needs_first_size = false;
    Send_size(window, SIZE_RESTORED);
  }
  if (window->parent == nullptr) {
    if (Host* host = The_host()) host->Shown(window, true);
  }
}

void Hide_window_now(HWND window) {
  window->visible = false;
  Changed_layout();
  Call(window, WM_SHOWWINDOW, FALSE, 0);
  // The area the window covered is repainted in whatever lay beneath it.
  Invalidate_uncovered(window, window->rect);
  if (window->parent == nullptr) {
    if (Host* host = The_host()) host->Shown(window, false);
  }
}

}  // namespace

namespace window_manager {

bool Contains(HWND outer, HWND inner) {
  // True when outer is inner itself or any ancestor of it; a null inner gives false.
  for (HWND w = inner; w != nullptr; w = w->parent) {
    if (w == outer) return true;
  }
  return false;
}

void Send_size(HWND window, WPARAM kind) {
  // A minimised window reports a size of 0 in lparam.
  Call(window, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : Size_lparam(window->rect));
}

void Minimise(HWND window, bool minimised) {
  // An unchanged state returns at once, so no duplicate WM_SIZE goes out; restoring invalidates
  // the whole window before it is sized.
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
  // An identical rect sends no message and leaves the generation alone.
  if (std::memcmp(&old, &target, sizeof old) == 0) return;
  window->rect = target;
  Changed_layout();
  const bool resized = Width(old) != Width(target) || Height(old) != Height(target);
  if (resized) Resize_picture(window);
  if (repaint) {
    Invalidate_all(window);
    // The old area is repainted only when the window was showing there.
    if (window->visible) Invalidate_uncovered(window, old);
  }
  if (resized) Send_size(window, SIZE_RESTORED);
  if (old.left != target.left || old.top != target.top) {
    // Coordinates are cut to 16 bits, so x = -5 arrives as 0xFFFB and reads back as -5 only as a
    // signed short.
    Call(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(target.left), static_cast<WORD>(target.top)));
  }
}

}  // namespace window_manager

// --- Cursors and icons ---------------------------------------------------------

struct Icon {};

HCURSOR LoadCursorA(HINSTANCE, const char*) {
  // Each call returns the same static object, whatever the name or instance.
  static Icon arrow;
  return &arrow;
}

HICON LoadIconA(HINSTANCE, const char*) {
  static Icon icon;
  return &icon;
}

// --- Classes ---------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  // A class needs a name and a window procedure.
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
  // The stored class points at the entry's own copy of the name, not at the caller's string; the
  // menu name is dropped.
  entry.window_class.lpszClassName = entry.name.c_str();
  entry.window_class.lpszMenuName = nullptr;
  // The atom is 0xC000 plus the class count after insertion, so the first class gets 0xC001.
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

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // The class is copied under the lock, so unregistering it later does not touch windows already
  // made from it.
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
  // CW_USEDEFAULT in x resets both x and y to 0; in width it resets both width and height to 0.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  if (!Fits_screen(width, height)) {  // no screen holds it: its picture would cost gigabytes
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* window = new Window;
  window->window_class = window_class;
  window->title = title != nullptr ? title : "";
  // WS_VISIBLE is held back through WM_CREATE and set just before Show_window_now at the end.
  window->style = style & ~WS_VISIBLE;
  window->parent = parent;
  // Only a child takes its id from the menu handle; top-level windows get 0.
  window->id = parent != nullptr ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  // A negative width or height gives an empty rect rather than an inverted one.
  window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  window->enabled = (style & WS_DISABLED) == 0;
  window->owner = std::this_thread::get_id();
  // Overlapped windows wait for their first WM_SIZE until shown; child and popup windows get
  // WM_SIZE and WM_MOVE right after WM_CREATE.
  window->needs_first_size = (style & (WS_CHILD | WS_POPUP)) == 0;
  if (parent == nullptr) window->picture.Allocate(Width(window->rect), Height(window->rect), false);
  // Linking before WM_CREATE makes the handle live while the procedure handles its creation.
  Link_new_window(window);

  // Fields follow the Win32 CREATESTRUCTA order: height before width and y before x.
  CREATESTRUCTA create{param,
                       instance,
                       menu,
                       parent,
                       Height(window->rect),
                       Width(window->rect),
                       y,
                       x,
                       static_cast<LONG>(style),
                       title,
                       class_name,
                       ex_style};
  // A procedure answering -1 to WM_CREATE gets its window destroyed and the caller gets null.
  if (Call(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE.
  if (!Is_live(window)) return nullptr;
  if (!window->needs_first_size) {
    Send_size(window, SIZE_RESTORED);
    Call(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  // Liveness is checked again, since the WM_SIZE or WM_MOVE handlers may have destroyed the
  // window.
  if ((style & WS_VISIBLE) != 0 && Is_live(window)) {
    window->style |= WS_VISIBLE;
    Show_window_now(window);
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  if (!Check(window)) return FALSE;
  auto& m = The_manager();
  // Hiding first repaints what the window covered and tells the host; capture and focus anywhere
  // in the tree are then released before any WM_DESTROY.
  if (window->visible) Hide_window_now(window);
  if (Is_live(m.capture) && Contains(window, m.capture)) ReleaseCapture();
  if (Contains(window, GetFocus())) SetFocus(nullptr);
  Send_destroy(window);
  // A WM_DESTROY handler may already have destroyed this window, leaving nothing to free.
  if (!Is_live(window)) return TRUE;
  const bool top = window->parent == nullptr;
  Free_tree(window);
  // Whether it was top-level is read before Free_tree deletes the window; the host then gets a
  // freed handle, good only for comparison.
  if (top) {
    if (Host* host = The_host()) host->Destroyed(window);
  }
  return TRUE;
}

BOOL IsWindow(HWND window) { return Is_live(window) ? TRUE : FALSE; }

BOOL ShowWindow(HWND window, int command) {
  if (!Check(window)) return FALSE;
  const BOOL was_visible = window->visible ? TRUE : FALSE;
  // Returns the visibility from before the call; any command other than hiding or minimising shows
  // and restores.
  switch (command) {
    case SW_HIDE:
      if (window->visible) Hide_window_now(window);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // Minimising a hidden window shows it first.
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

// True only if the window and every ancestor are visible and none is minimised.
BOOL IsWindowVisible(HWND window) { return Is_live(window) && Shown_in_tree(window); }

BOOL IsIconic(HWND window) { return Is_live(window) && window->minimised; }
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

// The z-order argument is ignored and the move always repaints.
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

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!Check(window)) return FALSE;
  *rect = window->minimised ? RECT{0, 0, 0, 0} : RECT{0, 0, Width(window->rect), Height(window->rect)};
  return TRUE;
}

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
  // The top's own position completes the screen point: a child at (15,15) in a top at (100,200)
  // maps (0,0) to (115,215).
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

HWND GetDlgItem(HWND parent, int id) {
  if (!Check(parent)) return nullptr;
  // Only direct children are searched, and the first with a matching id wins.
  for (HWND child : parent->children) {
    if (child->id == id) return child;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  if (!Check(window)) return FALSE;
  // Returns TRUE when the window was disabled before the call; WM_ENABLE goes out only on a
  // change.
  const BOOL was_disabled = window->enabled ? FALSE : TRUE;
  if (window->enabled != (enable != 0)) {
    window->enabled = enable != 0;
    // A disabled window hears no mouse and no keys: a control inside it (a button
    // the mouse rested on when it opened a modal box) must not keep the capture
    // or the focus for later.
    if (!window->enabled && Contains(window, GetCapture())) ReleaseCapture();
    if (!window->enabled && Contains(window, GetFocus())) SetFocus(nullptr);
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

int GetWindowTextA(HWND window, char* buffer, int size) {
  if (!Check(window) || buffer == nullptr || size <= 0) return 0;
  // At most size - 1 bytes are copied and the buffer is always terminated, so a size of 1 yields
  // an empty string and 0.
  const int n = std::min(static_cast<int>(window->title.size()), size - 1);
  std::memcpy(buffer, window->title.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  // Only GWLP_USERDATA is kept; any other index returns 0 and sets no error.
  if (!Check(window) || index != GWLP_USERDATA) return 0;
  return std::exchange(window->user_data, value);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  if (!Check(window) || index != GWLP_USERDATA) return 0;
  return window->user_data;
}
// --- For drawing -----------------------------------------------------------

namespace window_tree {

bool Exists(HWND window) { return Is_live(window); }

// Any change to the tree or to a window's place, size or visibility bumps this count, so a
// placement found under one value may be out of date once it differs.
unsigned Generation() { return The_manager().generation; }

Placement Place(HWND window) {
  // For a live window the picture and origin are always filled; visible stays empty when the
  // window is not shown or is clipped away entirely.
  Placement place;
  if (!Is_live(window)) return place;
  const HWND top = Top_of(window);
  place.picture = &top->picture;
  place.origin = Origin_in_top(window);
  if (!Shown_in_tree(window)) return place;
  RECT visible{place.origin.x, place.origin.y, place.origin.x + Width(window->rect),
               place.origin.y + Height(window->rect)};
  // Each ancestor's rect, in top-level coordinates, cuts the visible area down.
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
  // At each level with WS_CLIPSIBLINGS, visible siblings listed before w lie above it and are
  // subtracted: a 100x100 child under a 50x50 sibling at the same origin keeps an L-shape.
  for (HWND w = window; w->parent != nullptr; w = w->parent) {
    if ((w->style & WS_CLIPSIBLINGS) == 0) continue;
    for (HWND sibling : w->parent->children) {
      if (sibling == w) break;
      if (sibling->visible) clip_out(sibling);
    }
  }
  if ((window->style & WS_CLIPCHILDREN) != 0) {
    // With WS_CLIPCHILDREN, each visible child's rect is removed from the parent's drawable area.
    for (HWND child : window->children) {
      if (child->visible) clip_out(child);
    }
  }
  return place;
}

void Mark_drawn(HWND window) {
  if (Is_live(window)) Top_of(window)->drawn = true;
}

// Owning a DC is decided by the class style CS_OWNDC.
bool Has_own_dc(HWND window) { return Is_live(window) && (window->window_class.style & CS_OWNDC) != 0; }

HDC Own_dc(HWND window) { return Is_live(window) ? window->own_dc : nullptr; }

void Set_own_dc(HWND window, HDC dc) {
  // The stored DC is deleted when the window is freed in Free_tree.
  if (Is_live(window)) window->own_dc = dc;
}

}  // namespace window_tree

}  // namespace lirko::platform
