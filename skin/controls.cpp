// The control list, creation, sizes and the state operations.
#include "skin/controls.hpp"

#include <algorithm>
#include <array>
#include <deque>

#include "platform/base/files.hpp"
#include "platform/ui/text.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls_internal.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::controls {
namespace {

using bitmaps::Bitmap_height;
using bitmaps::Bitmap_width;

// Register_class registers this class, Create_Window creates every control window from it, and
// Destroy_all unregisters it. All three must use this same name.
constexpr const char* class_name = "LirkoUIObjects";

// Creation order; a deque keeps the records where they are as it grows, so the
// references Find_control hands out stay good.
std::deque<Control_record> records;

// A size the skin made 0 or negative is laid out as 0: an empty surface.
std::int32_t Size(std::int64_t pixels) { return checked::To_int32(std::max<std::int64_t>(pixels, 0)); }

// The kind is the part variant's alternative index cast to Control_kind, so Control_kind's values
// must follow the order of the variant's alternatives.
template <typename Part>
Control_record& Append(Control_id id, Part part) {
  Control_record& record = records.emplace_back();
  record.id = id;
  record.part = std::move(part);
  record.kind = static_cast<Control_kind>(record.part.index());
  return record;
}

// Reports the failure with the control's source name and the place it happened. Being noreturn, a
// failed check never falls through into code that uses the null handle.
[[noreturn]] void Fail(const Control_record& record, std::string_view where) {
  error_report::Windows_error(control_ids::Image(record.id), where);
}

// Needs x, y, width and height already set, since the child window is created at the record's
// outer rectangle. The class is CS_OWNDC, so the DC fetched here belongs to this window alone.
// That is why it is kept and never released, and why selections made into it later persist.
void Create_Window(Control_record& record) {
  record.window = platform::CreateWindowExA(
      0, class_name, "", platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPSIBLINGS, record.x,
      record.y, record.width, record.height, error_report::Main_window(), nullptr, nullptr, nullptr);
  if (record.window == nullptr) Fail(record, "Objects_pkg.Create_Window");
  record.window_dc = platform::GetDC(record.window);
}

// Texts, numeric edits and caption buttons draw their text over the skin.
void Set_text_look(Control_record& record, platform::HFONT font, platform::COLORREF text_colour,
                   platform::HBRUSH brush) {
  // Must run after Create_Window, since it writes into window_dc. The transparent background mode
  // keeps text from painting over the skin behind it. Text buttons pass a null brush, and that
  // leaves the DC's brush as it was.
  record.font = font;
  record.brush = brush;
  record.text_colour = text_colour;
  platform::SetBkMode(record.window_dc, platform::TRANSPARENT);
  platform::SelectObject(record.window_dc, font);
  if (brush != nullptr) platform::SelectObject(record.window_dc, brush);
  platform::SetTextColor(record.window_dc, text_colour);
}

// The frame's thickness comes from the left edge's width and the top edge's height. An unframed
// control has 0 on both.
void Set_frame_sizes(Control_record& record) {
  record.frame_width = record.framed ? Size(Bitmap_width(record.frame[LEFT_EDGE])) : 0;
  record.frame_height = record.framed ? Size(Bitmap_height(record.frame[TOP_EDGE])) : 0;
}

// Outer size = inner + 2 x frame, computed in 64 bits and clamped at 0. For example, inner 100 x
// 20 with frame 6 x 4 gives 112 x 28.
void Update_outer_size(Control_record& record) {
  Set_frame_sizes(record);
  record.width = Size(std::int64_t{record.inner_width} + 2 * std::int64_t{record.frame_width});
  record.height = Size(std::int64_t{record.inner_height} + 2 * std::int64_t{record.frame_height});
}

// Along the travel, the outer length is start + end + the larger of the middle piece and the
// thumb. Across it, the size is the start piece's thickness, with the thumb centred. For example,
// a horizontal fader with start 10, end 10, middle 4, a 12 x 30 thumb and a 20-high start piece
// gives 32 x 20, and thumb_y = (20 - 30) / 2 = -5. The inner size is then derived from this outer
// size.
void Set_fader_geometry(Control_record& record, Fader_part& f) {
  f.thumb_width = Size(Bitmap_width(f.thumb_off));
  f.thumb_height = Size(Bitmap_height(f.thumb_off));
  if (f.horizontal) {
    f.start_length = Size(Bitmap_width(f.start_piece));
    f.end_length = Size(Bitmap_width(f.end_piece));
    record.height = Size(Bitmap_height(f.start_piece));
    record.width = Size(std::int64_t{f.start_length} + f.end_length +
                        std::max(Size(Bitmap_width(f.middle_piece)), f.thumb_width));
    f.thumb_y = (record.height - f.thumb_height) / 2;
  } else {
    f.start_length = Size(Bitmap_height(f.start_piece));
    f.end_length = Size(Bitmap_height(f.end_piece));
    record.width = Size(Bitmap_width(f.start_piece));
    record.height = Size(std::int64_t{f.start_length} + f.end_length +
                         std::max(Size(Bitmap_height(f.middle_piece)), f.thumb_height));
    f.thumb_x = (record.width - f.thumb_width) / 2;
  }
  Update_inner_size(record);
}

// The thumb where the value puts it: the maximum at the start of the travel.
// 64-bit products: a lift's range is the whole history, long enough to pass 2^31
// once multiplied by the travel.
void Place_thumb(Control_record& record, Fader_part& f) {
  // Travel_of needs the geometry, so this must follow Set_fader_geometry. A disabled fader parks
  // its thumb at `last`, the end where the minimum sits.
  const internal::Travel travel = internal::Travel_of(record, f);
  std::int64_t position = travel.last;
  if (f.state != Fader_state::FADER_DISABLED) {
    const std::int64_t span = std::int64_t{f.max_value} - f.min_value;
    // A zero range puts the thumb at `first`. Otherwise, with min 0, max 100, value 25 and travel
    // length L, the thumb sits at first + L x 75 / 100.
    position = span == 0 ? travel.first
                         : travel.first +
                               checked::Divide(travel.Length() * (std::int64_t{f.max_value} - f.value), span);
    // The clamp keeps the thumb on the travel even if the value lies outside min..max.
    position = std::min(std::max(position, travel.first), travel.last);
  }
  (f.horizontal ? f.thumb_x : f.thumb_y) = checked::To_int32(position);
}

// A fader's back buffer: 32-bit rows bottom-up at the inner size, all zero. An
// inner size of 0 makes an empty bitmap with no pixels.
platform::HBITMAP New_fader_buffer(Control_record& record) {
  // Any earlier back_bits is overwritten here. The caller selects the returned bitmap and frees
  // the old one.
  void* bits = nullptr;
  platform::HBITMAP bitmap = nullptr;
  if (record.inner_width == 0 || record.inner_height == 0) {
    bitmap = platform::CreateCompatibleBitmap(nullptr, 0, 0);
  } else {
    platform::BITMAPINFO info{};
    // A positive height makes the section bottom-up, with uncompressed 32-bit pixels.
    info.bmiHeader = {40, record.inner_width, record.inner_height, 1, 32, platform::BI_RGB, 0, 2834, 2834, 0,
                      0};
    bitmap = platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
  }
  // Points into the section's pixels. It stays null when the inner size is 0.
  record.back_bits = static_cast<std::uint32_t*>(bits);
  return bitmap;
}

// A display's back buffer, like the main window's surface, at the inner size.
platform::HBITMAP New_display_bitmap(const Control_record& record) {
  // Made against the main window's screen DC rather than the memory DC, so the bitmap takes the
  // screen's colour format. The screen DC is released at once.
  const platform::HWND main = error_report::Main_window();
  const platform::HDC main_dc = platform::GetDC(main);
  const platform::HBITMAP bitmap =
      platform::CreateCompatibleBitmap(main_dc, record.inner_width, record.inner_height);
  platform::ReleaseDC(main, main_dc);
  return bitmap;
}

// Without a brush the buffer is left as created. The rectangle reaches one pixel past the inner
// size on each axis.
void Fill_display(const Control_record& record) {
  if (record.brush == nullptr) return;
  const platform::RECT all{0, 0, record.inner_width + 1, record.inner_height + 1};
  platform::FillRect(record.memory_dc, &all, record.brush);
}

// The inner size is recomputed from the outer size that the caller has just set. Selecting the new
// bitmap returns the old one, which is deleted here.
void Rebuild_display(Control_record& record) {
  Update_inner_size(record);
  const platform::HBITMAP bitmap = New_display_bitmap(record);
  if (bitmap == nullptr) return;  // not checked: the old picture stays
  platform::DeleteObject(platform::SelectObject(record.memory_dc, bitmap));
  record.back_bitmap = bitmap;
  Fill_display(record);
}

// A caption's label starts at the offset. An icon is centred instead: a 40 x 20 button with a 16 x
// 16 icon at offset (0, 0) gives left 12 and top 2. In both cases the label rectangle spans the
// button's full size from that corner.
void Place_label(Control_record& record, Button_part& b, std::int32_t ox, std::int32_t oy) {
  if (b.caption) {
    b.label_left = ox;
    b.label_top = oy;
  } else {
    b.label_left = ox + (record.width - Bitmap_width(b.icon)) / 2;
    b.label_top = oy + (record.height - Bitmap_height(b.icon)) / 2;
  }
  b.label_right = b.label_left + record.width;
  b.label_bottom = b.label_top + record.height;
}

// The size comes from the off bitmap and must be set before Place_label and Create_Window read it.
void Create_any_button(Control_id id, Button_part part, std::int32_t ox, std::int32_t oy) {
  Control_record& record = Append(id, std::move(part));
  Button_part& b = Part_of<Button_part>(record);
  record.width = Size(Bitmap_width(b.bitmap_off));
  record.height = Size(Bitmap_height(b.bitmap_off));
  Place_label(record, b, ox, oy);
  Create_Window(record);
}

// Uses the font currently selected in `dc`. If the call fails, the zeroed metrics give 0.
std::int32_t Character_height(platform::HDC dc) {
  platform::TEXTMETRICA metrics{};
  platform::GetTextMetricsA(dc, &metrics);
  return metrics.tmHeight;
}

}  // namespace

