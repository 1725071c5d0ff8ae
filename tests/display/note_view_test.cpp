/*
 * Tests the note view through the Display_test fixture, which builds a view over control surfaces
 * it creates and counts refreshes per control. The first tests pin the coordinate mapping: cents
 * to rows with truncation, milliseconds to columns with rounding and saturation, and the reverse
 * lookups Note_at, Time_at and Bar_at. The zoom tests run each scripted command sequence on a
 * freshly built view and compare the resulting View_state. Score_test fills the voice history with
 * a played note, bars and a sung curve, then reads pixel colours back after Draw_score. Axis_test
 * compares the ink of the pitch labels with text drawn separately in the same font.
 */
#include "display/note_view.hpp"

#include <gtest/gtest.h>

#include "tests/display/display_fixture.hpp"

namespace lirko {
namespace {

using namespace display_testing;

TEST_F(Display_test, Rows_of_pitches_truncate_toward_zero_around_the_centre) {
  Make_note_view(622, 275);
  struct Case {
    std::int32_t cents;
    std::int32_t y;
  };
  // At 5 pixels a semitone, the row is 137 minus (cents - 6300) * 5 / 100 truncated. For 6320 that
  // is 100 / 100 = 1, giving row 136; for 6319 it is 95 / 100 = 0, row 137; for 6280 it is -1, row
  // 138. Far notes fall off the surface, as 9500 lands on row -23.
  const Case cases[] = {
      {6300, 137},                                                      // the centre note on the middle row
      {6400, 132}, {6200, 142}, {3600, 272}, {9500, -23}, {6301, 137},  // -5 / 100 truncates to 0, not -1
      {6319, 137}, {6320, 136}, {6299, 137}, {6280, 138},
  };
  for (const Case& c : cases) EXPECT_EQ(view.Y_of_pitch(c.cents), c.y) << c.cents;
}

TEST_F(Display_test, Columns_of_times_round_half_away_from_zero_and_times_of_columns_invert_them) {
  Make_note_view(200, 100);
  Exact_time_scale();
  view.Draw_score(10000);
  // Exact_time_scale gives 0.125 pixels a millisecond, and drawing at 10000 puts the cursor on
  // column 150, so column 0 is time 10000 - 150 * 8 = 8800.
  ASSERT_EQ(view.View().thumb_x, 150);
  struct Case {
    std::int64_t ms;
    std::int32_t x;
  };
  // Column = 150 + (ms - 10000) * 0.125, rounded. 9988 gives -1.5, rounded to -2, column 148; 9997
  // gives -0.375, column 150.
  const Case cases[] = {
      {10000, 150}, {9996, 149},  // 0.5 px: away from zero
      {10004, 151}, {9997, 150},  // 0.375 px
      {9988, 148},                // 1.5 px
      {10012, 152}, {8800, 0},   {10400, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(view.X_of_time(c.ms), c.x) << c.ms;
  // Time_at maps back at exactly 8 ms a column with no rounding, so column 149 is 9992, not 9996.
  for (const std::int32_t x : {0, 1, 149, 150, 151, 200})
    EXPECT_EQ(view.Time_at(x), 10000 - (150 - x) * 8) << x;
}

TEST_F(Display_test, A_time_of_an_open_note_end_saturates_far_outside_the_view) {
  Make_note_view(200, 100);
  view.Draw_score(2147483000);  // cursor at 70
  const std::int64_t open_end = std::int64_t{2147483000} + song::open_end;
  // The expected offset is 2147483647 ms scaled by the default 0.065, about 139.6 million columns,
  // which is below 2^30 and so is returned as is.
  EXPECT_EQ(view.X_of_time(open_end), 70 + std::llround(2147483647 * 0.065));
  // 65 px/s plus 100 steps of 5 gives 565 px/s. The same offset now scales to about 1.21 billion
  // columns, past 2^30, so the column saturates.
  for (int i = 0; i < 100; ++i) view.Time_zoom_in();  // 565 px/s
  view.Draw_score(2147483000);
  EXPECT_EQ(view.X_of_time(open_end), 1 << 30);
  // Saturation is symmetric: times far before the cursor give -(2^30), and Time_at of such a
  // column saturates to the int32 minimum.
  EXPECT_EQ(view.X_of_time(std::numeric_limits<std::int32_t>::min()), -(1 << 30));
  view.Draw_score(-2147483000);
  EXPECT_EQ(view.X_of_time(std::int64_t{1} << 40), 1 << 30);
  EXPECT_EQ(view.Time_at(-(1 << 30)), std::numeric_limits<std::int32_t>::min());
}

TEST_F(Display_test, Note_at_finds_the_note_whose_row_holds_a_window_row) {
  Make_note_view(622, 275);  // window 291 high: the middle row 145 is note 63's
  struct Case {
    std::int32_t y;
    std::int32_t note;
  };
  // Each note owns the 5 rows centred on its row: note 63 holds rows 143..147 and note 64 rows
  // 138..142. Row 0 is (145 - 0) / 5 = 29 notes up, note 92; row 290 is 29 notes down, note 34.
  const Case cases[] = {{145, 63}, {143, 63}, {147, 63}, {148, 62}, {142, 64}, {152, 62},
                        {153, 61}, {138, 64}, {137, 65}, {0, 92},   {290, 34}};
  for (const Case& c : cases) EXPECT_EQ(view.Note_at(c.y), c.note) << c.y;
  view.Centre_on_range(60, 60);  // 21 px a semitone: note 60 on window rows 135..155
  const Case zoomed[] = {{145, 60}, {135, 60}, {134, 61}, {155, 60}, {156, 59}};
  for (const Case& c : zoomed) EXPECT_EQ(view.Note_at(c.y), c.note) << c.y;
}

TEST_F(Display_test, Bar_at_finds_the_passed_bar_under_a_column_of_the_last_redraw) {
  Make_note_view(200, 100);
  Exact_time_scale();
  voice_history::Add_bar(8000, 9200, 0, 1);
  voice_history::Add_bar(9200, 10000, 2000, 2);
  view.Draw_score(10000);
  struct Case {
    std::int32_t x;
    std::int32_t number;  // 0: none
  };
  // At 8 ms a column, bar 1 (8000..9200) covers columns -100..49 and bar 2 (9200..10000) covers
  // 50..150. Column -101 is 7992 and column 151 is 10008, both outside every bar.
  const Case cases[] = {{-100, 1}, {0, 1}, {49, 1}, {50, 2}, {150, 2}, {151, 0}, {-101, 0}};
  for (const Case& c : cases) {
    const auto bar = view.Bar_at(c.x);
    EXPECT_EQ(bar ? bar->number : 0, c.number) << c.x;
  }
}

// --- Zooms, centre and freeze ----------------------------------------------------------

struct View_case {
  const char* what;
  int height;
  std::function<void()> steps;
  std::int32_t centre, pixels, half, visible;
};

TEST_F(Display_test, Zooms_scrolls_and_fits_keep_the_view_within_notes_38_to_88) {
  // In every case half is pixels / 2 truncated. Scrolls, lifts and zoom-outs keep the centre
  // within 38 + v .. 88 - v, where v is visible / 2: with 13 visible that is 44..82, and 50
  // visible pins it at 63. A fit by itself does not clamp, as the 86 and 37 cases show.
  const View_case cases[] = {
      {"initial state", 275, [&] {}, 63, 5, 2, 50},
      {"fit one note", 275, [&] { view.Centre_on_range(60, 60); }, 60, 21, 10, 13},
      {"fit a wide range: 6 px made odd", 275, [&] { view.Centre_on_range(40, 80); }, 60, 5, 2, 55},
      {"fit beyond 38..88", 275, [&] { view.Centre_on_range(20, 100); }, 63, 5, 2, 55},
      {"fit an octave up", 275,
       [&] {
         view.Set_octave_shift(1);
         view.Centre_on_range(50, 70);
       },
       72, 11, 5, 25},
      {"the fit does not clamp", 275, [&] { view.Centre_on_range(86, 87); }, 86, 21, 10, 13},
      {"zoom in", 275, [&] { view.Zoom_in(); }, 63, 7, 3, 39},
      {"zoom in at H / 12 - 2 changes nothing", 275,
       [&] {
         view.Centre_on_range(60, 60);
         view.Zoom_in();
       },
       60, 21, 10, 13},
      {"zoom in then out clamps to 88 - 27", 275,
       [&] {
         view.Zoom_in();
         view.Zoom_out();
       },
       61, 5, 2, 55},
      {"zoom out at 6 or less changes nothing", 275, [&] { view.Zoom_out(); }, 63, 5, 2, 50},
      {"zoom out with H / 50 >= pps changes nothing", 400,
       [&] {
         view.Zoom_in();
         view.Zoom_out();
       },
       60, 7, 3, 57},
      {"zoom out clamps the centre", 275,
       [&] {
         view.Centre_on_range(86, 87);
         view.Zoom_out();
       },
       81, 19, 9, 14},
      {"scroll up stops at 88 - v", 275,
       [&] {
         view.Centre_on_range(60, 60);
         for (int i = 0; i < 40; ++i) view.Raise_centre();
       },
       82, 21, 10, 13},
      {"scroll down stops at 38 + v", 275,
       [&] {
         view.Centre_on_range(60, 60);
         for (int i = 0; i < 40; ++i) view.Lower_centre();
       },
       44, 21, 10, 13},
      {"lift to 43 goes to 44", 275,
       [&] {
         view.Centre_on_range(60, 60);
         view.Set_centre(43);
       },
       44, 21, 10, 13},
      {"lift to 45 stays", 275,
       [&] {
         view.Centre_on_range(60, 60);
         view.Set_centre(45);
       },
       45, 21, 10, 13},
      {"50 visible semitones pin the centre", 275, [&] { view.Set_centre(40); }, 63, 5, 2, 50},
      {"resize keeps the visible semitones", 550, [&] { view.Resize_score(); }, 63, 11, 5, 50},
      // Tiny views never divide by zero.
      {"fit in a 10-pixel view", 10, [&] { view.Centre_on_range(60, 60); }, 60, 1, 0, 10},
      {"fit in a view of height 0", 0, [&] { view.Centre_on_range(60, 60); }, 60, 1, 0, 1},
      {"resize to 0 then fit and resize", 0,
       [&] {
         view.Resize_score();
         view.Centre_on_range(60, 60);
         view.Resize_score();
       },
       60, 1, 0, 1},
      {"fit an empty span", 275,
       [&] {
         view.Set_octave_shift(-4);
         view.Centre_on_range(84, 84);
       },
       37, 5, 2, 55},
      {"zoom in a tiny view", 10,
       [&] {
         view.Zoom_in();
         view.Zoom_out();
       },
       63, 5, 2, 50},
  };
  for (const View_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a newly constructed view, so state such as the octave shift does not
    // carry over from the previous case.
    view = af::Note_view(current, {&Target_of, &Refresh, &Set_text});
    Make_note_view(622, c.height);
    c.steps();
    const af::View_state v = view.View();
    EXPECT_EQ(v.centre_note, c.centre);
    EXPECT_EQ(v.pixels_per_semitone, c.pixels);
    EXPECT_EQ(v.note_half_height, c.half);
    EXPECT_EQ(v.visible_semitones, c.visible);
  }
}

TEST_F(Display_test, The_time_scale_grows_by_5_and_never_shrinks_below_30) {
  // 65 px/s by default. Ten zoom-outs of 5 would reach 15 but stop at 30; twenty zoom-ins then add
  // 100, giving 130 px/s, or 0.13 a millisecond.
  EXPECT_EQ(view.View().pixels_per_millisecond, 0.065);
  for (int i = 0; i < 10; ++i) view.Time_zoom_out();
  EXPECT_EQ(view.View().pixels_per_second, 30.0);
  for (int i = 0; i < 20; ++i) view.Time_zoom_in();
  EXPECT_EQ(view.View().pixels_per_second, 130.0);
  EXPECT_EQ(view.View().pixels_per_millisecond, 0.13);
}

TEST_F(Display_test, View_commands_redraw_at_the_last_drawn_time_only_while_frozen) {
  Make_note_view(622, 275);
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"centre", [&] { view.Centre_on_range(50, 70); }},
      {"zoom in", [&] { view.Zoom_in(); }},
      {"zoom out", [&] { view.Zoom_out(); }},
      {"lower", [&] { view.Lower_centre(); }},
      {"raise", [&] { view.Raise_centre(); }},
      {"set", [&] { view.Set_centre(60); }},
      {"time in", [&] { view.Time_zoom_in(); }},
      {"time out", [&] { view.Time_zoom_out(); }},
  };
  view.Draw_score(5000);
  for (const bool frozen : {false, true}) {
    if (frozen) {
      // With no look-ahead the cursor sits at the right edge, column 622 of the 622-wide view.
      view.Set_look_ahead(0.0);
      view.Toggle_freeze();
    }
    ASSERT_EQ(view.Is_frozen(), frozen);
    for (const auto& [what, command] : commands) {
      refreshes.clear();
      command();
      // Unfrozen, commands change only the view state and leave drawing to the next Draw_score.
      // Frozen, each command redraws both score and bar strip once, at the time last drawn.
      EXPECT_EQ(refreshes[Control_id::SCORE_ID], frozen ? 1 : 0) << what;
      EXPECT_EQ(refreshes[Control_id::BAR_STRIP_ID], frozen ? 1 : 0) << what;
      EXPECT_EQ(view.View().last_drawn_time, 5000) << what;
    }
  }
  EXPECT_EQ(view.View().thumb_x, 622);  // no look-ahead: the cursor at the right edge
}

// --- Full redraw -------------------------------------------------------------------------

// A 200 x 100 view at 125 px/s, now = 10000, cursor at column 150 (t(0) = 8800):
// grid rows every 5 pixels (note 60 on row 65), a song playing since 9000, one
// played note, two bars and a sung curve with a gap and a skipped silent sample.
class Score_test : public Display_test {
 protected:
  void SetUp() override {
    Display_test::SetUp();
    Make_note_view(200, 100);
    Exact_time_scale();
    Load_song();
    Play_from(9000);
    voice_history::Add_played_note(9000, 9400, 6200);
    voice_history::Add_bar(8000, 9200, 0, 1);
    voice_history::Add_bar(9200, 10000, 2000, 2);
    std::vector<Sung> samples;
    Add_run(samples, 8000, 0, 0);
    Add_run(samples, 9000, 5800, 900);  // x 25..40, row 75
    Add_run(samples, 9140, 0, 900);     // the first one silent: a gap
    samples[14].amplitude = 0;
    Add_run(samples, 9280, 5800, 900);  // x 60..75, starts with a dot
    Add_run(samples, 9420, 0, 900);     // no pitch but sound: passed over
    Add_run(samples, 9560, 6200, 900);  // x 95..110, row 55
    Add_run(samples, 9700, 0, 0);
    Sing(samples);
  }

