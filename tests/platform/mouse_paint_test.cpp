/*
 * Tests mouse routing, capture, painting and sizing in the headless window host. The Mouse fixture
 * makes a visible top-level window with two side-by-side children, a at x 10..60 and b at x
 * 100..150 (y 10..60), and a handler that captures on left press and releases on left release;
 * headless calls feed input in the top-level client coordinates and Pump delivers it. Events turns
 * the recorded messages into (window, message, x, y) tuples in the receiving window's coordinates,
 * so whole sequences compare at once. The painting tests check paint and erase order, erased
 * pixels, minimising and closing from the host.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "platform/ui/gdi.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// (window, message, x, y) of a mouse message, or of WM_CAPTURECHANGED with x = y = 0.
using Event = std::tuple<HWND, UINT, int, int>;

// x and y are read from lparam as signed values, so points left of or above the window stay
// negative.
std::vector<Event> Mouse_events(const std::vector<Seen>& seen) {
  std::vector<Event> out;
  for (const Seen& s : seen) {
    if (s.message == WM_CAPTURECHANGED) {
      out.emplace_back(s.window, s.message, 0, 0);
    } else {
      out.emplace_back(s.window, s.message, GET_X_LPARAM(s.lparam), GET_Y_LPARAM(s.lparam));
    }
  }
  return out;
}

class Mouse : public Window_test {
 protected:
  void SetUp() override {
    Window_test::SetUp();
    top_ = Make_top(200, 100, WS_VISIBLE);
    a_ = Make_child(top_, 1, 10, 10, 50, 50, WS_VISIBLE | WS_CLIPSIBLINGS);
    b_ = Make_child(top_, 2, 100, 10, 50, 50, WS_VISIBLE | WS_CLIPSIBLINGS);
    // Delivers the messages from creation, then seen is cleared so each test starts from nothing.
    headless::Pump();
    seen.clear();
    // Like a skinned control: capture on press, release on release.
    on_message = [](const Seen& s) -> LRESULT {
      if (s.message == WM_LBUTTONDOWN) SetCapture(s.window);
      if (s.message == WM_LBUTTONUP) ReleaseCapture();
      return 0;
    };
  }
  std::vector<Event> Events() const {
    return Mouse_events(Seen_of({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED}));
  }
  HWND top_ = nullptr;
  HWND a_ = nullptr;
  HWND b_ = nullptr;
};

TEST_F(Mouse, A_drag_from_one_child_to_another_stays_with_the_captured_child_until_release) {
  // (20, 20) in top is (10, 10) in a, which sits at (10, 10).
  headless::Mouse_move(top_, 20, 20);
  headless::Mouse_down(top_, 20, 20);
  headless::Mouse_move(top_, 120, 30);  // over b, but a holds the capture
  headless::Mouse_move(top_, -5, 150);  // outside the top-level window
  headless::Mouse_up(top_, 120, 30);
  headless::Mouse_move(top_, 121, 31);  // free again: b gets it
  headless::Pump();
  // Each point is moved into a's coordinates by subtracting a's (10, 10): (120, 30) gives (110,
  // 20) and (-5, 150) gives (-15, 140); the last move, into b at (100, 10), gives (21, 21).
  // WM_CAPTURECHANGED follows WM_LBUTTONUP because the handler releases the capture there.
  const std::vector<Event> expected{{a_, WM_MOUSEMOVE, 10, 10},  {a_, WM_LBUTTONDOWN, 10, 10},
                                    {a_, WM_MOUSEMOVE, 110, 20}, {a_, WM_MOUSEMOVE, -15, 140},
                                    {a_, WM_LBUTTONUP, 110, 20}, {a_, WM_CAPTURECHANGED, 0, 0},
                                    {b_, WM_MOUSEMOVE, 21, 21}};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Mouse, Taking_the_capture_from_a_window_tells_it_and_names_the_new_holder) {
  SetCapture(a_);
  seen.clear();
  // Returns the previous holder.
  EXPECT_EQ(SetCapture(b_), a_);
  auto changed = Seen_of({WM_CAPTURECHANGED});
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].window, a_);
  // lparam carries the new holder.
  EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lparam), b_);
  EXPECT_EQ(SetCapture(b_), b_);  // holding it again tells nobody
  EXPECT_EQ(Seen_of({WM_CAPTURECHANGED}).size(), 1u);
}

TEST_F(Mouse, The_mouse_goes_to_the_parent_between_children_and_the_key_state_follows_the_button) {
  // (80, 50) lies between a's right edge at 60 and b's left edge at 100.
  headless::Mouse_move(top_, 80, 50);
  // (5, 5) is above and left of a, so top gets the press as well.
  headless::Mouse_down(top_, 5, 5);
  headless::Pump();
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], Event(top_, WM_MOUSEMOVE, 80, 50));
  EXPECT_EQ(events[1], Event(top_, WM_LBUTTONDOWN, 5, 5));
  auto down = Seen_of({WM_LBUTTONDOWN});
  // wparam carries the button state at the press.
  EXPECT_EQ(down[0].wparam & MK_LBUTTON, MK_LBUTTON);
  // Lets go of the button the press left down.
  headless::Mouse_up(top_, 5, 5);
  headless::Pump();
}

TEST_F(Mouse, A_disabled_window_and_everything_inside_it_hear_no_mouse_input) {
  const struct {
    const char* name;
    bool top_enabled;
    bool a_enabled;
    bool a_holds_capture;
    std::vector<Event> expected;  // press and release at (20, 20), over a
  } cases[] = {
      {"all enabled", true, true, false, {{a_, WM_LBUTTONDOWN, 10, 10}, {a_, WM_LBUTTONUP, 10, 10}}},
      {"disabled child: its parent hears it",
       true,
       false,
       false,
       {{top_, WM_LBUTTONDOWN, 20, 20}, {top_, WM_LBUTTONUP, 20, 20}}},
      {"disabled top-level", false, true, false, {}},
      {"disabled top-level, child holding the capture", false, true, true, {}},
  };
  // No capture from the handler, so in each case only a_holds_capture sets one.
  on_message = nullptr;
  for (const auto& c : cases) {
    EnableWindow(top_, c.top_enabled ? TRUE : FALSE);
    EnableWindow(a_, c.a_enabled ? TRUE : FALSE);
    if (c.a_holds_capture) SetCapture(a_);
    seen.clear();
    headless::Mouse_down(top_, 20, 20);
    headless::Mouse_up(top_, 20, 20);
    headless::Pump();
    // With a disabled, the press at (20, 20) goes to top in its own coordinates; with top disabled
    // nothing is heard, even by a child holding the capture.
    EXPECT_EQ(Mouse_events(Seen_of({WM_LBUTTONDOWN, WM_LBUTTONUP})), c.expected) << c.name;
    // Clears any capture before the next case.
    ReleaseCapture();
  }
}

// A button the mouse rested on opens a modal box: after the box, the next click
// goes where the mouse is.
TEST_F(Mouse, Disabling_a_window_takes_the_capture_from_a_child_inside_it) {
  SetCapture(a_);
  seen.clear();
  // Disabling an ancestor of the capture holder takes the capture and tells a.
  EnableWindow(top_, FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Events(), (std::vector<Event>{{a_, WM_CAPTURECHANGED, 0, 0}}));
  EnableWindow(top_, TRUE);
  on_message = nullptr;
  seen.clear();
  // (120, 20) is (20, 10) inside b.
  headless::Mouse_down(top_, 120, 20);
  headless::Pump();
  EXPECT_EQ(Events(), (std::vector<Event>{{b_, WM_LBUTTONDOWN, 20, 10}}));
  headless::Mouse_up(top_, 120, 20);
  headless::Pump();
}

using Painting = Window_test;

TEST_F(Painting, Invalidating_a_parent_repaints_it_then_its_children_erasing_first) {
  HWND top = Make_top(100, 100, WS_VISIBLE);
  HWND child = Make_child(top, 1, 10, 10, 20, 20, WS_VISIBLE);
  headless::Pump();
  seen.clear();
  // The part overlaps the child at (10, 10), so the child repaints too.
  RECT part{0, 0, 15, 15};
  InvalidateRect(top, &part, TRUE);
  headless::Pump();
  auto painted = Seen_of({WM_PAINT, WM_ERASEBKGND});
  // Four messages: top's WM_PAINT and erase, then the child's two.
  ASSERT_EQ(painted.size(), 4u);
  EXPECT_EQ(painted[0].window, top);
  EXPECT_EQ(painted[0].message, WM_PAINT);
  EXPECT_EQ(painted[1].message, WM_ERASEBKGND);  // sent from BeginPaint
  EXPECT_EQ(painted[2].window, child);
  EXPECT_EQ(painted[3].window, child);
  seen.clear();
  // A second pump finds nothing invalid.
  headless::Pump();
  EXPECT_TRUE(Seen_of({WM_PAINT}).empty()) << "painting validates";
}

TEST_F(Painting, Updating_a_window_paints_it_and_its_children_at_once) {
  HWND top = Make_top(100, 100);
  HWND child = Make_child(top, 1, 10, 10, 20, 20, WS_VISIBLE);
  ShowWindow(top, SW_SHOWNORMAL);
  // Paints at once; no pump is run before the check.
  UpdateWindow(top);
  auto painted = Seen_of({WM_PAINT});
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0].window, top);
  EXPECT_EQ(painted[1].window, child);
}

TEST_F(Painting, Erasing_fills_the_window_with_its_class_brush_inside_the_update_area_only) {
  HWND top = Make_top(40, 30, WS_VISIBLE);
  headless::Pump();
  HDC dc = GetDC(top);
  RECT all{0, 0, 40, 30};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Paints everything red so the erased area shows as white.
  FillRect(dc, &all, red);
  // Right and bottom edges are exclusive: pixels 5..9 each way are erased.
  RECT part{5, 5, 10, 10};
  InvalidateRect(top, &part, TRUE);
  headless::Pump();
  EXPECT_EQ(headless::Pixel(top, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(headless::Pixel(top, 9, 9), RGB(255, 255, 255));
  // (10, 9) and (4, 5) lie just outside the part and stay red.
  EXPECT_EQ(headless::Pixel(top, 10, 9), RGB(255, 0, 0));
  EXPECT_EQ(headless::Pixel(top, 4, 5), RGB(255, 0, 0));
  DeleteObject(red);
}

TEST_F(Painting, Minimising_sends_a_minimised_size_and_stops_painting_until_restored) {
  HWND top = Make_top(300, 200);
  EXPECT_TRUE(Seen_of({WM_SIZE}).empty()) << "an overlapped window is sized when first shown";
  ShowWindow(top, SW_SHOWNORMAL);
  // Minimising reports a size of 0 by 0.
  headless::Resize(top, 0, 0, true);
  InvalidateRect(top, nullptr, TRUE);
  headless::Pump();
  EXPECT_TRUE(IsIconic(top));
  // The invalidation above is not painted while minimised.
  EXPECT_TRUE(Seen_of({WM_PAINT}).empty());
  headless::Resize(top, 320, 240, false);
  headless::Pump();
  auto sizes = Seen_of({WM_SIZE});
  // Three sizes: first shown at 300 by 200, minimised, restored at 320 by 240.
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].wparam, SIZE_RESTORED);
  EXPECT_EQ(sizes[0].lparam, MAKELPARAM(300, 200));
  EXPECT_EQ(sizes[1].wparam, SIZE_MINIMIZED);
  EXPECT_EQ(sizes[1].lparam, 0);
  EXPECT_EQ(sizes[2].wparam, SIZE_RESTORED);
  EXPECT_EQ(sizes[2].lparam, MAKELPARAM(320, 240));
  // One paint after restoring.
  EXPECT_EQ(Seen_of({WM_PAINT}).size(), 1u);
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_NE(headless::Pixel(top, 319, 239), CLR_INVALID) << "the picture grew with the window";
}

TEST_F(Painting, Closing_from_the_host_destroys_the_window_unless_it_is_disabled) {
  HWND top = Make_top(30, 30, WS_VISIBLE);
  EnableWindow(top, FALSE);  // as under a modal box
  // A disabled window ignores the host's close, so no WM_CLOSE is sent.
  headless::Close(top);
  EXPECT_TRUE(IsWindow(top));
  EXPECT_TRUE(Seen_of({WM_CLOSE}).empty());
  EnableWindow(top, TRUE);
  headless::Close(top);
  EXPECT_FALSE(IsWindow(top));
  auto order = Seen_of({WM_CLOSE, WM_DESTROY});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].message, WM_CLOSE);
  EXPECT_EQ(order[1].message, WM_DESTROY);
}

}  // namespace
}  // namespace lirko::testing