namespace internal {

// An id with no record goes through checked::Not_null instead of being dereferenced.
Control_record& Record_of(Control_id id) { return *checked::Not_null(Find_control(id)); }

// Linear search over all records. A window that belongs to no control gives null.
Control_record* Find_by_window(platform::HWND window) {
  const auto found = std::find_if(records.begin(), records.end(),
                                  [window](const Control_record& record) { return record.window == window; });
  return found == records.end() ? nullptr : &*found;
}

// SendMessageA waits for the main window to handle the message. The control's id travels in
// wParam.
void Notify(const Control_record& record, platform::UINT message, platform::LPARAM lparam) {
  platform::SendMessageA(error_report::Main_window(), message, static_cast<platform::WPARAM>(record.id),
                         lparam);
}

// Releases the capture only when this control holds it, so another window's capture is left alone.
void Release_capture_of(const Control_record& record) {
  if (platform::GetCapture() == record.window) platform::ReleaseCapture();
}

// The thumb's top-left position ranges from margin_start to length - margin_end - thumb length
// along the axis. For example, width 32, margins 2 and 2 and a 12-wide thumb give 2 to 18.
Travel Travel_of(const Control_record& record, const Fader_part& f) {
  const std::int64_t length = f.horizontal ? record.width : record.height;
  const std::int64_t thumb_length = f.horizontal ? f.thumb_width : f.thumb_height;
  return {f.margin_start, length - f.margin_end - thumb_length};
}

}  // namespace internal