  // Read one pixel of the score or bar strip surface as last drawn.
  static COLORREF View_at(int x, int y) { return Pixel(Control_id::SCORE_ID, x, y); }
  static COLORREF Strip_at(int x, int y) { return Pixel(Control_id::BAR_STRIP_ID, x, y); }
};

struct Point_case {
  const char* what;
  int x, y;
  COLORREF colour;
};

TEST_F(Score_test, A_full_redraw_draws_grid_cursor_notes_bars_and_the_sung_curve) {
  view.Draw_score(10000);
  const Point_case view_points[] = {
      {"background", 10, 67, white},
      {"grid: C (note 60)", 45, 65, grey},
      {"grid: note 59", 45, 70, light_grey},
      {"cursor", 150, 42, grey},
      {"coming note 67 (9500..10000)", 120, 29, light_grey},
      {"coming note 67 is 4 rows thick", 120, 28, light_grey},
      {"above coming note 67", 120, 27, white},
      {"coming note 69 starts at the cursor", 180, 19, light_grey},
      {"left of coming note 69", 140, 19, white},
      {"coming note 64 is over", 40, 42, white},
      {"played note 62", 50, 54, teal},
      {"played note 62, top row", 50, 53, teal},
      {"below played note 62", 50, 57, white},
      {"sung line", 32, 75, red},
      {"sung line is 3 pixels wide", 32, 74, red},
      {"no line across the gap", 57, 75, light_grey},
      {"the dot after the gap", 59, 74, red},
      {"the skipped sample joins its neighbours", 85, 65, red},
      {"nothing drawn toward row y(0)", 80, 95, light_grey},
      {"sung line after the skipped samples", 102, 55, red},
      {"nothing after the last voiced sample", 120, 55, light_grey},
  };
  // Rows follow the 5-pixel grid with note 60 on row 65, so note 62 is on row 55 and note 67 on
  // row 30; the expected colours sample the top and just outside each shape.
  for (const Point_case& p : view_points)
    EXPECT_EQ(View_at(p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;
  const Point_case strip_points[] = {
      {"bar 1, cut by the left edge", 20, 9, light_green},
      {"bar 1 right edge", 48, 9, black},
      {"bar 2 left edge", 51, 9, black},
      {"bar 2", 100, 16, light_green},
      {"bar 2 right edge", 148, 9, black},
      {"after the last bar", 150, 9, white},
  };
  for (const Point_case& p : strip_points)
    EXPECT_EQ(Strip_at(p.x, p.y), p.colour) << p.what << " at " << p.x << ", " << p.y;
  // The bar number is detected only as pixels inside bar 2 that differ from its fill, since the
  // exact glyphs depend on the machine's font.
  int number_pixels = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 57; x < 143; ++x) number_pixels += Strip_at(x, y) != light_green;
  EXPECT_GT(number_pixels, 5) << "the number of bar 2";
  EXPECT_EQ(refreshes[Control_id::SCORE_ID], 1);
  EXPECT_EQ(refreshes[Control_id::BAR_STRIP_ID], 1);
}

// The axis labels, read as ink: pixels darker than any grid line.
class Axis_test : public Display_test {
 protected:
  static constexpr int ink_width = 40;

  static int Label_height() {
    // Opens a scratch DC only to read the small font's line height, then deletes it.
    const platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::SelectObject(dc, Drawing().Font_small);
    platform::TEXTMETRICA metrics{};
    platform::GetTextMetricsA(dc, &metrics);
    platform::DeleteDC(dc);
    return metrics.tmHeight;
  }
  static std::vector<bool> Ink(Control_id id, int top, int height) {
    std::vector<bool> ink;
    for (int y = top; y < top + height; ++y)
      for (int x = 0; x < ink_width; ++x) ink.push_back(platform::GetRValue(Pixel(id, x, y)) < 120);
    return ink;
  }
  // The ink of `text` written as a label on a blank surface of its own.
  static std::vector<bool> Label_ink(const std::string& text, int height) {
    // Draws the text in small font, transparent background and grey 64, starting 2 pixels in, on a
    // white surface of its own, giving the ink a drawn label should match.
    const platform::HDC dc = Make(Control_id::LYRICS_ID, ink_width, height, Drawing().Brush_white);
    platform::SelectObject(dc, Drawing().Font_small);
    platform::SetBkMode(dc, platform::TRANSPARENT);
    platform::SetTextColor(dc, RGB(64, 64, 64));
    platform::RECT r{2, 0, ink_width, height};
    platform::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, platform::DT_SINGLELINE);
    return Ink(Control_id::LYRICS_ID, 0, height);
  }
};

// A 100-pixel view at 5 pixels a semitone has room for the Cs only; zoomed in
// until a row is as tall as a label, every note is named.
TEST_F(Axis_test, The_pitch_axis_names_the_cs_or_every_note_by_the_room_in_either_numbering) {
  using note_names::Numbering;
  const int h = Label_height();
  ASSERT_GT(h, 5);
  struct Case {
    const char* what;
    bool zoomed;
    Numbering numbering;
    std::int32_t note;
    const char* label;  // "": none
  };
  const Case cases[] = {
      {"C", false, Numbering::program, 60, "C3"},
      {"C, scientific", false, Numbering::scientific, 60, "C4"},
      {"a note between the Cs", false, Numbering::program, 66, ""},
      {"zoomed: C", true, Numbering::program, 60, "C3"},
      {"zoomed: C#", true, Numbering::program, 61, "C#3"},
      {"zoomed: D, scientific", true, Numbering::scientific, 62, "D4"},
  };
  const std::vector<bool> blank(static_cast<std::size_t>(ink_width * h), false);
  ASSERT_NE(Label_ink("C3", h), blank);
  for (const Case& c : cases) {
    Make_note_view(200, c.zoomed ? 400 : 100);
    view.Resize_score();
    while (c.zoomed && view.View().pixels_per_semitone < h) view.Zoom_in();
    view.Set_centre(61);
    view.Set_numbering(c.numbering);
    view.Draw_score(0);
    // The label band is h rows centred on the note's row; an empty label expects no ink at all in
    // that band.
    const int top = view.Y_of_pitch(c.note * 100) - h / 2;
    EXPECT_EQ(Ink(Control_id::SCORE_ID, top, h), *c.label == 0 ? blank : Label_ink(c.label, h)) << c.what;
  }
}

TEST_F(Score_test, A_transposition_moves_the_melody_but_not_the_sung_curve) {
  // A transposition of 2 moves melody notes two semitones, 10 rows up (29 to 19, 54 to 44), while
  // the sung curve stays put.
  view.Set_transposition(2);
  view.Draw_score(10000);
  const Point_case points[] = {
      {"coming note 67 + 2", 120, 19, light_grey}, {"old row of note 67", 120, 29, white},
      {"played note 62 + 2", 50, 44, teal},        {"old row of note 62", 50, 54, white},
      {"sung line unmoved", 32, 75, red},
  };
  for (const Point_case& p : points) EXPECT_EQ(View_at(p.x, p.y), p.colour) << p.what;
}

TEST_F(Score_test, Coming_notes_show_only_while_playing) {
  // While paused, the coming note at row 29 disappears but the played note remains.
  player::Pause();
  view.Draw_score(10000);
  EXPECT_EQ(View_at(120, 29), white);
  EXPECT_EQ(View_at(50, 54), teal);
}

// A stray hop heard in the silence next to a note (far below it, as a voice's
// first or last breath gives) is no part of the curve: it neither starts nor ends
// it with a stroke from the bottom edge. Hops as the analysis hands them over,
// 15 ms apart, through the running median.
TEST_F(Display_test, A_stray_hop_beside_a_note_draws_no_stroke_from_the_bottom_edge) {
  struct Case {
    const char* what;
    std::vector<std::int16_t> hops;
  };
  std::vector<std::int16_t> note(14, 6000);
  // before: a stray 4436 and five silent hops precede fourteen hops at 6000. after: the fourteen
  // at 6000 are followed by a stray 3000 and seven silent hops.
  std::vector<std::int16_t> before = {4436, 0, 0, 0, 0, 0};
  before.insert(before.end(), note.begin(), note.end());
  std::vector<std::int16_t> after = note;
  after.insert(after.end(), {3000, 0, 0, 0, 0, 0, 0, 0});
  const Case cases[] = {{"before the note", before}, {"after the note", after}};
  Make_note_view(200, 100);
  Exact_time_scale();
  const int row = view.Y_of_pitch(6000);
  ASSERT_GT(view.Y_of_pitch(3000), 100) << "the stray hops lie below the view";
  for (const Case& c : cases) {
    voice_history::Initialise();
    // Thirteen silent hops 15 ms apart put silence into the history before the case's hops begin
    // at 9000.
    for (int i = 0; i < 13; ++i) voice_history::Add_pitch(8000 + 15 * i, 0, 0);
    for (std::size_t i = 0; i < c.hops.size(); ++i)
      voice_history::Add_pitch(9000 + 15 * static_cast<std::int32_t>(i), c.hops[i], c.hops[i] != 0 ? 12000 : 0);
    view.Draw_score(9600);
    int curve = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (Pixel(Control_id::SCORE_ID, x, y) != red) continue;
        ++curve;
        // A red pixel more than one row from the note's row would be a stroke drawn toward a stray
        // hop.
        EXPECT_LE(std::abs(y - row), 1) << c.what << ": curve at " << x << ", " << y;
      }
    }
    EXPECT_GT(curve, 0) << c.what;
  }
}

TEST_F(Score_test, A_view_of_height_0_draws_nothing_but_the_bars) {
  // Replaces the score surface with a 200 x 0 one: the score has nothing to draw, yet the bar
  // strip still shows bar 2's fill and the score is still refreshed once.
  Make(Control_id::SCORE_ID, 200, 0, Drawing().Brush_white);
  view.Centre_on_range(60, 60);
  view.Zoom_in();
  view.Draw_score(10000);
  EXPECT_EQ(Strip_at(100, 16), light_green);
  EXPECT_EQ(refreshes[Control_id::SCORE_ID], 1);
}

// --- Other displays -----------------------------------------------------------------------

}  // namespace
}  // namespace lirko
