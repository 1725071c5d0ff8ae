#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// (window, message, word parameter, long parameter).
using Event = std::tuple<HWND, UINT, WPARAM, LPARAM>;

class Keyboard : public Window_test {
 protected:
  void SetUp() override {
    Window_test::SetUp();
    top_ = Make_top(200, 100, WS_VISIBLE);
    a_ = Make_child(top_, 1, 10, 10, 50, 50, WS_VISIBLE);
    b_ = Make_child(top_, 2, 100, 10, 50, 50, WS_VISIBLE);
    headless::Pump();
    seen.clear();
  }
  std::vector<Event> Events() const {
    std::vector<Event> out;
    for (const Seen& s : Seen_of({WM_KEYDOWN, WM_CHAR, WM_SETFOCUS, WM_KILLFOCUS, WM_MOUSEWHEEL})) {
      out.emplace_back(s.window, s.message, s.wparam, s.lparam);
    }
    return out;
  }
  static WPARAM W(HWND window) { return reinterpret_cast<WPARAM>(window); }
  HWND top_ = nullptr;
  HWND a_ = nullptr;
  HWND b_ = nullptr;
};

constexpr LPARAM once = 1;
constexpr LPARAM held = 1 | LPARAM{KF_REPEAT} << 16;

TEST_F(Keyboard, A_key_goes_to_the_focus_window_and_without_one_to_its_top_level_window) {
  headless::Key(top_, 'R', "r");
  headless::Pump();
  EXPECT_EQ(SetFocus(a_), nullptr);
  headless::Key(top_, VK_SPACE, " ", true);
  headless::Key(top_, VK_LEFT);
  headless::Pump();
  EXPECT_EQ(SetFocus(b_), a_);
  EXPECT_EQ(SetFocus(b_), b_);  // keeping it tells nobody
  DestroyWindow(b_);
  EXPECT_EQ(GetFocus(), nullptr);
  headless::Key(top_, VK_ESCAPE, "\x1B");
  headless::Pump();
  const std::vector<Event> expected{
      {top_, WM_KEYDOWN, 'R', once},       {top_, WM_CHAR, 'r', once},  {a_, WM_SETFOCUS, 0, 0},
      {a_, WM_KEYDOWN, VK_SPACE, held},    {a_, WM_CHAR, ' ', held},    {a_, WM_KEYDOWN, VK_LEFT, once},
      {a_, WM_KILLFOCUS, W(b_), 0},        {b_, WM_SETFOCUS, W(a_), 0}, {b_, WM_KILLFOCUS, 0, 0},
      {top_, WM_KEYDOWN, VK_ESCAPE, once}, {top_, WM_CHAR, 0x1B, once},
  };
  EXPECT_EQ(Events(), expected);
}

// Enter in an edit hands the keyboard back: what is typed after it goes where
// the focus is when it is taken from the queue.
TEST_F(Keyboard, The_focus_is_read_when_a_key_is_taken_from_the_queue) {
  SetFocus(a_);
  on_message = [this](const Seen& s) -> LRESULT {
    if (s.message == WM_KEYDOWN && s.wparam == VK_RETURN) SetFocus(top_);
    return 0;
  };
  headless::Key(top_, VK_RETURN);
  headless::Type(top_, "s");
  headless::Pump();
  const auto keys = Seen_of({WM_KEYDOWN, WM_CHAR});
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].window, a_);
  EXPECT_EQ(keys[1].window, top_);
  EXPECT_EQ(keys[2].window, top_);
  EXPECT_EQ(keys[2].wparam, static_cast<WPARAM>('s'));
}

// The owner of a modal box is disabled: neither it nor its children hear keys,
// and the child that had the keyboard loses it.
TEST_F(Keyboard, A_disabled_window_and_everything_inside_it_hear_no_keys_and_lose_the_focus) {
  SetFocus(a_);
  seen.clear();
  EnableWindow(top_, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  headless::Key(top_, VK_SPACE, " ");
  headless::Pump();
  EnableWindow(top_, TRUE);
  headless::Key(top_, VK_HOME);
  headless::Pump();
  const std::vector<Event> expected{{a_, WM_KILLFOCUS, 0, 0}, {top_, WM_KEYDOWN, VK_HOME, once}};
  EXPECT_EQ(Events(), expected);
}

// The wheel reaches the window under the pointer, with the pointer on the
// screen; what a child leaves to the default procedure turns its parent.
TEST_F(Keyboard, The_wheel_turns_the_window_under_the_pointer_then_its_parent) {
  RECT screen;
  GetWindowRect(top_, &screen);
  headless::Wheel(top_, 20, 30, -2 * WHEEL_DELTA);
  headless::Pump();
  const auto wheels = Seen_of({WM_MOUSEWHEEL});
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].window, a_);
  EXPECT_EQ(wheels[1].window, top_);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wparam), -2 * WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(wheels[0].lparam), screen.left + 20);
  EXPECT_EQ(GET_Y_LPARAM(wheels[0].lparam), screen.top + 30);
  EXPECT_EQ(wheels[1].lparam, wheels[0].lparam);
}

}  // namespace
}  // namespace lirko::testing
