/*
 * Draws the score view, the bar strip under it, the lyrics panel, the level meter and the
 * spectrum, and fills the voice read-out texts. One Note_view keeps the view_ state (centre note,
 * pixels per semitone and per second, cursor column, newest drawn time, shifts, freeze), and every
 * conversion between time or pitch and pixels reads it. Surfaces, refreshes and texts go through
 * the connected_ callbacks, and each throws CONSTRAINT_ERROR until they are connected. Draw_score
 * sets last_drawn_time and thumb_x before it draws, so X_of_time and Time_at follow the newest
 * full draw. Lyric rows exist only after Make_lyric_rows, which Reset_lyrics calls the first time.
 */
#include "display/note_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/limits.hpp"
#include "platform/ui/text.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"

namespace lirko::note_view {
namespace {

using platform::HDC;
using platform::RECT;

// Columns far outside any view: wide enough to push a shape off every surface,
// small enough that a few pixels added or taken never overflow.
constexpr std::int64_t far_column = std::int64_t{1} << 30;

// The grid covers these 60 semitones; Clamp_centre keeps the centre between the two centre limits,
// less half the visible semitones.
constexpr std::int32_t lowest_grid_note = 36;
constexpr std::int32_t highest_grid_note = 95;
constexpr std::int32_t lowest_centre = 38;
constexpr std::int32_t highest_centre = 88;
// Dark enough to read on the view's white, apart from the grey grid.
constexpr platform::COLORREF axis_label_colour = platform::RGB(64, 64, 64);

// The shared pens, brushes and fonts used by every drawing step here.
const control_ids::Drawing_resources& Drawing() { return control_ids::Resources(); }

// Coordinates arrive in 64 bits so that a clamped row plus or minus a half-height cannot overflow
// before it is narrowed; the right and bottom edges are excluded.
void Fill(HDC dc, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
          platform::HBRUSH brush) {
  const RECT r{static_cast<platform::LONG>(left), static_cast<platform::LONG>(top),
               static_cast<platform::LONG>(right), static_cast<platform::LONG>(bottom)};
  platform::FillRect(dc, &r, brush);
}

void Fill_all(const Display_target& target) {
  Fill(target.dc, 0, 0, target.width, target.height, target.brush);
}

// Leaves the pen's current position at (x1, y1); the end pixel itself is not drawn.
void Line(HDC dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  platform::MoveToEx(dc, x0, y0, nullptr);
  platform::LineTo(dc, x1, y1);
}

// Clamping to far_column before rounding keeps huge or far-off values inside int32.
std::int32_t Round_to_column(double value) {
  const double limited = std::clamp(value, -static_cast<double>(far_column), static_cast<double>(far_column));
  return static_cast<std::int32_t>(std::llround(limited));
}

void Dot(const Display_target& v, std::int32_t x, std::int32_t y) {
  // Fills the 2 x 2 square up and left of (x, y), then moves the current position there so that
  // the next LineTo in Draw_sung_pitch starts from the dot.
  Fill(v.dc, std::int64_t{x} - 1, std::int64_t{y} - 1, std::int64_t{x} + 1, std::int64_t{y} + 1,
       Drawing().Brush_dot);
  platform::MoveToEx(v.dc, x, y, nullptr);
}

// A point's column height: magnitude x height, rounded; a magnitude that is not a
// number counts as 0.
std::int16_t Point_height(double magnitude, std::int32_t height) {
  // The negated test also sends NaN, zero and negative magnitudes to 0; magnitudes above 1 are
  // capped, so the result is at most height. Example: 0.25 of 80 gives 20.
  if (!(magnitude > 0.0)) return 0;
  return static_cast<std::int16_t>(std::lround(std::min(magnitude, 1.0) * height));
}

bool In_marked_band(std::int32_t column, std::int32_t highlight, std::int32_t width) {
  // Point p sits at column 5 x (p - 1), and the band runs from 2 columns before it to 3 after:
  // highlight 3 marks columns 8 to 13. The first point starts at 0, and the last is centred on the
  // right edge.
  if (highlight == 1) return column <= 3;
  if (highlight == pitch_analysis::spectrum_points) return column >= width - 1 && column <= width + 1;
  return column >= 5 * highlight - 7 && column <= 5 * highlight - 2;
}

platform::HPEN Column_pen(std::int32_t column, std::int32_t highlight, std::int32_t width) {
  // A highlight below 1 marks no point, so every column is grey.
  if (highlight < 1) return Drawing().Pen_grey;
  return In_marked_band(column, highlight, width) ? Drawing().Pen_red : Drawing().Pen_green;
}

// --- Read-outs ---------------------------------------------------------------------

constexpr std::array<std::string_view, 12> read_out_names = {"   C", "  C#", "   D", "  D#", "   E", "   F",
                                                             "  F#", "   G", "  G#", "   A", "  A#", "   B"};

// Whole cents from `reference` to `cents`, within what an int32 holds.
std::int32_t Cents_off(double cents, double reference) {
  // Limiting the difference to +-1e9 keeps the rounded value within int32.
  return static_cast<std::int32_t>(std::llround(std::clamp(cents - reference, -1e9, 1e9)));
}

// The number image of frequency x 10 with a point before its last digit.
std::string Frequency_text(double frequency) {
  // Frequency x 10 is rounded first, so exactly one digit follows the point.
  std::string text = log::Image(std::llround(frequency * 10.0));
  text.insert(text.size() - 1, ".");
  return text;
}

}  // namespace

// A target with sizes that can be drawn with: a negative size counts as 0.
Display_target Note_view::Target(Control_id id) const {
  // A missing callback or surface throws rather than drawing into nothing.
  if (connected_.target_of == nullptr) throw common_types::CONSTRAINT_ERROR("displays not connected");
  Display_target target = connected_.target_of(id);
  if (target.dc == nullptr)
    throw common_types::CONSTRAINT_ERROR("no display " + std::string(control_ids::Image(id)));
  target.width = std::max(target.width, 0);
  target.height = std::max(target.height, 0);
  return target;
}

void Note_view::Refresh(Control_id id) const {
  if (connected_.refresh == nullptr) throw common_types::CONSTRAINT_ERROR("displays not connected");
  connected_.refresh(id);
}

void Note_view::Set_text(Control_id id, std::string_view text) const {
  if (connected_.set_text == nullptr) throw common_types::CONSTRAINT_ERROR("texts not connected");
  connected_.set_text(id, text);
}

// --- View geometry -------------------------------------------------------------

std::int32_t Note_view::Note_view_height() const { return Target(Control_id::SCORE_ID).height; }

// Half-height and visible semitones follow pixels per semitone, which stays at
// least 1 so that a tiny view never divides by zero.
void Note_view::Set_pixels_per_semitone(std::int32_t pixels, std::int32_t height) {
  // Example: 7 pixels gives a half-height of 3; a view 300 high then shows 42 semitones.
  view_.pixels_per_semitone = std::max(pixels, 1);
  view_.note_half_height = (view_.pixels_per_semitone + 1) / 2 - 1;
  view_.visible_semitones = std::max(height / view_.pixels_per_semitone, 1);
}

void Note_view::Clamp_centre() {
  // Example: 42 visible semitones gives v = 21, so a centre above 67 becomes 67 and a centre of 59
  // or less becomes 59.
  const std::int32_t v = view_.visible_semitones / 2;
  if (view_.centre_note > highest_centre - v)
    view_.centre_note = highest_centre - v;
  else if (view_.centre_note <= lowest_centre - 1 + v)
    view_.centre_note = lowest_centre + v;
}

void Note_view::Redraw_if_frozen() {
  // When the view is not frozen, nothing is redrawn here.
  if (view_.frozen) Redraw_score();
}

void Note_view::Set_pixels_per_second(double pixels) {
  // The per-millisecond rate is kept alongside so that the time conversions need no division by
  // 1000.
  view_.pixels_per_second = pixels;
  view_.pixels_per_millisecond = pixels / 1000.0;
}

std::int32_t Note_view::Y_in(std::int64_t cents, std::int32_t height) const {
  // Higher pitch means a smaller y. Example: centre 60, 7 pixels, height 300 and 6200 cents give
  // (6000 - 6200) x 7 / 100 + 150 = 136. The division truncates toward zero.
  const std::int64_t y = (std::int64_t{view_.centre_note} * 100 - cents) * view_.pixels_per_semitone / 100 +
                         height / 2;
  return static_cast<std::int32_t>(std::clamp(y, -far_column, far_column));
}

// --- Full redraw -----------------------------------------------------------------

void Note_view::Note_bar(const Display_target& v, std::int32_t x0, std::int32_t x1, std::int32_t y,
                         platform::HBRUSH brush) const {
  // A bar whose centre row is off the surface is skipped whole, even if part of it would show.
  if (y < 0 || y >= v.height) return;
  Fill(v.dc, x0, y - view_.note_half_height, x1, y + view_.note_half_height, brush);
}

void Note_view::Draw_grid(const Display_target& v) const {
  // Rows are counted up from the lowest grid note, one pixels_per_semitone per semitone.
  const std::int32_t first_y = Y_in(lowest_grid_note * 100, v.height);
  for (std::int32_t n = lowest_grid_note; n <= highest_grid_note; ++n) {
    const bool octave = (n - lowest_grid_note) % 12 == 0;  // the C of each octave
    platform::SelectObject(v.dc, octave ? Drawing().Pen_octave : Drawing().Pen_semitone);
    const std::int64_t y = first_y - std::int64_t{n - lowest_grid_note} * view_.pixels_per_semitone;
    Line(v.dc, 0, static_cast<std::int32_t>(y), v.width, static_cast<std::int32_t>(y));
  }
}

// Each label is centred on its row, over a patch of background: every note
// when a row is as tall as a label, otherwise the Cs, as many octaves apart as
// it takes for labels never to overlap. A label cut by an edge is left out.
void Note_view::Draw_axis_labels(const Display_target& v) const {
  platform::SelectObject(v.dc, Drawing().Font_small);
  platform::TEXTMETRICA metrics{};
  platform::GetTextMetricsA(v.dc, &metrics);
  const std::int32_t h = std::max<std::int32_t>(metrics.tmHeight, 1);
  const std::int32_t pixels = view_.pixels_per_semitone;
  // The step is the smallest whole number of octaves whose height reaches a label's height.
  // Example: label 16 high, 1 pixel per semitone gives 12 x ceil(16 / 12) = 24, so every second C
  // is labelled.
  const std::int32_t step = pixels >= h ? 1 : 12 * ((h + 12 * pixels - 1) / (12 * pixels));
  platform::SetBkMode(v.dc, platform::TRANSPARENT);
  platform::SetTextColor(v.dc, axis_label_colour);
  const std::int32_t first_y = Y_in(lowest_grid_note * 100, v.height);
  for (std::int32_t n = lowest_grid_note; n <= highest_grid_note; n += step) {
    const std::int64_t top = first_y - std::int64_t{n - lowest_grid_note} * pixels - h / 2;
    if (top < 0 || top + h > v.height) continue;
    const std::string name = note_names::Name(n, view_.numbering);
    platform::SIZE size{};
    platform::GetTextExtentPoint32A(v.dc, name.c_str(), static_cast<int>(name.size()), &size);
    // The patch, 4 pixels wider than the text, hides the grid lines behind the label; the text
    // starts 2 pixels in.
    Fill(v.dc, 0, top, size.cx + 4, top + h, v.brush);
    RECT r{2, static_cast<platform::LONG>(top), size.cx + 4, static_cast<platform::LONG>(top + h)};
    platform::DrawTextA(v.dc, name.c_str(), static_cast<int>(name.size()), &r,
                        platform::DT_SINGLELINE | platform::DT_NOPREFIX);
  }
}

void Note_view::Draw_cursor(const Display_target& v) const {
  // thumb_x is the column of last_drawn_time, the boundary between past and coming material.
  platform::SelectObject(v.dc, Drawing().Pen_octave);
  Line(v.dc, view_.thumb_x, v.height, view_.thumb_x, 0);
}

std::int64_t Note_view::Melody_cents(std::int64_t cents) const {
  // Example: 6000 cents with transposition 2 and octave shift -1 gives 6000 + 200 - 1200 = 5000.
  return cents + std::int64_t{view_.transposition} * 100 + std::int64_t{view_.octave_shift} * 1200;
}

void Note_view::Draw_coming_notes(const Display_target& v) const {
  // Coming notes are shown only while playing, from the newest drawn time to the time at the right
  // edge.
  if (player::Player_State() != player::Play_state::PLAYING) return;
  const song::Note_window run = song_->Notes_In_Window(view_.last_drawn_time, Time_at(v.width));
  // Note times in the run are offsets from start_reference.
  const std::int64_t p = run.start_reference;
  for (const song::Melody_Note* note = run.first; note != nullptr; note = note->next) {
    Note_bar(v, X_of_time(p + note->start), X_of_time(p + note->end),
             Y_in(Melody_cents(std::int64_t{note->note} * 100), v.height), Drawing().Brush_light_grey);
    // The run ends at run.last, which is drawn too, even when the list goes on.
    if (note == run.last) break;
  }
}

void Note_view::Draw_played_notes(const Display_target& v) const {
  // Played notes cover the span from the time at column 0 to the newest drawn time.
  voice_history::For_each(voice_history::Note_range(Time_at(0), view_.last_drawn_time),
                          [&](const voice_history::Played_note& note) {
                            Note_bar(v, X_of_time(note.start), X_of_time(note.end),
                                     Y_in(Melody_cents(note.pitch), v.height), Drawing().Brush_teal);
                          });
}

void Note_view::Draw_bars(const Display_target& s) const {
  voice_history::For_each(
      voice_history::Bar_range(Time_at(0), view_.last_drawn_time), [&](const voice_history::Passed_bar& bar) {
        const std::int32_t x0 = X_of_time(bar.start);
        const std::int32_t x1 = X_of_time(bar.end);
        // Each bar is light green with a 2-pixel black edge at each end, and its number is inset 7
        // pixels.
        Fill(s.dc, x0, 0, x1, s.height, Drawing().Brush_light_green);
        Fill(s.dc, x0, 0, x0 + 2, s.height, Drawing().Brush_black);
        Fill(s.dc, x1 - 2, 0, x1, s.height, Drawing().Brush_black);
        const std::string number = std::to_string(bar.number);
        RECT r{x0 + 7, 0, x1 - 7, s.height};
        platform::DrawTextA(s.dc, number.c_str(), static_cast<int>(number.size()), &r, platform::DT_VCENTER);
      });
}

// The sung curve: a dot where a segment starts, lines between voiced samples; a
// silent sample (no pitch, no amplitude) ends the segment, a sample without
// pitch but with sound is passed over.
void Note_view::Draw_sung_pitch(const Display_target& v) const {
  const voice_history::Run<voice_history::Pitch_sample> run =
      voice_history::Pitch_range(Time_at(0), view_.last_drawn_time);
  if (run.Empty()) return;
  platform::SelectObject(v.dc, Drawing().Pen_pitch);
  bool started = false;
  bool gap = false;
  voice_history::For_each(run, [&](const voice_history::Pitch_sample& sample) {
    // A sample without pitch draws nothing; it breaks the curve only when it is also silent and a
    // curve has begun.
    if (sample.pitch <= 0) {
      if (started && sample.amplitude == 0) gap = true;
      return;
    }
    const std::int32_t x = X_of_time(sample.time);
    const std::int32_t y = Y_in(sample.pitch, v.height);
    if (!started || gap) {
      Dot(v, x, y);
      started = true;
      gap = false;
    } else {
      // Continues from the previous dot or line end, which is the pen's current position.
      platform::LineTo(v.dc, x, y);
    }
  });
}

// --- Lyrics ------------------------------------------------------------------------

Note_view::Lyric_row Note_view::Row_of(const song::Lyric& lyric) {
  // A lyric without text still keeps its time, so the row can drive Advance_lyrics.
  if (!lyric.text) return Lyric_row{lyric.time, false, {}};
  return Lyric_row{lyric.time, true, std::string(*lyric.text)};
}

void Note_view::Draw_lyrics() const {
  const Display_target panel = Target(Control_id::LYRICS_ID);
  Fill_all(panel);
  for (std::int32_t i = 1; i <= lyrics_.row_count; ++i) {
    const Lyric_row& row = lyrics_.rows[static_cast<std::size_t>(i - 1)];
    if (!row.has_text) continue;
    // The first row is drawn bold and the rest in the normal font; row i spans line heights i - 1
    // to i.
    platform::SelectObject(panel.dc, i == 1 ? Drawing().Font_bold : Drawing().Font_normal);
    RECT r{3, (i - 1) * lyrics_.line_height, panel.width, i * lyrics_.line_height};
    platform::DrawTextA(panel.dc, row.text.c_str(), static_cast<int>(row.text.size()), &r,
                        platform::DT_VCENTER);
  }
  Refresh(Control_id::LYRICS_ID);
}

void Note_view::Make_lyric_rows() {
  const Display_target panel = Target(Control_id::LYRICS_ID);
  platform::SetBkMode(panel.dc, platform::TRANSPARENT);
  platform::TEXTMETRICA metrics{};
  platform::GetTextMetricsA(panel.dc, &metrics);
  // The line height comes from the font currently selected into the panel. Example: a panel 100
  // high with 18-pixel lines gets 5 rows.
  lyrics_.line_height = metrics.tmHeight;
  // A zero line height gives no rows instead of dividing by zero.
  lyrics_.row_count = lyrics_.line_height > 0 ? panel.height / lyrics_.line_height : 0;
  lyrics_.rows.assign(static_cast<std::size_t>(lyrics_.row_count), Lyric_row{});
  // Marks the rows as made, so Reset_lyrics sizes them only once.
  lyrics_.made = true;
}

void Note_view::Fill_lyric_rows() {
  // The first row is fetched with false and each following row with true.
  for (std::size_t i = 0; i < lyrics_.rows.size(); ++i) lyrics_.rows[i] = Row_of(song_->Next_Lyric(i > 0));
}

// --- Spectrum ----------------------------------------------------------------------

// Columns 0..last: each point at 5 x (p - 1), the four columns between two points
// interpolated; columns past the last point stay 0.
void Note_view::Spectrum_column_heights(std::span<const double, pitch_analysis::spectrum_points> magnitudes,
                                        std::int32_t height, std::int32_t last) {
  std::fill(spectrum_columns_.begin(), spectrum_columns_.begin() + last + 1, 0);
  for (std::int32_t p = 1; p <= pitch_analysis::spectrum_points; ++p) {
    const std::int32_t k = 5 * (p - 1);
    if (k > last) return;
    const std::int16_t here = Point_height(magnitudes[static_cast<std::size_t>(p - 1)], height);
    spectrum_columns_[static_cast<std::size_t>(k)] = here;
    if (p == pitch_analysis::spectrum_points) return;
    const std::int16_t next = Point_height(magnitudes[static_cast<std::size_t>(p)], height);
    // Example: heights 10 and 20 give a step of 2, so the four columns between them get 12, 14, 16
    // and 18.
    const double d = (next - here) / 5.0;
    for (std::int32_t i = 1; i <= 4 && k + i <= last; ++i)
      spectrum_columns_[static_cast<std::size_t>(k + i)] = static_cast<std::int16_t>(here + std::lround(i * d));
  }
}

// --- Conversions ---------------------------------------------------------------------

std::int32_t Note_view::Y_of_pitch(std::int32_t cents) const { return Y_in(cents, Note_view_height()); }

std::int32_t Note_view::X_of_time(std::int64_t ms) const {
  // Earlier times land left of thumb_x. Example: 0.1 pixel per ms, newest time 10000 and ms 9000
  // give thumb_x - 100. The 2^40 limit keeps llround in range before Round_to_column clamps again.
  const double offset = static_cast<double>(view_.last_drawn_time - ms) * view_.pixels_per_millisecond;
  const double limited = std::clamp(offset, -0x1p40, 0x1p40);
  return Round_to_column(static_cast<double>(view_.thumb_x - std::llround(limited)));
}

std::int32_t Note_view::Time_at(std::int32_t x) const {
  // The inverse of X_of_time: time is clamped to the int32 range before rounding.
  const double t = view_.last_drawn_time -
                   (view_.thumb_x - static_cast<double>(x)) / view_.pixels_per_millisecond;
  return static_cast<std::int32_t>(std::llround(std::clamp(t, -2147483648.0, 2147483647.0)));
}

std::int32_t Note_view::Note_at(std::int32_t y) const {
  // The half-semitone bias turns truncation toward zero into rounding to the nearest row. Example:
  // h2 150 and 7 pixels give the centre for y 147 to 153, centre + 1 for y 140 and centre - 1 for
  // y 154.
  const std::int32_t h2 = Target(Control_id::SCORE_ID).outer_height / 2;
  const std::int32_t half = view_.pixels_per_semitone / 2;
  const std::int32_t b = y < h2 ? h2 + half : h2 - half;
  return view_.centre_note + (b - y) / view_.pixels_per_semitone;
}

std::optional<voice_history::Passed_bar> Note_view::Bar_at(std::int32_t x) const {
  // x is moved left by the strip's frame width before it becomes a time.
  return voice_history::Bar_at_time(Time_at(x - Target(Control_id::BAR_STRIP_ID).frame_width));
}

// --- Note view -----------------------------------------------------------------------

void Note_view::Draw_score(std::int32_t now) {
  // The time and cursor column are set first, since every conversion in the drawing below reads
  // them. Example: width 600, look-ahead 2 s and 100 pixels per second give thumb_x 400.
  view_.last_drawn_time = now;
  const Display_target v = Target(Control_id::SCORE_ID);
  const Display_target s = Target(Control_id::BAR_STRIP_ID);
  view_.thumb_x = Round_to_column(v.width - std::llround(view_.look_ahead * view_.pixels_per_second));
  // A view of height 0 shows nothing and has no row to draw on.
  if (v.height > 0) {
    // Layers go from back to front, so the sung curve lies over the notes and the labels over
    // everything.
    Fill_all(v);
    Draw_grid(v);
    Draw_cursor(v);
    Draw_coming_notes(v);
    Draw_played_notes(v);
    Draw_sung_pitch(v);
    Draw_axis_labels(v);
  }
  // The bar strip is drawn even when the score view has no height.
  Fill_all(s);
  Draw_bars(s);
  Refresh(Control_id::SCORE_ID);
  Refresh(Control_id::BAR_STRIP_ID);
}

// Repeats the last draw at the same time, for changes made while frozen.
void Note_view::Redraw_score() { Draw_score(view_.last_drawn_time); }

void Note_view::Resize_score() {
  const std::int32_t height = Note_view_height();
  // Keeps the number of visible semitones and fits it to the new height. Example: height 420 with
  // 42 semitones gives 10 pixels.
  view_.pixels_per_semitone = std::max(height / view_.visible_semitones, 1);
  view_.note_half_height = (view_.pixels_per_semitone + 1) / 2 - 1;
}

void Note_view::Centre_on_range(std::int32_t low, std::int32_t high) {
  const std::int32_t height = Note_view_height();
  const std::int32_t k = view_.octave_shift * 12;
  // The range is moved by the octave shift, then its ends are pulled into the centre limits.
  std::int32_t a = low + k;
  if (a <= lowest_centre - 1) a = lowest_centre;
  std::int32_t b = high + k;
  if (b > highest_centre - 1) b = highest_centre;
  view_.centre_note = (a + b) / 2;
  const std::int32_t span = b - a + 2;
  // Example: notes 50 to 70 at height 480 give centre 60 and span 22, so 21 pixels, which is odd
  // and below 480 / 12, so it is kept. The size is at least 5, at most height / 12, and an even
  // size drops by 1.
  std::int32_t pixels = span != 0 ? height / span : 0;
  if (pixels <= 4) pixels = 5;
  if (height / 12 < pixels) pixels = height / 12;
  if (pixels % 2 == 0) pixels -= 1;
  Set_pixels_per_semitone(pixels, height);
  Redraw_if_frozen();
}

void Note_view::Keep_in_view(std::int32_t low, std::int32_t high) {
  // Leaves the view alone while the shifted range fits within half the visible semitones of the
  // centre; otherwise it re-centres, adding only the transposition, since Centre_on_range applies
  // the octave shift itself.
  const std::int32_t shift = view_.transposition + 12 * view_.octave_shift;
  const std::int32_t half = view_.visible_semitones / 2;
  if (low + shift >= view_.centre_note - half && high + shift <= view_.centre_note + half) return;
  Centre_on_range(low + view_.transposition, high + view_.transposition);
}

void Note_view::Zoom_in() {
  const std::int32_t height = Note_view_height();
  // Steps of 2 keep the parity Centre_on_range set, and growth stops short of height / 12.
  if (view_.pixels_per_semitone < height / 12 - 2) {
    Set_pixels_per_semitone(view_.pixels_per_semitone + 2, height);
    Clamp_centre();
  }
  Redraw_if_frozen();
}

void Note_view::Zoom_out() {
  const std::int32_t height = Note_view_height();
  // Shrinking stops at 6 pixels or once pixels reach height / 50; at height 500 that is 10.
  if (view_.pixels_per_semitone > 6 && height / 50 < view_.pixels_per_semitone) {
    Set_pixels_per_semitone(view_.pixels_per_semitone - 2, height);
    Clamp_centre();
  }
  Redraw_if_frozen();
}

void Note_view::Set_centre(std::int32_t note) {
  view_.centre_note = note;
  Clamp_centre();
  Redraw_if_frozen();
}

void Note_view::Lower_centre() { Set_centre(view_.centre_note - 1); }
void Note_view::Raise_centre() { Set_centre(view_.centre_note + 1); }
std::int32_t Note_view::Get_centre() const { return view_.centre_note; }

void Note_view::Time_zoom_in() {
  Set_pixels_per_second(view_.pixels_per_second + 5.0);
  Redraw_if_frozen();
}

void Note_view::Time_zoom_out() {
  // Shrinking happens only above 30, so 35 steps down to 30 and then stops.
  if (view_.pixels_per_second > 30.0) Set_pixels_per_second(view_.pixels_per_second - 5.0);
  Redraw_if_frozen();
}

// These setters change view_ only: they neither clamp nor redraw.
void Note_view::Set_look_ahead(double seconds) { view_.look_ahead = seconds; }
void Note_view::Toggle_freeze() { view_.frozen = !view_.frozen; }
bool Note_view::Is_frozen() const { return view_.frozen; }
void Note_view::Set_octave_shift(std::int32_t octaves) { view_.octave_shift = octaves; }
void Note_view::Set_transposition(std::int32_t semitones) { view_.transposition = semitones; }
void Note_view::Set_numbering(note_names::Numbering numbering) { view_.numbering = numbering; }

View_state Note_view::View() const {
  // A copy of the whole view state, field by field.
  return {
      view_.centre_note,       view_.pixels_per_semitone,    view_.note_half_height, view_.visible_semitones,
      view_.pixels_per_second, view_.pixels_per_millisecond, view_.look_ahead,       view_.thumb_x,
      view_.octave_shift,      view_.transposition,          view_.frozen,           view_.last_drawn_time,
      view_.numbering};
}

// --- Other displays ------------------------------------------------------------------

void Note_view::Draw_level(std::int16_t level) {
  const Display_target meter = Target(Control_id::LEVEL_METER_ID);
  Fill_all(meter);
  // Level 0 to 32767 fills from the bottom. Example: a meter 100 high at level 16384 fills from
  // row 50.
  const std::int64_t top = meter.height - std::int64_t{level} * meter.height / 32767;
  // Levels above 31128 show red and those below 1000 grey.
  const platform::HBRUSH brush = level > 31128  ? Drawing().Brush_red
                                 : level < 1000 ? Drawing().Brush_grey
                                                : Drawing().Brush_green;
  Fill(meter.dc, 0, top, meter.width, meter.height, brush);
  Refresh(Control_id::LEVEL_METER_ID);
}

void Note_view::Draw_spectrum_of(std::span<const double, pitch_analysis::spectrum_points> magnitudes,
                                 std::int32_t highlight) {
  const Display_target spectrum = Target(Control_id::SPECTRUM_ID);
  // Columns 0 to last are drawn, with last no more than max_picture_side.
  const std::int32_t last = std::min(spectrum.width, platform::max_picture_side);
  Spectrum_column_heights(magnitudes, spectrum.height, last);
  Fill_all(spectrum);
  for (std::int32_t m = 0; m <= last; ++m) {
    platform::SelectObject(spectrum.dc, Column_pen(m, highlight, spectrum.width));
    // The line starts below the surface and its end pixel is excluded, so a column of height c
    // lights exactly c rows.
    Line(spectrum.dc, m, spectrum.height, m,
         spectrum.height - spectrum_columns_[static_cast<std::size_t>(m)] - 1);
  }
  Refresh(Control_id::SPECTRUM_ID);
}

void Note_view::Show_pitch(double frequency, std::int32_t note, std::int32_t octave) {
  Set_text(Control_id::PITCH_ID, Frequency_text(frequency));
  // note must index the 12 names; checked::Index guards the range.
  Set_text(Control_id::NOTE_NAME_ID, read_out_names[checked::Index(note, read_out_names.size())]);
  Set_text(Control_id::OCTAVE_ID, std::to_string(note_names::Octave_in(octave, view_.numbering)));
  const double cents = pitch_analysis::To_cents(frequency);
  // Cents are measured from the nearest semitone: 6030 reads +30 and 6070 reads -30 against 6100.
  Set_text(Control_id::CENTS_ID, note_names::Signed_cents(Cents_off(cents, 100.0 * std::round(cents / 100.0))));
  Show_melody_cents(cents);
}

void Note_view::Show_melody_cents(double sung_cents) const {
  const std::int32_t t = voice_history::Newest_pitch_time();
  std::optional<std::int64_t> melody;
  // The melody note is the played note that covers the newest pitch sample's time.
  voice_history::For_each(voice_history::Note_range(t, t), [&](const voice_history::Played_note& note) {
    if (note.start <= t && t < note.end) melody = Melody_cents(note.pitch);
  });
  // A melody shifted out of the note numbers (octave shifts of a wide melody) has no name.
  if (!melody || *melody < 0 || *melody > 12700) {
    Set_text(Control_id::MELODY_CENTS_ID, "");
    return;
  }
  // The name comes from the truncated note, while the offset is measured from the full melody
  // cents.
  const auto note = static_cast<std::int32_t>(*melody / 100);
  Set_text(Control_id::MELODY_CENTS_ID, note_names::Name(note, view_.numbering) + " " +
                                            note_names::Signed_cents(Cents_off(sung_cents, *melody)));
}

void Note_view::Clear_voice_read_outs() {
  for (const Control_id id : {Control_id::PITCH_ID, Control_id::NOTE_NAME_ID, Control_id::OCTAVE_ID,
                              Control_id::CENTS_ID, Control_id::MELODY_CENTS_ID})
    Set_text(id, "");
  // The meter and spectrum are blanked to their background.
  for (const Control_id id : {Control_id::LEVEL_METER_ID, Control_id::SPECTRUM_ID}) {
    Fill_all(Target(id));
    Refresh(id);
  }
}

void Note_view::Show_file_name() { Set_text(Control_id::FILE_NAME_ID, song_->Song_Name()); }

void Note_view::Reset_lyrics() {
  // Rows are sized only the first time; later calls only refill and redraw.
  if (!lyrics_.made) Make_lyric_rows();
  Refill_lyrics();
}

void Note_view::Refill_lyrics() {
  Fill_lyric_rows();
  Draw_lyrics();
}

// A panel of fewer than two rows has no row 2 to wait for: it never scrolls.
void Note_view::Advance_lyrics() {
  // Moves up by at most one row per call once the position reaches row 2's time; the freed last
  // row gets the next lyric.
  if (lyrics_.row_count >= 2 && player::Position() >= lyrics_.rows[1].time) {
    std::move(lyrics_.rows.begin() + 1, lyrics_.rows.end(), lyrics_.rows.begin());
    lyrics_.rows.back() = Row_of(song_->Next_Lyric(true));
  }
  // The panel is redrawn on every call, whether or not it moved.
  Draw_lyrics();
}

}  // namespace lirko::note_view