// Must run before any Create_* call. Failure shows a box with GetLastError's code, then raises
// FATAL_ERROR.
void Register_class() {
  platform::WNDCLASSA window_class{};
  window_class.style = platform::CS_HREDRAW | platform::CS_VREDRAW | platform::CS_OWNDC;
  window_class.lpfnWndProc = internal::Control_window_proc;
  window_class.hCursor = platform::LoadCursorA(nullptr, platform::IDC_ARROW);
  window_class.lpszClassName = class_name;
  if (platform::RegisterClassA(&window_class) == 0) {
    error_report::Error_box("Error in the class creation",
                            "Error creating class Objects, code=" + log::Image(platform::GetLastError()));
    throw common_types::FATAL_ERROR("Objects_pkg.Register_class");
  }
}

void Create_fader(Control_id id, bool horizontal, bool resizable, Bitmap_id start_piece, Bitmap_id middle_piece,
                  Bitmap_id end_piece, Bitmap_id thumb_off, Bitmap_id thumb_on, Bitmap_id thumb_disabled,
                  std::int32_t min, std::int32_t max, std::int32_t margin_start, std::int32_t margin_end) {
  Fader_part part;
  part.horizontal = horizontal;
  part.start_piece = start_piece;
  part.middle_piece = middle_piece;
  part.end_piece = end_piece;
  part.thumb_off = thumb_off;
  part.thumb_on = thumb_on;
  part.thumb_disabled = thumb_disabled;
  // A new fader starts at its minimum.
  part.min_value = part.value = min;
  part.max_value = max;
  part.margin_start = margin_start;
  part.margin_end = margin_end;
  Control_record& record = Append(id, part);
  record.resizable = resizable;
  // Refers to the copy held in the record, not to the local `part`.
  Fader_part& f = Part_of<Fader_part>(record);
  // The order matters. The geometry feeds Place_thumb, the window's size and the buffer's inner
  // size, so it must come first.
  Set_fader_geometry(record, f);
  Place_thumb(record, f);
  Create_Window(record);
  record.memory_dc = platform::CreateCompatibleDC(nullptr);
  if (record.memory_dc == nullptr) Fail(record, "Objects_pkg.Create_fader: CreateCompatibleDC");
  record.back_bitmap = New_fader_buffer(record);
  if (record.back_bitmap == nullptr) Fail(record, "Objects_pkg.Create_fader: CreateDIBSection");
  platform::SelectObject(record.memory_dc, record.back_bitmap);
}

