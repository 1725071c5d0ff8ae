// The numeric edit: a drag steps its value, the wheel steps it, a click lets
// the user type a number in.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "skin/controls.hpp"
#include "skin/controls_internal.hpp"

namespace lirko::controls {
namespace {

// How far the mouse goes from the press before the press is a drag.
constexpr std::int32_t drag_distance = 3;

std::int32_t Within_limits(const Number_edit_part& n, std::int64_t value) {
  return static_cast<std::int32_t>(
      std::max<std::int64_t>(n.min_value, std::min<std::int64_t>(value, n.max_value)));
}

// One step per half height from the start value: up for every half height above
// the top (the first pixel above already counts), down from the middle downward.
std::int32_t Dragged_value(const Control_record& record, const Number_edit_part& n, std::int32_t my) {
  const std::int64_t q = checked::Divide(my, record.height / 2);
  return Within_limits(n, n.start_value - q + (my < 0 ? 1 : 0));
}

bool Beyond_drag_distance(const Number_edit_part& n, std::int32_t x, std::int32_t y) {
  return std::abs(x - n.press_x) >= drag_distance || std::abs(y - n.press_y) >= drag_distance;
}

void Take(Control_record& record, Number_edit_part& n, std::int32_t value) {
  n.value = value;
  internal::Draw_part(record);
  internal::Notify(record, WM_NUMBER_EDIT_CHANGED);
}

void Start_typing(Control_record& record, Number_edit_part& n) {
  platform::SetFocus(record.window);
  n.typing = true;
  n.typed.clear();
  internal::Draw_part(record);
}

// The typed text goes; the keyboard goes back to the main window.
void Stop_typing(Control_record& record, Number_edit_part& n) {
  if (!n.typing) return;
  n.typing = false;
  n.typed.clear();
  if (platform::GetFocus() == record.window) platform::SetFocus(platform::GetParent(record.window));
  internal::Draw_part(record);
}

// No more characters than the longer of the limits has.
std::size_t Longest_text(const Number_edit_part& n) {
  return std::max(std::to_string(n.min_value).size(), std::to_string(n.max_value).size());
}

void Type(Control_record& record, Number_edit_part& n, char c) {
  const bool digit = '0' <= c && c <= '9';
  const bool sign = c == '-' && n.typed.empty() && n.min_value < 0;
  if ((!digit && !sign) || n.typed.size() >= Longest_text(n)) return;
  n.typed += c;
  internal::Draw_part(record);
}

// Nothing typed, or a sign alone, is refused: the value stays.
void Enter(Control_record& record, Number_edit_part& n) {
  const std::string typed = n.typed;
  Stop_typing(record, n);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
  if (typed.empty() || error != std::errc{} || end != typed.data() + typed.size()) return;
  Take(record, n, Within_limits(n, value));
}

}  // namespace

std::string internal::Number_edit_text(const Number_edit_part& n) {
  return n.typing && !n.typed.empty() ? n.typed : std::to_string(n.value);
}

void internal::Number_edit_mouse(Control_record& record, platform::UINT message, std::int32_t x,
                                 std::int32_t y) {
  Number_edit_part& n = Part_of<Number_edit_part>(record);
  switch (message) {
    case platform::WM_LBUTTONDOWN:
      platform::SetCapture(record.window);
      n.pressed = true;
      n.start_value = n.value;
      n.moved = false;
      n.press_x = x;
      n.press_y = y;
      break;
    case platform::WM_MOUSEMOVE:
      if (!n.pressed || (!n.moved && !Beyond_drag_distance(n, x, y))) break;
      if (!n.moved) Stop_typing(record, n);
      n.moved = true;
      n.value = Dragged_value(record, n, y);
      internal::Draw_part(record);
      break;
    case platform::WM_LBUTTONUP:
      // A release after a press elsewhere is something dropped here (a bar from
      // the bar strip): it is told, but there is no start value to count from.
      if (!n.pressed) {
        internal::Notify(record, WM_NUMBER_EDIT_CHANGED, NUMBER_EDIT_DROPPED);
        break;
      }
      internal::Release_capture_of(record);
      n.pressed = false;
      if (n.moved || Beyond_drag_distance(n, x, y)) {
        Stop_typing(record, n);
        Take(record, n, Dragged_value(record, n, y));
      } else if (!n.typing) {
        Start_typing(record, n);
      }
      break;
  }
}

void internal::Number_edit_wheel(Control_record& record, std::int32_t delta) {
  Number_edit_part& n = Part_of<Number_edit_part>(record);
  if (n.pressed) return;
  Stop_typing(record, n);
  n.wheel_rest += delta;
  const std::int32_t notches = n.wheel_rest / platform::WHEEL_DELTA;
  n.wheel_rest -= notches * platform::WHEEL_DELTA;
  const std::int32_t value = Within_limits(n, std::int64_t{n.value} + notches);
  if (value != n.value) Take(record, n, value);
}

void internal::Number_edit_key(Control_record& record, platform::UINT message, platform::WPARAM wparam) {
  Number_edit_part& n = Part_of<Number_edit_part>(record);
  if (message == platform::WM_KILLFOCUS) {
    Stop_typing(record, n);
    return;
  }
  if (!n.typing) return;
  if (message == platform::WM_CHAR) {
    Type(record, n, static_cast<char>(wparam));
    return;
  }
  switch (wparam) {
    case platform::VK_RETURN: Enter(record, n); break;
    case platform::VK_ESCAPE: Stop_typing(record, n); break;
    case platform::VK_BACK:
      if (!n.typed.empty()) n.typed.pop_back();
      internal::Draw_part(record);
      break;
  }
}

}  // namespace lirko::controls
