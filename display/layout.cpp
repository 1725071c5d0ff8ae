// Creation of the controls, their placement from the client area, and the
// window's size changes.
#include "display/layout.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ui/gdi.hpp"
#include "platform/ui/windows.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "skin/control_ids.hpp"
#include "skin/skin_file.hpp"
#include "support/common_types.hpp"
#include "support/error_report.hpp"

namespace lirko::layout {
namespace {

using controls::Alignment;
using controls::Control_record;
using controls::Frame;
using control_ids::Bitmap_id;
using control_ids::Control_id;
using ID = Control_id;

constexpr platform::COLORREF black = platform::RGB(0, 0, 0);
constexpr platform::COLORREF white = platform::RGB(255, 255, 255);

// Starts at the minimum size. Resize_window never lets it fall below that minimum.
std::int32_t window_width = min_window_width;
std::int32_t window_height = min_window_height;
// Set by Place_top_left and returned by Version_rectangle. It is empty until the first placement.
platform::RECT version_rectangle{};

// ---- Creation ----------------------------------------------------------------

// The bitmap `n` places after `first`: the pictures of a family follow each other.
Bitmap_id After(Bitmap_id first, int n) { return static_cast<Bitmap_id>(static_cast<int>(first) + n); }

// A frame's eight pieces, clockwise from the top-left corner as the family lists them.
Frame Frame_from(Bitmap_id top_left_corner) {
  // Piece i is the bitmap i places after the top-left corner, so frame[0] is the corner itself.
  Frame frame{};
  for (int piece = 0; piece < static_cast<int>(frame.size()); ++piece)
    frame[piece] = After(top_left_corner, piece);
  return frame;
}

const Frame display_frame = Frame_from(Bitmap_id::DISPLAY_FRAME_TOP_LEFT_ID);
const Frame thin_frame = Frame_from(Bitmap_id::THIN_FRAME_TOP_LEFT_ID);
const Frame no_frame{};

// Looked up on each use rather than kept.
const control_ids::Drawing_resources& Drawing() { return control_ids::Resources(); }
const skin_file::Settings& Skin() { return skin_file::Current(); }

// A volume fader runs from 0 to max, with its two margins taken from the skin's fader pair.
void Create_volume_fader(ID id, std::int32_t max) {
  const skin_file::Number_pair& margins = Skin().fader;
  controls::Create_fader(id, false, false, Bitmap_id::FADER_TRACK_START_ID, Bitmap_id::FADER_TRACK_MIDDLE_ID,
                         Bitmap_id::FADER_TRACK_END_ID, Bitmap_id::FADER_THUMB_OFF_ID,
                         Bitmap_id::FADER_THUMB_ON_ID, Bitmap_id::FADER_THUMB_OFF_ID, 0, max, margins.first,
                         margins.second);
}

// A scrollbar's six pictures follow each other: start, middle, end, then the cursor's three states.
void Create_scrollbar(ID id, bool horizontal, Bitmap_id start_piece, const skin_file::Number_pair& margins) {
  // Every scrollbar runs from 0 to 1000. The cursor's pictures are the fourth to sixth of the
  // family.
  controls::Create_fader(id, horizontal, true, start_piece, After(start_piece, 1), After(start_piece, 2),
                         After(start_piece, 3), After(start_piece, 4), After(start_piece, 5), 0, 1000,
                         margins.first, margins.second);
}

void Create_faders() {
  // The microphone fader spans 0 to 65535; the melody and accompaniment faders span 0 to 100.
  Create_volume_fader(ID::MICROPHONE_VOLUME_ID, 65535);
  Create_volume_fader(ID::MELODY_VOLUME_ID, 100);
  Create_volume_fader(ID::ACCOMPANIMENT_VOLUME_ID, 100);
  Create_scrollbar(ID::HORIZONTAL_SCROLLBAR_ID, true, Bitmap_id::HORIZONTAL_SCROLLBAR_LEFT_ID,
                   Skin().horizontal_scrollbar);
  Create_scrollbar(ID::VERTICAL_SCROLLBAR_ID, false, Bitmap_id::VERTICAL_SCROLLBAR_TOP_ID,
                   Skin().vertical_scrollbar);
}

// The note view's bar strip and the counter draw their texts over their own background.
platform::HDC Prepare_text_surface(ID id) {
  // The control is dereferenced without a check, so this must come after Create_display for the
  // same id. The transparent mode keeps text from painting a background box over the display.
  const platform::HDC surface = controls::Find_control(id)->memory_dc;
  platform::SetBkMode(surface, platform::TRANSPARENT);
  platform::SelectObject(surface, Drawing().Font_bold);
  return surface;
}

void Create_displays() {
  controls::Create_display(ID::LEVEL_METER_ID, true, display_frame, 18, 100, Drawing().Brush_black, false);
  controls::Create_display(ID::SPECTRUM_ID, true, display_frame, 280, 100, Drawing().Brush_black, false);
  controls::Create_display(ID::SCORE_ID, true, display_frame, 622, 275, Drawing().Brush_white, true);
  controls::Create_display(ID::BAR_STRIP_ID, true, display_frame, 622, 18, Drawing().Brush_white, true);
  Prepare_text_surface(ID::BAR_STRIP_ID);
  controls::Create_display(ID::LYRICS_ID, true, thin_frame, 125, 102, Drawing().Brush_cream, false);
  controls::Create_display(ID::COUNTER_ID, true, display_frame, 72, 45, Drawing().Brush_black, false);
  // The counter's text is white on its black brush; the bar strip keeps its surface's text colour.
  platform::SetTextColor(Prepare_text_surface(ID::COUNTER_ID), white);
}

void Create_read_out(ID id, std::int32_t width, std::int32_t height, std::int32_t capacity,
                     platform::HFONT font, Alignment alignment) {
  // Every read-out is framed, with black text on the cream brush.
  controls::Create_text(id, true, display_frame, width, height, capacity, font, black, Drawing().Brush_cream,
                        alignment);
}

// A label without frame or background, showing its text from the start.
void Create_label(ID id, std::string_view text, platform::HFONT font, platform::COLORREF colour) {
  // The capacity is exactly the text's length. The 35 by 22 size stays unless Fit_text changes it,
  // as it does for every label except Hz.
  controls::Create_text(id, false, no_frame, 35, 22, static_cast<std::int32_t>(text.size()), font, colour,
                        nullptr, Alignment::LEFT);
  controls::Set_text(id, text);
}

// A label as small as its text.
void Create_fitted_label(ID id, std::string_view text) {
  Create_label(id, text, Drawing().Font_small, Skin().label_colour);
  // Fit_text runs after Set_text in Create_label, so the size follows the text just set.
  controls::Fit_text(id);
}

void Create_texts() {
  Create_read_out(ID::PITCH_ID, 78, 22, 7, Drawing().Font_large_bold, Alignment::RIGHT);
  Create_read_out(ID::NOTE_NAME_ID, 85, 45, 4, Drawing().Font_huge, Alignment::RIGHT);
  Create_read_out(ID::OCTAVE_ID, 30, 45, 1, Drawing().Font_huge, Alignment::LEFT);
  // Two rows as tall as the note name together, narrow enough to leave the
  // Options button its place at the smallest window.
  Create_read_out(ID::CENTS_ID, 52, 22, 4, Drawing().Font_large_bold, Alignment::RIGHT);
  Create_read_out(ID::MELODY_CENTS_ID, 60, 18, 11, Drawing().Font_small, Alignment::RIGHT);
  Create_read_out(ID::FILE_NAME_ID, 300, 16, 128, Drawing().Font_small, Alignment::LEFT);
  // The Hz label uses the skin's label font and keeps the fixed 35 by 22 size.
  Create_label(ID::HERTZ_LABEL_ID, "Hz", Skin().label_font.handle, Skin().label_colour);
  Create_fitted_label(ID::TRANSPOSITION_LABEL_ID, "T:");
  Create_fitted_label(ID::OCTAVE_SHIFT_LABEL_ID, "O:");
  Create_fitted_label(ID::MELODY_VOLUME_LABEL_ID, "M");
  Create_fitted_label(ID::ACCOMPANIMENT_VOLUME_LABEL_ID, "A");
}

struct Caption_button {
  ID id;
  std::string_view caption;
};

void Create_caption_buttons() {
  static constexpr Caption_button buttons[] = {
      {ID::EXIT_ID, "Exit"},         {ID::HELP_ID, "Help"},       {ID::WEB_SITE_ID, "Web"},
      {ID::PARAMETERS_ID, "Param."}, {ID::RECORD_ID, "REC."},     {ID::FREEZE_ID, "Freeze"},
      {ID::CLEAR_ID, "Delete"},      {ID::OPTIONS_ID, "Options"},
  };
  const skin_file::Settings& skin = Skin();
  for (const Caption_button& b : buttons) {
    // REC. has its own picture family; the other buttons share the large button pictures. Each
    // family has four faces in a row starting at `off`.
    const Bitmap_id off = b.id == ID::RECORD_ID ? Bitmap_id::RECORD_BUTTON_OFF_ID
                                                : Bitmap_id::LARGE_BUTTON_OFF_ID;
    controls::Create_text_button(b.id, off, After(off, 1), After(off, 2), After(off, 3), b.caption,
                                 skin.button_font.handle, skin.button_colour, skin.large_button.first,
                                 skin.large_button.second);
  }
}

struct Icon_button {
  ID id;
  Bitmap_id icon;
};

// Buttons of one size share their four faces, starting at `off`.
void Create_icon_buttons(std::initializer_list<Icon_button> buttons, Bitmap_id off,
                         const skin_file::Number_pair& offsets) {
  for (const Icon_button& b : buttons) {
    // Every button in one call gets the same four faces and offsets; only its icon differs.
    controls::Create_button(b.id, off, After(off, 1), After(off, 2), After(off, 3), b.icon, offsets.first,
                            offsets.second);
  }
}

void Create_buttons() {
  Create_caption_buttons();
  Create_icon_buttons({{ID::ZOOM_PLUS_ID, Bitmap_id::PLUS_ICON_ID},
                       {ID::ZOOM_MINUS_ID, Bitmap_id::MINUS_ICON_ID},
                       {ID::TIME_ZOOM_PLUS_ID, Bitmap_id::PLUS_ICON_ID},
                       {ID::TIME_ZOOM_MINUS_ID, Bitmap_id::MINUS_ICON_ID},
                       {ID::SCROLL_PLUS_ID, Bitmap_id::UP_ARROW_ICON_ID},
                       {ID::SCROLL_MINUS_ID, Bitmap_id::DOWN_ARROW_ICON_ID},
                       {ID::CENTRE_ID, Bitmap_id::TARGET_ICON_ID}},
                      Bitmap_id::SMALL_BUTTON_OFF_ID, Skin().small_button);
  Create_icon_buttons({{ID::LOAD_ID, Bitmap_id::LOAD_ICON_ID},
                       {ID::PLAY_ID, Bitmap_id::PLAY_ICON_ID},
                       {ID::STOP_ID, Bitmap_id::STOP_ICON_ID},
                       {ID::PAUSE_ID, Bitmap_id::PAUSE_ICON_ID}},
                      Bitmap_id::MEDIUM_BUTTON_OFF_ID, Skin().medium_button);
}

void Create_number_edit(ID id, std::int32_t min, std::int32_t max, std::int32_t value) {
  controls::Create_number_edit(id, 3, Drawing().Font_small, black, Drawing().Brush_cream, true, thin_frame, min,
                               max, value);
}

void Create_loop_and_edits() {
  // The loop switch has two pictures, off and on.
  controls::Create_bistable(ID::LOOP_ID, Bitmap_id::LOOP_OFF_ID, Bitmap_id::LOOP_ON_ID);
  // The loop's bars are 1 to 1 until a song gives its bars.
  Create_number_edit(ID::LOOP_START_BAR_ID, 1, 1, 1);
  Create_number_edit(ID::LOOP_END_BAR_ID, 1, 1, 1);
  Create_fitted_label(ID::LOOP_FROM_LABEL_ID, "from:");
  Create_fitted_label(ID::LOOP_TO_LABEL_ID, "to:");
  // The octave shift runs from -4 to 4 and the transposition from -11 to 11, both starting at 0.
  Create_number_edit(ID::OCTAVE_SHIFT_EDIT_ID, -4, 4, 0);
  Create_number_edit(ID::TRANSPOSITION_EDIT_ID, -11, 11, 0);
}

// ---- Placement -----------------------------------------------------------------

// A control the layout needs; its absence is a programming error.
Control_record& Control(ID id) {
  Control_record* record = controls::Find_control(id);
  if (record == nullptr) {
    // The exception names the missing id, so a placement that asks for a control never created
    // fails at once.
    throw common_types::CONSTRAINT_ERROR("Layout_pkg: no control " + std::string(control_ids::Image(id)));
  }
  return *record;
}

// Bottom edges aligned unless `top`.
void Align_y(Control_record& a, const Control_record& b, bool top) {
  // Example: with b.y 50, b.height 22 and a.height 12, bottom alignment gives a.y 60.
  a.y = top ? b.y : b.y + b.height - a.height;
}

void Place_left_of(Control_record& a, const Control_record& b, std::int32_t gap, bool top = true) {
  // `gap` is the space between a's right edge and b's left edge.
  a.x = b.x - a.width - gap;
  Align_y(a, b, top);
}

void Place_right_of(Control_record& a, const Control_record& b, std::int32_t gap, bool top = true) {
  a.x = b.x + b.width + gap;
  Align_y(a, b, top);
}

void Place_below(Control_record& a, const Control_record& b, std::int32_t gap) {
  a.x = b.x;
  a.y = b.y + b.height + gap;
}

// Integer division rounds toward zero. Example: b.x 10, b.width 35 and a.width 20 give a.x 17, so
// the odd pixel goes to the right side.
void Centre_horizontally(Control_record& a, const Control_record& b) { a.x = b.x + (b.width - a.width) / 2; }

void Centre_vertically(Control_record& a, const Control_record& b) { a.y = b.y + (b.height - a.height) / 2; }

void Place_left_of_centred(Control_record& a, const Control_record& b, std::int32_t gap) {
  Place_left_of(a, b, gap);
  Centre_vertically(a, b);
}

// A fader lengthened by the layout needs a back buffer of its new size.
void Set_fader_height(Control_record& fader, std::int32_t height) {
  // The height is set first, because Resize_fader works from the record.
  fader.height = height;
  controls::Resize_fader(fader);
}

// The running bottom line of the top band.
void Update(std::int32_t& m, const Control_record& placed) { m = std::max(m, placed.y + placed.height); }

// Level meter, spectrum and pitch read-outs; the version text below them.
void Place_top_left(Control_record& fader, std::int32_t& m) {
  fader.x = 15;
  fader.y = 15;
  // The microphone fader has a fixed height of 100. With its top at 15, it ends at 115, the value
  // Place_controls starts m with.
  Set_fader_height(fader, 100);
  Place_right_of(Control(ID::LEVEL_METER_ID), fader, 3);
  Update(m, Control(ID::LEVEL_METER_ID));
  Place_right_of(Control(ID::SPECTRUM_ID), Control(ID::LEVEL_METER_ID), 5);
  Update(m, Control(ID::SPECTRUM_ID));
  Place_right_of(Control(ID::PITCH_ID), Control(ID::SPECTRUM_ID), 5);
  Update(m, Control(ID::PITCH_ID));
  Control_record& note_name = Control(ID::NOTE_NAME_ID);
  Place_below(note_name, Control(ID::PITCH_ID), 5);
  Update(m, note_name);
  Place_right_of(Control(ID::OCTAVE_ID), note_name, 3);
  Update(m, Control(ID::OCTAVE_ID));
  // The cents beside the note: off the nearest note above, off the melody's note below.
  Place_right_of(Control(ID::CENTS_ID), Control(ID::OCTAVE_ID), 3);
  Place_below(Control(ID::MELODY_CENTS_ID), Control(ID::CENTS_ID), 1);
  Update(m, Control(ID::MELODY_CENTS_ID));
  Place_right_of(Control(ID::HERTZ_LABEL_ID), Control(ID::PITCH_ID), 3);
  Update(m, Control(ID::HERTZ_LABEL_ID));
  // The version text sits 5 below the note name, starting at its x, in a box 200 wide and 24 high.
  const std::int32_t top = note_name.y + note_name.height + 5;
  version_rectangle = {note_name.x, top, note_name.x + 200, top + 24};
}

// Help, Param., Web and Options.
void Place_top_right(std::int32_t cw, std::int32_t& m) {
  Control_record& help = Control(ID::HELP_ID);
  help.y = 15;
  // Help's right edge is 12 from the client area's right edge.
  help.x = cw - 12 - help.width;
  // Help's bottom edge is 15 plus its height, since its top is at 15.
  m = std::max(m, help.height + 15);
  Place_left_of(Control(ID::PARAMETERS_ID), help, 3);
  Update(m, Control(ID::PARAMETERS_ID));
  Place_below(Control(ID::WEB_SITE_ID), help, 3);
  Update(m, Control(ID::WEB_SITE_ID));
  // Options is not counted in m.
  Place_left_of(Control(ID::OPTIONS_ID), Control(ID::WEB_SITE_ID), 3);
}

// Zoom and scroll buttons right of the note view, below the top band.
void Place_right_column(std::int32_t cw, std::int32_t m) {
  Control_record& zoom_plus = Control(ID::ZOOM_PLUS_ID);
  // Clamped at 0 when the client area is too narrow for the button.
  zoom_plus.x = std::max(0, cw - 12 - zoom_plus.width);
  // The column starts 5 below the top band's bottom line.
  zoom_plus.y = m + 5;
  Place_below(Control(ID::ZOOM_MINUS_ID), zoom_plus, 3);
  Place_below(Control(ID::SCROLL_PLUS_ID), Control(ID::ZOOM_MINUS_ID), 5);
}

// A volume fader under its label.
void Place_volume(Control_record& fader, const Control_record& label) {
  Place_below(fader, label, 2);
  Centre_horizontally(fader, label);
}

struct Bottom_band {
  std::int32_t top;          // T
  std::int32_t volume_left;  // L
};

// Exit, lyrics and the two volume faders with their labels, right to left.
Bottom_band Place_volumes(std::int32_t cw, std::int32_t ch) {
  Control_record& exit_button = Control(ID::EXIT_ID);
  // Exit sits 12 from the right and 15 from the bottom, clamped at 0 in a small client area.
  exit_button.x = std::max(0, cw - exit_button.width - 12);
  exit_button.y = std::max(0, ch - exit_button.height - 15);
  Control_record& lyrics = Control(ID::LYRICS_ID);
  // Lyrics are bottom-aligned with Exit, so band.top is lyrics' top.
  Place_left_of(lyrics, exit_button, 5, false);
  Control_record& melody = Control(ID::MELODY_VOLUME_ID);
  Control_record& melody_label = Control(ID::MELODY_VOLUME_LABEL_ID);
  // v is the width of the column each label and fader pair shares. The gap centres a narrower
  // label in that column, plus 5 of spacing. Example: v 20 and a label 10 wide give a gap of 10.
  const std::int32_t v = std::max(melody.width, melody_label.width);
  Place_left_of(melody_label, lyrics, (v - melody_label.width) / 2 + 5);
  Place_volume(melody, melody_label);
  // The melody fader stretches down to the lyrics' bottom edge, and the accompaniment fader copies
  // its height.
  Set_fader_height(melody, lyrics.y + lyrics.height - melody.y);
  Control_record& accompaniment = Control(ID::ACCOMPANIMENT_VOLUME_ID);
  Control_record& accompaniment_label = Control(ID::ACCOMPANIMENT_VOLUME_LABEL_ID);
  Place_left_of(accompaniment_label, melody_label, (v - accompaniment_label.width) / 2 + 5);
  Place_volume(accompaniment, accompaniment_label);
  Set_fader_height(accompaniment, melody.height);
  // volume_left is the left edge of the accompaniment's column of width v, not of the fader
  // itself.
  return {lyrics.y, accompaniment.x - (v - accompaniment.width) / 2};
}

// Octave and transposition edits, counter, loop row, player row and song name.
void Place_player(const Bottom_band& band) {
  Control_record& transposition = Control(ID::TRANSPOSITION_EDIT_ID);
  // Placed 5 left of the volume columns.
  transposition.x = band.volume_left - transposition.width - 5;
  const std::int32_t scrollbar_row =
      std::max(Control(ID::HORIZONTAL_SCROLLBAR_ID).height, Control(ID::TIME_ZOOM_PLUS_ID).height);
  // The volume labels share lyrics' top, which is band.top. The edit therefore sits 2 below the
  // taller of the horizontal scrollbar and the time zoom button, the row Place_bottom_left puts at
  // band.top.
  transposition.y = Control(ID::ACCOMPANIMENT_VOLUME_LABEL_ID).y + scrollbar_row + 2;
  Place_below(Control(ID::OCTAVE_SHIFT_EDIT_ID), transposition, 5);
  Place_left_of_centred(Control(ID::OCTAVE_SHIFT_LABEL_ID), Control(ID::OCTAVE_SHIFT_EDIT_ID), 1);
  Place_left_of_centred(Control(ID::TRANSPOSITION_LABEL_ID), transposition, 1);
  Control_record& counter = Control(ID::COUNTER_ID);
  // Everything from the counter leftward is chained. Moving the counter moves the loop row, and
  // the player row, bottom-aligned with it, follows too.
  Place_left_of(counter, Control(ID::TRANSPOSITION_LABEL_ID), 5);
  Place_left_of(Control(ID::LOOP_END_BAR_ID), counter, 5);
  Place_left_of_centred(Control(ID::LOOP_TO_LABEL_ID), Control(ID::LOOP_END_BAR_ID), 1);
  Place_left_of_centred(Control(ID::LOOP_START_BAR_ID), Control(ID::LOOP_TO_LABEL_ID), 3);
  Place_left_of_centred(Control(ID::LOOP_FROM_LABEL_ID), Control(ID::LOOP_START_BAR_ID), 1);
  Place_left_of_centred(Control(ID::LOOP_ID), Control(ID::LOOP_FROM_LABEL_ID), 3);
  Place_left_of(Control(ID::STOP_ID), counter, 3, false);
  Place_left_of(Control(ID::PLAY_ID), Control(ID::STOP_ID), 3);
  Place_left_of(Control(ID::PAUSE_ID), Control(ID::PLAY_ID), 3);
  Place_left_of(Control(ID::LOAD_ID), Control(ID::PAUSE_ID), 3);
  Control_record& file_name = Control(ID::FILE_NAME_ID);
  Place_below(file_name, Control(ID::LOAD_ID), 3);
  // The file name stretches until 5 short of the accompaniment fader.
  file_name.width = Control(ID::ACCOMPANIMENT_VOLUME_ID).x - file_name.x - 5;
  controls::Update_inner_size(file_name);  // its text is drawn inside; nothing else resizes it
}

// Time zoom buttons, horizontal scrollbar, Freeze, Delete and REC.; may raise the band's top.
void Place_bottom_left(Bottom_band& band) {
  Control_record& time_zoom_plus = Control(ID::TIME_ZOOM_PLUS_ID);
  time_zoom_plus.x = 15;
  time_zoom_plus.y = band.top;
  Control_record& time_zoom_minus = Control(ID::TIME_ZOOM_MINUS_ID);
  Place_right_of(time_zoom_minus, time_zoom_plus, 3);
  Control_record& scrollbar = Control(ID::HORIZONTAL_SCROLLBAR_ID);
  Place_right_of(scrollbar, time_zoom_minus, 3);
  Centre_vertically(scrollbar, time_zoom_minus);
  // The right edge comes 2 before volume_left, since x is time_zoom_minus.x + width + 3. Example:
  // volume_left 400, time_zoom_minus at 50 and 20 wide give x 73 and width 325, ending at 398.
  scrollbar.width = band.volume_left - time_zoom_minus.width - time_zoom_minus.x - 5;
  // Centring a scrollbar taller than the zoom button puts its top above band.top, and the band
  // then starts there.
  band.top = std::min(band.top, scrollbar.y);
  Place_below(Control(ID::FREEZE_ID), time_zoom_plus, 2);
  Place_right_of(Control(ID::CLEAR_ID), Control(ID::FREEZE_ID), 3);
  Place_below(Control(ID::RECORD_ID), Control(ID::FREEZE_ID), 2);
}

// The note view and its bar strip fill what is left; the vertical scrollbar its column.
void Place_centre(std::int32_t band_top) {
  const Control_record& zoom_plus = Control(ID::ZOOM_PLUS_ID);
  Control_record& bar_strip = Control(ID::BAR_STRIP_ID);
  bar_strip.x = 15;
  // The bar strip ends 2 above the band, clamped at 0.
  bar_strip.y = std::max(0, band_top - bar_strip.height - 2);
  // Ends 3 before the zoom column.
  bar_strip.width = std::max(0, zoom_plus.x - 15 - 3);
  Control_record& score = Control(ID::SCORE_ID);
  score.x = 15;
  score.y = zoom_plus.y;
  score.width = std::max(0, zoom_plus.x - 18);
  // The note view runs from the zoom column's top to 3 above the bar strip. Its width also stops 3
  // before the zoom column. Every size is clamped at 0.
  score.height = std::max(0, bar_strip.y - score.y - 3);
  Control_record& scroll_minus = Control(ID::SCROLL_MINUS_ID);
  // Scroll minus is bottom-aligned with the note view, 3 to its right.
  Place_right_of(scroll_minus, score, 3, false);
  Control_record& scrollbar = Control(ID::VERTICAL_SCROLLBAR_ID);
  Place_below(scrollbar, Control(ID::SCROLL_PLUS_ID), 2);
  Centre_horizontally(scrollbar, Control(ID::SCROLL_PLUS_ID));
  // The vertical scrollbar fills the gap between scroll plus and scroll minus, leaving 2 at each
  // end.
  scrollbar.height = std::max(0, scroll_minus.y - scrollbar.y - 2);
  Control_record& centre_button = Control(ID::CENTRE_ID);
  centre_button.x = zoom_plus.x;
  // The centre button takes the zoom column's x and is centred on the bar strip's height.
  Centre_vertically(centre_button, bar_strip);
}

}  // namespace

void Create_controls() {
  Create_faders();
  Create_displays();
  Create_texts();
  Create_buttons();
  Create_loop_and_edits();
  // Resize_window places every control created above.
  Resize_window();
}

void Place_controls() {
  Control_record* fader = controls::Find_control(ID::MICROPHONE_VOLUME_ID);
  // Before Create_controls has made the microphone fader, there is nothing to place.
  if (fader == nullptr) return;
  platform::RECT client{};
  platform::GetClientRect(error_report::Main_window(), &client);
  const std::int32_t cw = client.right - client.left;
  const std::int32_t ch = client.bottom - client.top;
  // A client area of zero size leaves every control where it was.
  if (cw == 0 || ch == 0) return;
  // 115 is the microphone fader's bottom edge. The order of the calls matters: the right column
  // needs the final m from both top corners. The player and the bottom left need the band from the
  // volumes. The centre comes last because Place_bottom_left may raise band.top.
  std::int32_t m = 115;
  Place_top_left(*fader, m);
  Place_top_right(cw, m);
  Place_right_column(cw, m);
  Bottom_band band = Place_volumes(cw, ch);
  Place_player(band);
  Place_bottom_left(band);
  Place_centre(band.top);
}

void Resize_window() {
  const platform::HWND main = error_report::Main_window();
  platform::RECT outer{};
  platform::GetWindowRect(main, &outer);
  const std::int32_t width = outer.right - outer.left;
  const std::int32_t height = outer.bottom - outer.top;
  // A window dragged below the minimum is moved back to the minimum size.
  window_width = std::max(width, min_window_width);
  window_height = std::max(height, min_window_height);
  Place_controls();
  platform::MoveWindow(main, outer.left, outer.top, window_width, window_height, platform::TRUE);
  // The background is stretched, and every control is moved, only after the window has its new
  // size.
  bitmaps::Stretch_background(window_width, window_height);
  controls::Move_all();
}

std::int32_t Window_width() { return window_width; }
std::int32_t Window_height() { return window_height; }
platform::RECT Version_rectangle() { return version_rectangle; }

// Back to the state before any placement.
void Reset_for_tests() {
  window_width = min_window_width;
  window_height = min_window_height;
  version_rectangle = {};
}

}  // namespace lirko::layout