void Create_display(Control_id id, bool framed, const Frame& frame, std::int32_t inner_width,
                    std::int32_t inner_height, platform::HBRUSH brush, bool resizable) {
  Control_record& record = Append(id, Display_part{});
  record.framed = framed;
  record.frame = frame;
  // Negative sizes are clamped to 0 before the outer size is derived from them.
  record.inner_width = Size(inner_width);
  record.inner_height = Size(inner_height);
  record.brush = brush;
  record.resizable = resizable;
  Update_outer_size(record);
  Create_Window(record);
  record.memory_dc = platform::CreateCompatibleDC(nullptr);
  if (record.memory_dc == nullptr) Fail(record, "Objects_pkg.Create_display: CreateCompatibleDC");
  record.back_bitmap = New_display_bitmap(record);
  if (record.back_bitmap == nullptr) Fail(record, "Objects_pkg.Create_display: CreateCompatibleBitmap");
  platform::SelectObject(record.memory_dc, record.back_bitmap);
  // Text drawn into the display's buffer uses the large bold font.
  platform::SelectObject(record.memory_dc, control_ids::Resources().Font_large_bold);
  Fill_display(record);
}

void Create_button(Control_id id, Bitmap_id bitmap_off, Bitmap_id bitmap_on, Bitmap_id bitmap_pressed,
                   Bitmap_id bitmap_disabled, Bitmap_id icon, std::int32_t offset_x, std::int32_t offset_y) {
  Button_part part;
  part.bitmap_off = bitmap_off;
  part.bitmap_on = bitmap_on;
  part.bitmap_pressed = bitmap_pressed;
  part.bitmap_disabled = bitmap_disabled;
  part.icon = icon;
  Create_any_button(id, std::move(part), offset_x, offset_y);
}

