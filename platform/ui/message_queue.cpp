// The window manager's messages: the posted queue of the main thread, messages
// sent across threads, the message loop's calls and the default procedure.
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/ui/gdi.hpp"
#include "platform/ui/internal/window_manager.hpp"

namespace lirko::platform {

using namespace window_manager;

namespace {

// The threads whose sends this thread is running now, innermost last.
thread_local std::vector<std::thread::id> serving;

// Runs the messages other threads sent to this thread; true when it ran any.
bool Serve_sent() {
  // Each send is taken off this thread's inbox under the lock but run with the lock released, so
  // the window procedure may post, send or wait itself; the loop ends only when the inbox is found
  // empty, which also takes in sends that arrive meanwhile.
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
    // The answer is written under the lock, where the sender checks done; once done is set the
    // sender may return and its Pending_send is gone, so nothing touches it after.
    auto answer = [&](LRESULT result) {
      std::lock_guard guard(m.lock);
      pending->result = result;
      pending->done = true;
      Signal_locked(m);
    };
    // The sender stays on the serving stack for the whole call, so Is_serving_send_from can tell,
    // even in nested sends, which threads are blocked on this one.
    serving.push_back(pending->sender);
    try {
      // A window destroyed after the send was queued answers 0 and is not called.
      const LRESULT result = Is_live(pending->window)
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

bool Inbox_waiting_locked(Manager& m) {
  auto it = m.inboxes.find(std::this_thread::get_id());
  return it != m.inboxes.end() && !it->second.empty();
}

// Raw input is resolved here, when it is taken, against the capture and focus of that moment. Once
// resolved, raw is cleared so a later peek does not resolve it again, and an event that reaches no
// window is dropped from the queue.
bool Take_posted(MSG* msg, HWND filter, UINT low, UINT high, bool remove) {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  for (auto it = m.posted.begin(); it != m.posted.end();) {
    if (it->raw != Raw::no) {
      if (!(it->raw == Raw::mouse ? Resolve_mouse(m, *it) : Resolve_key(m, *it))) {
        it = m.posted.erase(it);
        continue;
      }
      it->raw = Raw::no;
    }
    if (Matches(it->msg, filter, low, high)) {
      *msg = it->msg;
      if (remove) m.posted.erase(it);
      return true;
    }
    ++it;
  }
  // The quit comes from a flag, not the queue, so it is returned only after every matching posted
  // message. Without removal the flag stays, so the next GetMessageA still sees it.
  if (m.quit && (low == 0 || low <= WM_QUIT) && (high == 0 || WM_QUIT <= high)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m.quit_code), 0, Now_ms(), POINT{0, 0}};
    if (remove) m.quit = false;
    return true;
  }
  return false;
}

// Priority order: messages sent from other threads first, then posted ones, and WM_PAINT only when
// nothing posted matches.
bool Take_next(MSG* msg, HWND filter, UINT low, UINT high, bool remove) {
  Serve_sent();
  if (Take_posted(msg, filter, low, high, remove)) return true;
  return Paint_message(msg, filter, low, high);
}

unsigned Events() {
  auto& m = The_manager();
  std::lock_guard guard(m.lock);
  return m.events;
}

// With a host, the host's own wait takes the place of the condition variable; Signal_locked wakes
// both kinds of waiter.
void Wait_for_events_after(unsigned seen) {
  Present_changed_windows();
  if (Host* host = The_host()) {
    host->Wait();
    return;
  }
  auto& m = The_manager();
  std::unique_lock guard(m.lock);
  m.changed.wait(guard, [&] { return m.events != seen; });
}

}  // namespace

namespace window_manager {

// A null window matches every window; low and high both 0 mean every message.
bool Matches(const MSG& msg, HWND window, UINT low, UINT high) {
  if (window != nullptr && msg.hwnd != window) return false;
  if (low == 0 && high == 0) return true;
  return msg.message >= low && msg.message <= high;
}

// Marking a send done lets its sender return 0 from Wait_serving_messages, and the signal wakes
// it.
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
  Signal_locked(m);
}

}  // namespace window_manager

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& m = The_manager();
  {
    std::lock_guard guard(m.lock);
    if (window != nullptr && m.live.count(window) == 0) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    m.posted.push_back(Queued{MSG{window, message, wparam, lparam, Now_ms(), POINT{0, 0}}, Raw::no});
    Signal_locked(m);
  }
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& m = The_manager();
  // The Pending_send lives on this stack; the other thread reaches it through the inbox, so this
  // call returns only once done is set, either by the answer or by Cancel_sends_to_locked.
  Pending_send pending{window, message, wparam, lparam, std::this_thread::get_id()};
  bool direct;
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
  }
  if (direct) return Call(window, message, wparam, lparam);
  // While it waits it serves sends addressed to this thread, so two threads sending to each other
  // do not both block.
  Wait_serving_messages([&] { return pending.done; });
  return pending.result;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max) {
  for (;;) {
    // The count is read before looking, so a post that lands between a failed look and the wait
    // has already moved it, and the wait returns at once.
    const unsigned seen = Events();
    // WM_QUIT gives FALSE, which ends the caller's loop; every other message gives TRUE.
    if (Take_next(msg, window, filter_min, filter_max, true)) return msg->message != WM_QUIT;
    Wait_for_events_after(seen);
  }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  return Take_next(msg, window, filter_min, filter_max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || !Is_live(msg->hwnd)) return 0;
  return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Only the last exit code is kept, and the quit is handed out by Take_posted once no matching
// message is queued.
void PostQuitMessage(int exit_code) {
  auto& m = The_manager();
  {
    std::lock_guard guard(m.lock);
    m.quit = true;
    m.quit_code = exit_code;
    Signal_locked(m);
  }
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    // A wheel that a child does not use turns its parent's.
    case WM_MOUSEWHEEL:
      return window->parent != nullptr ? SendMessageA(window->parent, message, wparam, lparam) : 0;
    // Returning 1 tells BeginPaint the background is done; without a class brush, 0 leaves fErase
    // set so the window erases it.
    case WM_ERASEBKGND: {
      HBRUSH background = window->window_class.hbrBackground;
      if (background == nullptr) return 0;
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, background);
      return 1;
    }
    // BeginPaint empties the update area, so the WM_PAINT that Paint_message keeps offering stops
    // for a window that paints nothing.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default: return 0;
  }
}

// Sent messages are served with the lock released; the done check and the wait then run under the
// lock, where done and the inboxes are written, so no answer or new send can slip in between the
// check and the sleep.
void Wait_serving_messages(const std::function<bool()>& done) {
  auto& m = The_manager();
  for (;;) {
    Serve_sent();
    std::unique_lock guard(m.lock);
    if (done()) return;
    m.changed.wait(guard, [&] { return done() || Inbox_waiting_locked(m); });
  }
}

void Wake_waiting_threads() {
  auto& m = The_manager();
  {
    std::lock_guard guard(m.lock);
    Signal_locked(m);
  }
}

// The whole stack is searched, so a sender further out in a nested chain also counts.
bool Is_serving_send_from(std::thread::id sender) {
  return std::find(serving.begin(), serving.end(), sender) != serving.end();
}

}  // namespace lirko::platform
