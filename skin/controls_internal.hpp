// What the parts of controls share: lookup, redraw of a kind's picture,
// notifications and the fader's travel. Not for other units.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "skin/controls.hpp"

namespace lirko::controls::internal {

// The record of `id`; CONSTRAINT_ERROR when there is none.
Control_record& Record_of(Control_id id);

// The record whose window this is, or null (a window still being created).
Control_record* Find_by_window(platform::HWND window);

// The kind's picture without the frame.
void Draw_part(Control_record& record);

// Sends `message` to the main window with the control's identifier.
void Notify(const Control_record& record, platform::UINT message, platform::LPARAM lparam = 0);

// Lets go of the mouse when this window holds it (a window that was just told it
// lost the capture must not take it from its new holder).
void Release_capture_of(const Control_record& record);

// A numeric edit's mouse, wheel and keys (controls_edit.cpp). (x, y) is the
// mouse in the control's window.
void Number_edit_mouse(Control_record& record, platform::UINT message, std::int32_t x, std::int32_t y);
void Number_edit_wheel(Control_record& record, std::int32_t delta);
void Number_edit_key(Control_record& record, platform::UINT message, platform::WPARAM wparam);
// The text a numeric edit shows: its value, or what is being typed in.
std::string Number_edit_text(const Number_edit_part& n);

// A fader's travel along its axis: the cursor's first and last positions.
struct Travel {
  std::int64_t first;  // margin_start
  std::int64_t last;   // length - margin_end - cursor size
  std::int64_t Length() const { return last - first; }
};
Travel Travel_of(const Control_record& record, const Fader_part& fader);

// The window procedure of every control.
platform::LRESULT Control_window_proc(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                      platform::LPARAM lparam);

}  // namespace lirko::controls::internal