void Create_text_button(Control_id id, Bitmap_id bitmap_off, Bitmap_id bitmap_on, Bitmap_id bitmap_pressed,
                        Bitmap_id bitmap_disabled, std::string_view caption, platform::HFONT font,
                        platform::COLORREF text_colour, std::int32_t offset_x, std::int32_t offset_y) {
  Button_part part;
  part.bitmap_off = bitmap_off;
  part.bitmap_on = bitmap_on;
  part.bitmap_pressed = bitmap_pressed;
  part.bitmap_disabled = bitmap_disabled;
  part.caption = std::string(caption);
  Create_any_button(id, std::move(part), offset_x, offset_y);
  // records.back() is the record Create_any_button has just appended.
  Set_text_look(records.back(), font, text_colour, nullptr);
}

void Create_bistable(Control_id id, Bitmap_id bitmap_false, Bitmap_id bitmap_true) {
  Bistable_part part;
  part.bitmap_true = bitmap_true;
  part.bitmap_false = bitmap_false;
  Control_record& record = Append(id, part);
  // The inner size comes from the false bitmap, and the frame sizes are added around it.
  record.inner_width = Size(Bitmap_width(bitmap_false));
  record.inner_height = Size(Bitmap_height(bitmap_false));
  Update_outer_size(record);
  Create_Window(record);
}

void Create_text(Control_id id, bool framed, const Frame& frame, std::int32_t inner_width,
                 std::int32_t inner_height, std::int32_t capacity, platform::HFONT font,
                 platform::COLORREF text_colour, platform::HBRUSH brush, Alignment alignment) {
  Text_part part;
  // Fixed capacity filled with spaces, so negative capacity gives an empty buffer. Set_text writes
  // into this buffer and never grows it.
  part.text.assign(static_cast<std::size_t>(Size(capacity)), ' ');
  part.alignment = alignment;
  Control_record& record = Append(id, std::move(part));
  record.framed = framed;
  record.frame = frame;
  record.inner_width = Size(inner_width);
  record.inner_height = Size(inner_height);
  Update_outer_size(record);
  Create_Window(record);
  Set_text_look(record, font, text_colour, brush);
}

void Create_number_edit(Control_id id, std::int32_t digits, platform::HFONT font,
                        platform::COLORREF text_colour, platform::HBRUSH brush, bool framed, const Frame& frame,
                        std::int32_t min, std::int32_t max, std::int32_t value) {
  Number_edit_part part;
  part.digits = digits;
  part.max_value = max;
  part.min_value = min;
  part.value = value;
  Control_record& record = Append(id, part);
  record.framed = framed;
  record.frame = frame;
  // The window is created before its size is measured, since the measurement needs its DC and
  // font. The measured size reaches the window at the next Move_all.
  Create_Window(record);
  Set_text_look(record, font, text_colour, brush);
  record.inner_height = Size(Character_height(record.window_dc));
  // digits x the average width of the ten digits. For example, 3 digits with "0123456789"
  // measuring 80 give 24.
  record.inner_width = Size(std::int64_t{digits} * Text_width("0123456789", record.window_dc) / 10);
  Update_outer_size(record);
}

