// The controls' window procedure: painting, and what the mouse does to each kind
// (the numeric edit's own in controls_edit.cpp).
#include <algorithm>

#include "skin/controls.hpp"
#include "skin/controls_internal.hpp"
#include "support/error_report.hpp"

namespace lirko::controls {
namespace {

using platform::LPARAM;
using platform::UINT;

struct Mouse {
  UINT message;
  std::int32_t x;
  std::int32_t y;
  LPARAM lparam;
};

// Drag: the cursor follows the mouse along the travel and the value follows the
// cursor, the minimum at the start. A fader with no travel does not move.
void Drag_fader(Control_record& record, Fader_part& f, const Mouse& m) {
  const internal::Travel travel = internal::Travel_of(record, f);
  if (travel.Length() > 0) {
    std::int64_t position = (f.horizontal ? m.x : m.y) - std::int64_t{f.grab_offset};
    position = std::max(std::min(position, travel.last), travel.first);
    (f.horizontal ? f.thumb_x : f.thumb_y) = checked::To_int32(position);
    const std::int64_t span = std::int64_t{f.max_value} - f.min_value;
    const std::int64_t moved = checked::Divide((position - travel.first) * span, travel.Length());
    f.value = checked::To_int32(f.horizontal ? f.min_value + moved : f.max_value - moved);
  }
  internal::Draw_part(record);
  internal::Notify(record, WM_FADER_MOVED);
}

void Fader_mouse(Control_record& record, Fader_part& f, const Mouse& m) {
  switch (m.message) {
    case platform::WM_LBUTTONDOWN:
      if (f.thumb_x <= m.x && m.x <= f.thumb_x + f.thumb_width && f.thumb_y <= m.y &&
          m.y <= f.thumb_y + f.thumb_height) {
        f.state = Fader_state::FADER_ON;
        platform::SetCapture(record.window);
        f.grab_offset = f.horizontal ? m.x - f.thumb_x : m.y - f.thumb_y;
        internal::Draw_part(record);
      }
      break;
    case platform::WM_MOUSEMOVE:
      if (f.state == Fader_state::FADER_ON) Drag_fader(record, f, m);
      break;
    case platform::WM_LBUTTONUP:
      if (f.state != Fader_state::FADER_ON) break;
      f.state = Fader_state::FADER_OFF;
      internal::Release_capture_of(record);
      internal::Draw_part(record);
      break;
    case platform::WM_CAPTURECHANGED:
      if (f.state == Fader_state::FADER_ON) internal::Release_capture_of(record);
      f.state = Fader_state::FADER_OFF;
      internal::Draw_part(record);
      break;
  }
}

bool Outside(const Control_record& record, const Mouse& m) {
  return m.x < 0 || m.x > record.width || m.y < 0 || m.y > record.height;
}

void Set_button(Control_record& record, Button_part& b, Button_state state) {
  b.state = state;
  internal::Draw_part(record);
}

// Hover takes the capture and keeps it until the mouse leaves, so a release
// anywhere reaches the button and leaving is seen. After a click the button is
// off but keeps the capture: a first move that is already outside lets it go,
// or the next click elsewhere would click this button again.
void Button_mouse(Control_record& record, Button_part& b, const Mouse& m) {
  const bool disabled = b.state == Button_state::BUTTON_DISABLED;
  switch (m.message) {
    case platform::WM_MOUSEMOVE:
      if (disabled) break;
      if (Outside(record, m)) {
        internal::Release_capture_of(record);
        if (b.state != Button_state::BUTTON_OFF) Set_button(record, b, Button_state::BUTTON_OFF);
      } else if (b.state == Button_state::BUTTON_OFF) {
        platform::SetCapture(record.window);
        Set_button(record, b, Button_state::BUTTON_ON);
      }
      break;
    case platform::WM_LBUTTONDOWN:
      Set_button(record, b, disabled ? b.state : Button_state::BUTTON_PRESSED);
      break;
    case platform::WM_LBUTTONUP:
      if (disabled) break;
      Set_button(record, b, Button_state::BUTTON_OFF);
      internal::Notify(record, WM_BUTTON_CLICKED);
      break;
    case platform::WM_CAPTURECHANGED:
      if (b.state == Button_state::BUTTON_ON) internal::Release_capture_of(record);
      Set_button(record, b, Button_state::BUTTON_OFF);
      break;
  }
}

void Bistable_mouse(Control_record& record, Bistable_part& b, const Mouse& m) {
  if (m.message != platform::WM_LBUTTONDOWN) return;
  b.state = !b.state;
  internal::Draw_part(record);
  internal::Notify(record, WM_BISTABLE_TOGGLED);
}

// Displays pass presses and releases on to the main window; the note view also
// says when the mouse leaves it, as a release at 0.
void Display_mouse(Control_record& record, const Mouse& m) {
  switch (m.message) {
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONUP: internal::Notify(record, m.message, m.lparam); break;
    case platform::WM_MOUSEMOVE:
      if (record.id != Control_id::SCORE_ID) break;
      if (0 <= m.x && m.x <= record.width && 0 <= m.y && m.y <= record.height) {
        platform::SetCapture(record.window);
      } else {
        internal::Release_capture_of(record);
        internal::Notify(record, platform::WM_LBUTTONUP, 0);
      }
      break;
  }
}

void Mouse_message(Control_record& record, const Mouse& m) {
  switch (record.kind) {
    case Control_kind::FADER: Fader_mouse(record, Part_of<Fader_part>(record), m); break;
    case Control_kind::BUTTON: Button_mouse(record, Part_of<Button_part>(record), m); break;
    case Control_kind::DISPLAY: Display_mouse(record, m); break;
    case Control_kind::BISTABLE: Bistable_mouse(record, Part_of<Bistable_part>(record), m); break;
    case Control_kind::NUMBER_EDIT: internal::Number_edit_mouse(record, m.message, m.x, m.y); break;
    case Control_kind::TEXT: break;
  }
}

void Paint(Control_record& record) {
  platform::PAINTSTRUCT paint{};
  platform::BeginPaint(record.window, &paint);
  Draw_control(record);
  platform::EndPaint(record.window, &paint);
  if (record.id == Control_id::COUNTER_ID) internal::Notify(record, WM_COUNTER_PAINTED);
}

}  // namespace

platform::LRESULT internal::Control_window_proc(platform::HWND window, UINT message, platform::WPARAM wparam,
                                                LPARAM lparam) {
  try {
    Control_record* record = internal::Find_by_window(window);
    if (record == nullptr) return platform::DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
      case platform::WM_PAINT:
      case platform::WM_ERASEBKGND: Paint(*record); return 0;
      case platform::WM_LBUTTONDOWN:
        // A press anywhere but on the edit being typed into ends the typing.
        if (platform::GetFocus() != window) platform::SetFocus(platform::GetParent(window));
        [[fallthrough]];
      case platform::WM_MOUSEMOVE:
      case platform::WM_LBUTTONUP:
      case platform::WM_CAPTURECHANGED:
        Mouse_message(*record,
                      {message, platform::GET_X_LPARAM(lparam), platform::GET_Y_LPARAM(lparam), lparam});
        return 0;
      case platform::WM_MOUSEWHEEL:
        if (record->kind != Control_kind::NUMBER_EDIT) break;
        internal::Number_edit_wheel(*record, platform::GET_WHEEL_DELTA_WPARAM(wparam));
        return 0;
      case platform::WM_KEYDOWN:
      case platform::WM_CHAR:
      case platform::WM_KILLFOCUS:
        if (record->kind != Control_kind::NUMBER_EDIT) break;
        internal::Number_edit_key(*record, message, wparam);
        return 0;
      default: break;
    }
    return platform::DefWindowProcA(window, message, wparam, lparam);
  } catch (...) {
    error_report::Log_exception();
    error_report::Fatal_error_box();
    return 0;
  }
}

}  // namespace lirko::controls
