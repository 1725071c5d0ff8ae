// Drawing the controls from the skin's bitmaps.
#include <string>

#include "platform/ui/text.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "skin/controls_internal.hpp"

namespace lirko::controls {
namespace {

// A piece the fader cannot be drawn without.
const bitmaps::Bitmap_record& Loaded(Bitmap_id id) { return *checked::Not_null(bitmaps::Find_bitmap(id)); }

// Blends a picture into the fader's bottom-up back buffer with its top-left
// corner at (left, top) counted from the top.
void Blend_piece(const Control_record& record, Bitmap_id id, std::int32_t left, std::int32_t top) {
  // Goes through Not_null, so a piece missing from the skin stops the drawing here instead of
  // leaving a gap.
  const bitmaps::Bitmap_record& piece = Loaded(id);
  const std::int32_t h = piece.header.height;
  // The back buffer's rows run bottom-up, so the top-down place is turned over. For example, with
  // an inner height of 100, top 0 and a 20-pixel piece, the piece lands at row 80 from the bottom,
  // which is the top of the fader.
  bitmaps::Blend_into_pixels(piece.pixels.data(), piece.header.width, h,
                             reinterpret_cast<std::uint8_t*>(record.back_bits), record.inner_width,
                             record.inner_height, left, record.inner_height - top - h);
}

// Any state other than on or disabled falls through to the off thumb.
Bitmap_id Thumb_of(const Fader_part& f) {
  switch (f.state) {
    case Fader_state::FADER_ON: return f.thumb_on;
    case Fader_state::FADER_DISABLED: return f.thumb_disabled;
    case Fader_state::FADER_OFF: break;
  }
  return f.thumb_off;
}

// Drawn off screen, then one copy to the window.
void Draw_fader(Control_record& record, const Fader_part& f) {
  // First copies the skin's back buffer under the fader's inner area (the control's place plus the
  // frame) into the memory context. The pieces are then blended over the real background rather
  // than over what the fader showed before.
  platform::BitBlt(record.memory_dc, 0, 0, record.inner_width, record.inner_height, bitmaps::Back_buffer(),
                   record.x + record.frame_width, record.y + record.frame_height, platform::SRCCOPY);
  if (f.horizontal) {
    // A horizontal fader's end pieces sit on its bottom edge: top = height − piece height.
    Blend_piece(record, f.start_piece, 0, record.height - Loaded(f.start_piece).header.height);
    Blend_piece(record, f.end_piece, record.width - f.end_length,
                record.height - Loaded(f.end_piece).header.height);
    // The middle fills the gap between the end pieces. For example, a width of 200 with a start of
    // 10 and an end of 12 gives 178 pixels starting at x 10.
    bitmaps::Stretch_bitmap_horizontally(record.memory_dc, f.middle_piece, f.start_length, 0,
                                         record.width - f.start_length - f.end_length);
  } else {
    Blend_piece(record, f.start_piece, 0, 0);
    Blend_piece(record, f.end_piece, 0, record.height - Loaded(f.end_piece).header.height);
    bitmaps::Stretch_bitmap_vertically(record.memory_dc, f.middle_piece, 0, f.start_length,
                                       record.height - f.start_length - f.end_length);
  }
  // The thumb comes last so it covers the track under it.
  Blend_piece(record, Thumb_of(f), f.thumb_x, f.thumb_y);
  // The finished picture is copied once into the window, inside the frame.
  platform::BitBlt(record.window_dc, record.frame_width, record.frame_height, record.inner_width,
                   record.inner_height, record.memory_dc, 0, 0, platform::SRCCOPY);
}

// BUTTON_OFF and any unlisted state use the off face.
Bitmap_id Face_of(const Button_part& b) {
  switch (b.state) {
    case Button_state::BUTTON_ON: return b.bitmap_on;
    case Button_state::BUTTON_PRESSED: return b.bitmap_pressed;
    case Button_state::BUTTON_DISABLED: return b.bitmap_disabled;
    case Button_state::BUTTON_OFF: break;
  }
  return b.bitmap_off;
}

void Draw_button(const Control_record& record, const Button_part& b) {
  const Bitmap_id face = Face_of(b);
  // The face is blended at the window's origin over the main window's picture at the control's
  // place.
  bitmaps::Blend_over_window(record.window_dc, face, 0, 0, record.x, record.y);
  // A caption is centred on one line in the label rectangle. Without one, the icon is blended over
  // the face with its corner at the label's left and top.
  if (b.caption) {
    platform::RECT label{b.label_left, b.label_top, b.label_right, b.label_bottom};
    platform::DrawTextA(record.window_dc, b.caption->c_str(), static_cast<int>(b.caption->size()), &label,
                        platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
  } else {
    bitmaps::Blend_over_bitmap(record.window_dc, b.icon, face, b.label_left, b.label_top);
  }
}

// For example, a frame of 4×3 around an inner area of 50×20 gives {4, 3, 54, 23}.
platform::RECT Inner_rect(const Control_record& record) {
  return {record.frame_width, record.frame_height, record.frame_width + record.inner_width,
          record.frame_height + record.inner_height};
}

// Texts and numeric edits: the brush under the text when there is one; without
// it a new text is drawn over the old one. DT_VCENTER without DT_SINGLELINE
// leaves the text at the top, as the skins expect.
void Draw_text_in(const Control_record& record, std::string_view text, platform::UINT alignment) {
  platform::RECT inner = Inner_rect(record);
  if (record.brush != nullptr) platform::FillRect(record.window_dc, &inner, record.brush);
  platform::DrawTextA(record.window_dc, text.data(), static_cast<int>(text.size()), &inner,
                      alignment | platform::DT_VCENTER);
}

// An edit being typed into is underlined.
void Draw_number(const Control_record& record, const Number_edit_part& n) {
  // While typing, the typed characters are shown; until the first one arrives, the old value is
  // shown.
  Draw_text_in(record, internal::Number_edit_text(n), platform::DT_CENTER);
  if (!n.typing) return;
  const platform::RECT inner = Inner_rect(record);
  // A one-pixel line on the inner area's bottom row, in the text colour.
  const platform::RECT line{inner.left, inner.bottom - 1, inner.right, inner.bottom};
  // The brush lives only for this draw and is deleted right after use.
  const platform::HBRUSH brush = platform::CreateSolidBrush(record.text_colour);
  platform::FillRect(record.window_dc, &line, brush);
  platform::DeleteObject(brush);
}

// LEFT and any unlisted alignment map to DT_LEFT.
platform::UINT Format_of(Alignment alignment) {
  switch (alignment) {
    case Alignment::CENTRE: return platform::DT_CENTER;
    case Alignment::RIGHT: return platform::DT_RIGHT;
    case Alignment::LEFT: break;
  }
  return platform::DT_LEFT;
}

void Draw_frame(const Control_record& record) {
  const std::int32_t fw = record.frame_width, fh = record.frame_height;
  // `right` and `bottom` are where the right and bottom pieces start. For example, a width of 60
  // with a frame width of 4 puts the right corners at x 56 and stretches the top and bottom edges
  // over 52 pixels.
  const std::int32_t right = record.width - fw, bottom = record.height - fh;
  const auto corner = [&](Frame_piece piece, std::int32_t left, std::int32_t top) {
    bitmaps::Blend_over_window(record.window_dc, record.frame[piece], left, top, record.x, record.y);
  };
  corner(TOP_LEFT_CORNER, 0, 0);
  corner(TOP_RIGHT_CORNER, right, 0);
  corner(BOTTOM_LEFT_CORNER, 0, bottom);
  corner(BOTTOM_RIGHT_CORNER, right, bottom);
  bitmaps::Stretch_bitmap_horizontally(record.window_dc, record.frame[TOP_EDGE], fw, 0, record.width - 2 * fw);
  bitmaps::Stretch_bitmap_horizontally(record.window_dc, record.frame[BOTTOM_EDGE], fw, bottom,
                                       record.width - 2 * fw);
  bitmaps::Stretch_bitmap_vertically(record.window_dc, record.frame[LEFT_EDGE], 0, fh, record.height - 2 * fh);
  bitmaps::Stretch_bitmap_vertically(record.window_dc, record.frame[RIGHT_EDGE], right, fh,
                                     record.height - 2 * fh);
}

}  // namespace

// Part_of throws CONSTRAINT_ERROR when the record's part does not match its kind.
void internal::Draw_part(Control_record& record) {
  switch (record.kind) {
    case Control_kind::FADER: Draw_fader(record, Part_of<Fader_part>(record)); break;
    case Control_kind::BUTTON: Draw_button(record, Part_of<Button_part>(record)); break;
    case Control_kind::TEXT: {
      const Text_part& t = Part_of<Text_part>(record);
      // Only the first `length` characters are drawn. The rest of the fixed-capacity buffer is not
      // shown.
      Draw_text_in(record, std::string_view(t.text).substr(0, static_cast<std::size_t>(t.length)),
                   Format_of(t.alignment));
      break;
    }
    // A display's picture is whatever was drawn into its back buffer; here it is only copied out.
    case Control_kind::DISPLAY: Refresh_display(record); break;
    case Control_kind::BISTABLE: {
      const Bistable_part& b = Part_of<Bistable_part>(record);
      bitmaps::Blend_over_window(record.window_dc, b.state ? b.bitmap_true : b.bitmap_false, 0, 0, record.x,
                                 record.y);
      break;
    }
    case Control_kind::NUMBER_EDIT: Draw_number(record, Part_of<Number_edit_part>(record)); break;
  }
}

void Refresh_display(Control_record& record) {
  // Called only for its check: any other kind raises CONSTRAINT_ERROR before anything is copied.
  Part_of<Display_part>(record);
  platform::BitBlt(record.window_dc, record.frame_width, record.frame_height, record.inner_width,
                   record.inner_height, record.memory_dc, 0, 0, platform::SRCCOPY);
}

void Draw_control(Control_record& record) {
  // The frame is drawn after the part so it lies over any picture that reaches the control's
  // edges.
  internal::Draw_part(record);
  if (record.framed) Draw_frame(record);
}

void Draw_control(Control_id id) { Draw_control(internal::Record_of(id)); }

void Draw_number_edit(Control_id id) {
  Control_record& record = internal::Record_of(id);
  // Checks the kind, then draws through Draw_part alone, so the frame is left as it was.
  Part_of<Number_edit_part>(record);
  internal::Draw_part(record);
}

}  // namespace lirko::controls
