/*
 * Backs a gtest fixture whose windows all share one class with a recording procedure. Each message
 * any of them gets is appended to the shared static list together with its thread, and a test may
 * install a hook that answers messages in place of DefWindowProcA. SetUp installs the headless
 * host and registers the class. Make_top and Make_child create windows and remember them. TearDown
 * destroys those windows, drains the queue and unregisters the class, so each test starts with no
 * windows, no messages and a fresh class.
 */
#include "tests/platform/window_fixture.hpp"

#include "platform/ui/gdi.hpp"
#include "platform/ui/hosts/host_headless.hpp"

namespace lirko::testing {

using namespace platform;

std::function<LRESULT(const Seen&)> Window_test::on_message;
std::vector<Seen> Window_test::seen;

namespace {

LRESULT Recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The thread identifier is taken inside the procedure, so a test can check on which thread each
  // message was delivered.
  const Seen s{window, message, wparam, lparam, std::this_thread::get_id()};
  Window_test::Record(s);
  // The message is recorded before the hook is asked, so answered messages appear in the list too.
  if (auto answer = Window_test::Answer(s)) return *answer;
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

void Window_test::Record(const Seen& s) { seen.push_back(s); }

std::optional<LRESULT> Window_test::Answer(const Seen& s) {
  // With no hook set, nullopt sends the message on to DefWindowProcA.
  if (!on_message) return std::nullopt;
  return on_message(s);
}

void Window_test::SetUp() {
  headless::Install();
  seen.clear();
  on_message = nullptr;
  WNDCLASSA window_class{};
  window_class.style = CS_OWNDC;
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpfnWndProc = Recording_proc;
  window_class.lpszClassName = kClass;
  ASSERT_NE(RegisterClassA(&window_class), 0);
}

void Window_test::TearDown() {
  // The hook is cleared before the windows are destroyed, so destruction messages get default
  // answers instead of reaching a lambda of a finished test.
  on_message = nullptr;
  for (HWND window : created_) {
    // IsWindow skips windows a test already destroyed and children that went with their parent.
    if (IsWindow(window)) DestroyWindow(window);
  }
  MSG msg;
  // Leftover messages are removed without being dispatched, so none reaches the next test.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  UnregisterClassA(kClass, nullptr);
  seen.clear();
}

HWND Window_test::Make_top(int width, int height, DWORD style) {
  HWND window =
      CreateWindowExA(0, kClass, "test", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
  created_.push_back(window);
  return window;
}

HWND Window_test::Make_child(HWND parent, int id, int x, int y, int width, int height, DWORD style) {
  HWND window = CreateWindowExA(0, kClass, "", WS_CHILD | style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  created_.push_back(window);
  return window;
}

void Window_test::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
}

// The outer loop runs over the records, so the output stays in arrival order whatever order the
// kinds are listed in.
std::vector<Seen> Window_test::Seen_of(std::initializer_list<UINT> kinds) const {
  std::vector<Seen> out;
  for (const Seen& s : seen) {
    for (UINT k : kinds) {
      if (s.message == k) out.push_back(s);
    }
  }
  return out;
}

}  // namespace lirko::testing