// The first record with the id wins over any later duplicate.
Control_record* Find_control(Control_id id) {
  const auto found = std::find_if(records.begin(), records.end(),
                                  [id](const Control_record& record) { return record.id == id; });
  return found == records.end() ? nullptr : &*found;
}

void Set_text(Control_id id, std::string_view text) {
  Control_record& record = internal::Record_of(id);
  Text_part& t = Part_of<Text_part>(record);
  // At most the capacity is copied. Characters past the new length keep their old contents, and
  // the control is redrawn at once.
  const std::size_t count = std::min(text.size(), t.text.size());
  std::copy_n(text.begin(), count, t.text.begin());
  t.length = static_cast<std::int32_t>(count);
  internal::Draw_part(record);
}

void Fit_text(Control_id id) {
  Control_record& record = internal::Record_of(id);
  const Text_part& t = Part_of<Text_part>(record);
  // Measures the whole buffer of capacity characters, not only the current length. The window
  // itself is resized only by Move_all.
  record.inner_width = Text_width(t.text, record.window_dc);
  record.inner_height = Size(Character_height(record.window_dc));
  Update_outer_size(record);
}

// Inner size = outer - 2 x frame, clamped at 0. For example, 112 x 28 with frame 6 x 4 gives back
// 100 x 20, and an outer width of 8 with frame 6 gives 0.
void Update_inner_size(Control_record& record) {
  Set_frame_sizes(record);
  record.inner_width = Size(std::int64_t{record.width} - 2 * std::int64_t{record.frame_width});
  record.inner_height = Size(std::int64_t{record.height} - 2 * std::int64_t{record.frame_height});
}

void Resize_fader(Control_record& record) {
  // The bare call only checks that the record holds a fader part.
  Part_of<Fader_part>(record);
  Update_inner_size(record);
  // New_fader_buffer also updates back_bits to the new section's pixels. The thumb is not
  // re-placed here.
  const platform::HBITMAP bitmap = New_fader_buffer(record);
  if (bitmap == nullptr) Fail(record, "Objects_pkg.Resize_fader: CreateDIBSection");
  platform::DeleteObject(platform::SelectObject(record.memory_dc, bitmap));
  record.back_bitmap = bitmap;
}

void Move_all() {
  for (Control_record& record : records) {
    // Every window is moved to its record's rectangle and repainted. Only resizable faders and
    // displays get new buffers.
    platform::MoveWindow(record.window, record.x, record.y, record.width, record.height, platform::TRUE);
    if (!record.resizable) continue;
    if (record.kind == Control_kind::FADER) Resize_fader(record);
    if (record.kind == Control_kind::DISPLAY) Rebuild_display(record);
  }
}

void Enable(Control_id id) {
  Control_record& record = internal::Record_of(id);
  // Only faders and buttons carry a state. Enabling also resets an on or pressed button to off.
  if (auto* f = std::get_if<Fader_part>(&record.part)) f->state = Fader_state::FADER_OFF;
  if (auto* b = std::get_if<Button_part>(&record.part)) b->state = Button_state::BUTTON_OFF;
  if (record.kind == Control_kind::FADER || record.kind == Control_kind::BUTTON) internal::Draw_part(record);
}

void Disable(Control_id id) {
  Control_record& record = internal::Record_of(id);
  if (auto* f = std::get_if<Fader_part>(&record.part)) f->state = Fader_state::FADER_DISABLED;
  if (auto* b = std::get_if<Button_part>(&record.part)) b->state = Button_state::BUTTON_DISABLED;
  if (record.kind == Control_kind::FADER || record.kind == Control_kind::BUTTON) internal::Draw_part(record);
}

// Only a button record passes Part_of here.
bool Is_enabled(Control_id id) {
  return Part_of<Button_part>(internal::Record_of(id)).state != Button_state::BUTTON_DISABLED;
}

std::int32_t Get_value(Control_id id) { return Part_of<Fader_part>(internal::Record_of(id)).value; }

