// The skinned controls of the main window: faders (and the two lifts of the
// note view), buttons, texts, displays, bistables and numeric edits. Each is a
// child window of the class "LirkoUIObjects", painted from the skin's bitmaps,
// and tells the main window what the user did by sending it a message with the
// control's identifier as word parameter.
//
// The layout writes positions and sizes straight into the records (Find_control
// gives the record itself), the note view draws into the displays' back buffers.
// Applying an operation to an identifier without a record, or to a record of
// another kind, raises CONSTRAINT_ERROR.
//
// Threads: main thread only. Notifications are sent synchronously, so the main
// window's handler runs nested inside the control's message handling.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/ui/gdi.hpp"
#include "platform/ui/windows.hpp"
#include "skin/control_ids.hpp"
#include "support/common_types.hpp"
#include "support/window_messages.hpp"

namespace lirko::controls {

using control_ids::Bitmap_id;
using control_ids::Control_id;

// Notifications to the main window (WM_FADER_MOVED ... WM_NUMBER_EDIT_CHANGED); wParam = the control's identifier, lParam = 0,
// except a numeric edit's release it was not pressed for (something dropped on
// it, its value kept): lParam = NUMBER_EDIT_DROPPED.
//
// A numeric edit changes by a drag (one step per half height), by the wheel (one
// step a notch) or by typing: a click without a drag gives it the keyboard, digits
// (and a leading '-' when its minimum is negative) show as typed, Enter takes the
// number within the edit's limits, and Escape or a click elsewhere gives the old
// value back. Each change is told with WM_NUMBER_EDIT_CHANGED. A press on any
// control gives the keyboard back to the main window.
inline constexpr platform::LPARAM NUMBER_EDIT_DROPPED = 1;

enum class Control_kind : std::uint8_t { FADER, BUTTON, TEXT, DISPLAY, BISTABLE, NUMBER_EDIT };
enum class Fader_state : std::uint8_t { FADER_OFF, FADER_ON, FADER_DISABLED };
enum class Button_state : std::uint8_t { BUTTON_OFF, BUTTON_ON, BUTTON_PRESSED, BUTTON_DISABLED };
enum class Alignment : std::uint8_t { LEFT, CENTRE, RIGHT };
enum Frame_piece : std::uint8_t {
  TOP_LEFT_CORNER,
  TOP_EDGE,
  TOP_RIGHT_CORNER,
  RIGHT_EDGE,
  BOTTOM_RIGHT_CORNER,
  BOTTOM_EDGE,
  BOTTOM_LEFT_CORNER,
  LEFT_EDGE
};
using Frame = std::array<Bitmap_id, 8>;  // indexed by Frame_piece

struct Fader_part {
  Fader_state state = Fader_state::FADER_OFF;
  bool horizontal = false;
  Bitmap_id start_piece{}, middle_piece{}, end_piece{};
  Bitmap_id thumb_off{}, thumb_on{}, thumb_disabled{};
  std::int32_t thumb_x = 0, thumb_y = 0;
  std::int32_t grab_offset = 0;
  std::int32_t thumb_width = 0, thumb_height = 0;
  std::int32_t margin_start = 0, margin_end = 0;
  std::int32_t min_value = 0, max_value = 0, value = 0;
  std::int32_t start_length = 0, end_length = 0;
};

struct Button_part {
  Button_state state = Button_state::BUTTON_OFF;
  Bitmap_id bitmap_off{}, bitmap_on{}, bitmap_pressed{}, bitmap_disabled{};
  std::optional<std::string> caption;  // none for an icon button
  Bitmap_id icon{};
  std::int32_t label_left = 0, label_top = 0, label_right = 0, label_bottom = 0;
};

struct Text_part {
  std::string text;  // fixed capacity, blanks at creation
  std::int32_t length = 0;
  Alignment alignment = Alignment::LEFT;
};

struct Display_part {};

struct Bistable_part {
  bool state = false;
  Bitmap_id bitmap_true{}, bitmap_false{};
};

struct Number_edit_part {
  bool pressed = false;
  std::int32_t value = 0;
  std::int32_t start_value = 0;
  bool moved = false;  // the press became a drag
  std::int32_t max_value = 0, min_value = 0;
  std::int32_t digits = 1;
  std::int32_t press_x = 0, press_y = 0;
  bool typing = false;          // a number is being typed in: the edit has the keyboard
  std::string typed;            // what was typed so far
  std::int32_t wheel_rest = 0;  // what the wheel turned short of a notch
};

// One control. The alternatives of `part` follow the order of Control_kind.
struct Control_record {
  Control_kind kind{};
  Control_id id{};
  platform::HWND window = nullptr;
  platform::HDC window_dc = nullptr;
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t inner_width = 0, inner_height = 0;
  bool framed = false;
  Frame frame{};
  std::int32_t frame_width = 0, frame_height = 0;
  bool resizable = false;
  platform::HBRUSH brush = nullptr;
  platform::COLORREF text_colour = 0;
  platform::HFONT font = nullptr;
  platform::HDC memory_dc = nullptr;
  platform::HBITMAP back_bitmap = nullptr;
  std::uint32_t* back_bits = nullptr;  // a fader's pixels, rows bottom-up; null when empty
  std::variant<Fader_part, Button_part, Text_part, Display_part, Bistable_part, Number_edit_part> part;
};

// The part of a record's kind; CONSTRAINT_ERROR when the record is of another kind.
template <typename Part>
Part& Part_of(Control_record& record);

// Registers "LirkoUIObjects"; on failure the box "Error in the class creation",
// then FATAL_ERROR. Once, before any control is created.
void Register_class();

// Creation: appends a record and makes its window, a child of the main window
// (error_report::Main_window) at the record's place. Failures of the window, device
// context or bitmap go to error_report::Windows_error (box, then FATAL_ERROR).
void Create_fader(Control_id id, bool horizontal, bool resizable, Bitmap_id start_piece, Bitmap_id middle_piece,
                  Bitmap_id end_piece, Bitmap_id thumb_off, Bitmap_id thumb_on, Bitmap_id thumb_disabled,
                  std::int32_t min, std::int32_t max, std::int32_t margin_start, std::int32_t margin_end);
void Create_display(Control_id id, bool framed, const Frame& frame, std::int32_t inner_width,
                    std::int32_t inner_height, platform::HBRUSH brush, bool resizable);
void Create_button(Control_id id, Bitmap_id bitmap_off, Bitmap_id bitmap_on, Bitmap_id bitmap_pressed,
                   Bitmap_id bitmap_disabled, Bitmap_id icon, std::int32_t offset_x, std::int32_t offset_y);
void Create_text_button(Control_id id, Bitmap_id bitmap_off, Bitmap_id bitmap_on, Bitmap_id bitmap_pressed,
                        Bitmap_id bitmap_disabled, std::string_view caption, platform::HFONT font,
                        platform::COLORREF text_colour, std::int32_t offset_x, std::int32_t offset_y);
void Create_bistable(Control_id id, Bitmap_id bitmap_false, Bitmap_id bitmap_true);
void Create_text(Control_id id, bool framed, const Frame& frame, std::int32_t inner_width,
                 std::int32_t inner_height, std::int32_t capacity, platform::HFONT font,
                 platform::COLORREF text_colour, platform::HBRUSH brush, Alignment alignment);
void Create_number_edit(Control_id id, std::int32_t digits, platform::HFONT font,
                        platform::COLORREF text_colour, platform::HBRUSH brush, bool framed, const Frame& frame,
                        std::int32_t min, std::int32_t max, std::int32_t value);

// The first record with this identifier, or null.
Control_record* Find_control(Control_id id);

// Copies a display's back buffer into its window inside the frame; invalidates nothing.
void Refresh_display(Control_record& record);
// The kind's picture, then the frame.
void Draw_control(Control_record& record);
void Draw_control(Control_id id);
// A numeric edit without its frame.
void Draw_number_edit(Control_id id);

// Texts.
void Set_text(Control_id id, std::string_view text);  // cut to the capacity, redrawn
void Fit_text(Control_id id);                         // inner size from the whole buffer and the font

// Sizes: inner := outer - frame (never below 0). Resize_fader also gives a fader a
// back buffer of its new size.
void Update_inner_size(Control_record& record);
void Resize_fader(Control_record& record);
// Moves every window to its record's place, in creation order, and rebuilds the
// back buffers of the resizable ones.
void Move_all();

// Faders and buttons: enabled or disabled look (other kinds: nothing).
void Enable(Control_id id);
void Disable(Control_id id);
bool Is_enabled(Control_id id);  // a button

// Faders. The maximum sits at the left or top end of the travel.
std::int32_t Get_value(Control_id id);
void Set_range(Control_id id, std::int32_t min, std::int32_t max);  // no redraw
void Set_value(Control_id id, std::int32_t value);                  // clamped, redrawn

// Bistables.
bool Get_state(Control_id id);

// Numeric edits; the setters do not redraw (follow with Draw_number_edit).
std::int32_t Get_number_value(Control_id id);
void Set_number_value(Control_id id, std::int32_t value);  // not clamped
void Set_number_maximum(Control_id id, std::int32_t value);
void Set_number_minimum(Control_id id, std::int32_t value);

// Pixel width of a text in the context's font; characters below 32 raise CONSTRAINT_ERROR.
std::int32_t Text_width(std::string_view text, platform::HDC dc);

// Destroys every control and frees its surfaces, and unregisters the class: at
// the end of a run that must leave nothing behind, and between tests.
void Destroy_all();

template <typename Part>
Part& Part_of(Control_record& record) {
  Part* part = std::get_if<Part>(&record.part);
  if (part == nullptr) throw common_types::CONSTRAINT_ERROR("control of another kind");
  return *part;
}

}  // namespace lirko::controls