void Set_range(Control_id id, std::int32_t min, std::int32_t max) {
  Control_record& record = internal::Record_of(id);
  Fader_part& f = Part_of<Fader_part>(record);
  f.min_value = min;
  f.max_value = max;
  // If min exceeds max, the result is min: with min 10, max 5 and value 7, the value becomes 10.
  // The thumb moves but is not redrawn, unlike in Set_value.
  f.value = std::max(min, std::min(f.value, max));
  Place_thumb(record, f);
}

void Set_value(Control_id id, std::int32_t value) {
  Control_record& record = internal::Record_of(id);
  Fader_part& f = Part_of<Fader_part>(record);
  // The value is clamped, so an out-of-range request lands on the nearest bound.
  f.value = std::max(f.min_value, std::min(value, f.max_value));
  Place_thumb(record, f);
  internal::Draw_part(record);
}

bool Get_state(Control_id id) { return Part_of<Bistable_part>(internal::Record_of(id)).state; }

std::int32_t Get_number_value(Control_id id) {
  return Part_of<Number_edit_part>(internal::Record_of(id)).value;
}

// Neither clamped nor redrawn.
void Set_number_value(Control_id id, std::int32_t value) {
  Part_of<Number_edit_part>(internal::Record_of(id)).value = value;
}

void Set_number_maximum(Control_id id, std::int32_t value) {
  Number_edit_part& n = Part_of<Number_edit_part>(internal::Record_of(id));
  n.max_value = value;
  // Lowering the maximum pulls the value down. The minimum is not touched, and nothing is redrawn.
  n.value = std::min(n.value, value);
}

void Set_number_minimum(Control_id id, std::int32_t value) {
  Number_edit_part& n = Part_of<Number_edit_part>(internal::Record_of(id));
  n.min_value = value;
  n.value = std::max(n.value, value);
}

std::int32_t Text_width(std::string_view text, platform::HDC dc) {
  // The tables cover character codes 32 to 255 in 224 slots. A character below 32 fails
  // checked::Index in every branch, including the last one, which calls slot only for that check.
  constexpr std::size_t first = 32, count = 256 - first;
  std::int64_t width = 0;
  std::array<platform::ABC, count> abc{};
  std::array<int, count> plain{};
  const auto slot = [&](char c) {
    return checked::Index(static_cast<unsigned char>(c) - std::int64_t{first}, count);
  };
  if (platform::GetCharABCWidthsA(dc, first, 255, abc.data())) {
    for (const char c : text) {
      const platform::ABC& w = abc[slot(c)];
      // A + B + C includes the overhangs, which may be negative.
      width += w.abcA + std::int64_t{w.abcB} + w.abcC;
    }
  } else if (platform::GetCharWidth32A(dc, first, 255, plain.data())) {
    // Falls back to plain advance widths: for example, characters 7 and 8 pixels wide give 15.
    for (const char c : text) width += plain[slot(c)];
  } else {
    for (const char c : text) slot(c);
    platform::TEXTMETRICA metrics{};
    platform::GetTextMetricsA(dc, &metrics);
    // The last fallback is the average character width times the character count.
    width = std::int64_t{metrics.tmAveCharWidth} * static_cast<std::int64_t>(text.size());
  }
  return checked::To_int32(width);
}

void Destroy_all() {
  for (Control_record& record : records) {
    if (platform::IsWindow(record.window)) platform::DestroyWindow(record.window);
    // Each memory DC is deleted before its back bitmap, because a bitmap still selected into a DC
    // cannot be deleted. The windows' own DCs go with their windows.
    if (record.memory_dc != nullptr) platform::DeleteDC(record.memory_dc);
    if (record.back_bitmap != nullptr) platform::DeleteObject(record.back_bitmap);
  }
  // Clearing the records leaves every pointer handed out by Find_control dangling.
  records.clear();
  platform::UnregisterClassA(class_name, nullptr);
}

}  // namespace lirko::controls
