#include "display/note_view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/text.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/note_names.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"
#include "voice/voice_history.hpp"

namespace lirko {
namespace {

namespace af = note_view;
using platform::COLORREF;
using platform::RGB;
using control_ids::Control_id;

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF grey = RGB(136, 136, 136);
constexpr COLORREF light_grey = RGB(221, 221, 221);
constexpr COLORREF red = RGB(218, 34, 70);
constexpr COLORREF green = RGB(0, 170, 17);
constexpr COLORREF teal = RGB(21, 192, 168);
constexpr COLORREF light_green = RGB(204, 255, 204);
constexpr COLORREF cream = RGB(250, 246, 234);

// A display's back buffer: a memory context holding a bottom-up DIB section, as
// the skinned controls make them.
struct Test_surface {
  platform::HDC dc = nullptr;
  platform::HBITMAP bitmap = nullptr;
  af::Display_target target;
};

std::map<Control_id, Test_surface> surfaces;
std::map<Control_id, int> refreshes;
std::map<Control_id, std::string> texts;
std::int32_t clock_now = 0;

af::Display_target Target_of(Control_id id) {
  const auto found = surfaces.find(id);
  return found == surfaces.end() ? af::Display_target{} : found->second.target;
}
void Refresh(Control_id id) { ++refreshes[id]; }
void Set_text(Control_id id, std::string_view text) { texts[id] = std::string(text); }
std::int32_t Clock() { return clock_now; }

const control_ids::Drawing_resources& Drawing() { return control_ids::Resources(); }

class Display_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    voice_history::Initialise();
    player::Reset_for_tests();
    player::Use_song(current);
    player::Connect({.clock = &Clock});
    clock_now = 0;
    refreshes.clear();
    texts.clear();
  }
  void TearDown() override {
    for (auto& [id, surface] : surfaces) {
      platform::DeleteDC(surface.dc);
      platform::DeleteObject(surface.bitmap);
    }
    surfaces.clear();
    player::Reset_for_tests();
    player::Connect({});
    voice_history::Initialise();
    Temp_dir_test::TearDown();
  }

  // A fresh song and note view of each test, the view connected to the test's displays.
  song::Loaded_song current;
  af::Note_view view{current, {&Target_of, &Refresh, &Set_text}};

  // A display of inner size width x height in a frame of 8 pixels, filled with its brush.
  static platform::HDC Make(Control_id id, int width, int height, platform::HBRUSH brush) {
    if (surfaces.contains(id)) {
      platform::DeleteDC(surfaces[id].dc);
      platform::DeleteObject(surfaces[id].bitmap);
    }
    Test_surface& s = surfaces[id];
    s.dc = platform::CreateCompatibleDC(nullptr);
    platform::BITMAPINFO info{};
    info.bmiHeader = {sizeof(platform::BITMAPINFOHEADER),
                      std::max(width, 0),
                      std::max(height, 0),
                      1,
                      32,
                      platform::BI_RGB,
                      0,
                      2834,
                      2834,
                      0,
                      0};
    void* bits = nullptr;
    s.bitmap = platform::CreateDIBSection(s.dc, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    platform::SelectObject(s.dc, s.bitmap);
    platform::SelectObject(s.dc, Drawing().Font_large_bold);
    s.target = {s.dc, width, height, height + 16, brush};
    const platform::RECT all{0, 0, width + 1, height + 1};
    platform::FillRect(s.dc, &all, brush);
    return s.dc;
  }

  // The layout's note view and bar strip, at a size of our own.
  static void Make_note_view(int width, int height) {
    Make(Control_id::SCORE_ID, width, height, Drawing().Brush_white);
    const platform::HDC strip = Make(Control_id::BAR_STRIP_ID, width, 18, Drawing().Brush_white);
    platform::SetBkMode(strip, platform::TRANSPARENT);
    platform::SelectObject(strip, Drawing().Font_bold);
  }

  static COLORREF Pixel(Control_id id, int x, int y) { return platform::GetPixel(surfaces.at(id).dc, x, y); }

  // Makes the time scale 125 px/s (8 ms a pixel, exact in binary) and puts the
  // cursor 50 px before the right edge of a 200-pixel view.
  void Exact_time_scale() {
    for (int i = 0; i < 12; ++i) view.Time_zoom_in();
    view.Set_look_ahead(0.4);
  }

  // Loads a song: melody 64, 67, 69, 71 of 500 ms each, and lyrics at 1000, 2500
  // and 4000 ms.
  void Load_song() {
    testing::Track_writer melody;
    melody.Name("Melody").Melody(0, {64, 67, 69, 71}, 480).End();
    testing::Track_writer words;
    words.Name("Words").Lyric(960, "one").Lyric(1440, "two").Lyric(1440, "three").End();
    Write_file("song.mid", testing::Midi_file({melody, words}));
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    ASSERT_TRUE(current.Load(context));
  }

  static void Play_from(std::int32_t clock) {
    clock_now = clock;
    player::Play();
  }

  static void Tick_at(std::int32_t clock) {
    const player::Player_guard guard;
    player::Tick(clock);
  }
};

struct Sung {
  std::int32_t time;
  std::int16_t pitch;
  std::int16_t amplitude;
};

// Stores exactly these pitches in the history despite the running median of 13:
// after 13 silent values, runs of at least 7 equal pitches come out of the median
// 6 samples late, so each sample is given the pitch 6 samples further on. The
// first 7 pitches must be 0 and every run at least 7 long.
void Sing(const std::vector<Sung>& samples) {
  for (int i = 0; i < 13; ++i) voice_history::Add_pitch(-1000 + i, 0, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t ahead = std::min(i + 6, samples.size() - 1);
    const std::int16_t stored =
        voice_history::Add_pitch(samples[i].time, samples[ahead].pitch, samples[i].amplitude);
    ASSERT_EQ(stored, samples[i].pitch) << "sample " << i;
  }
}

// Seven samples 20 ms apart from `start`.
void Add_run(std::vector<Sung>& samples, std::int32_t start, std::int16_t pitch, std::int16_t amplitude) {
  for (int i = 0; i < 7; ++i) samples.push_back({start + 20 * i, pitch, amplitude});
}

// --- Conversions -------------------------------------------------------------------

TEST_F(Display_test, Rows_of_pitches_truncate_toward_zero_around_the_centre) {
  Make_note_view(622, 275);
  struct Case {
    std::int32_t cents;
    std::int32_t y;
  };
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
  ASSERT_EQ(view.View().thumb_x, 150);
  struct Case {
    std::int64_t ms;
    std::int32_t x;
  };
  const Case cases[] = {
      {10000, 150}, {9996, 149},  // 0.5 px: away from zero
      {10004, 151}, {9997, 150},  // 0.375 px
      {9988, 148},                // 1.5 px
      {10012, 152}, {8800, 0},   {10400, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(view.X_of_time(c.ms), c.x) << c.ms;
  for (const std::int32_t x : {0, 1, 149, 150, 151, 200})
    EXPECT_EQ(view.Time_at(x), 10000 - (150 - x) * 8) << x;
}

TEST_F(Display_test, A_time_of_an_open_note_end_saturates_far_outside_the_view) {
  Make_note_view(200, 100);
  view.Draw_score(2147483000);  // cursor at 70
  const std::int64_t open_end = std::int64_t{2147483000} + song::open_end;
  EXPECT_EQ(view.X_of_time(open_end), 70 + std::llround(2147483647 * 0.065));
  for (int i = 0; i < 100; ++i) view.Time_zoom_in();  // 565 px/s
  view.Draw_score(2147483000);
  EXPECT_EQ(view.X_of_time(open_end), 1 << 30);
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
      view.Set_look_ahead(0.0);
      view.Toggle_freeze();
    }
    ASSERT_EQ(view.Is_frozen(), frozen);
    for (const auto& [what, command] : commands) {
      refreshes.clear();
      command();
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
    const int top = view.Y_of_pitch(c.note * 100) - h / 2;
    EXPECT_EQ(Ink(Control_id::SCORE_ID, top, h), *c.label == 0 ? blank : Label_ink(c.label, h)) << c.what;
  }
}

TEST_F(Score_test, A_transposition_moves_the_melody_but_not_the_sung_curve) {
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
    for (int i = 0; i < 13; ++i) voice_history::Add_pitch(8000 + 15 * i, 0, 0);
    for (std::size_t i = 0; i < c.hops.size(); ++i)
      voice_history::Add_pitch(9000 + 15 * static_cast<std::int32_t>(i), c.hops[i], c.hops[i] != 0 ? 12000 : 0);
    view.Draw_score(9600);
    int curve = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (Pixel(Control_id::SCORE_ID, x, y) != red) continue;
        ++curve;
        EXPECT_LE(std::abs(y - row), 1) << c.what << ": curve at " << x << ", " << y;
      }
    }
    EXPECT_GT(curve, 0) << c.what;
  }
}

TEST_F(Score_test, A_view_of_height_0_draws_nothing_but_the_bars) {
  Make(Control_id::SCORE_ID, 200, 0, Drawing().Brush_white);
  view.Centre_on_range(60, 60);
  view.Zoom_in();
  view.Draw_score(10000);
  EXPECT_EQ(Strip_at(100, 16), light_green);
  EXPECT_EQ(refreshes[Control_id::SCORE_ID], 1);
}

// --- Other displays -----------------------------------------------------------------------

TEST_F(Display_test, The_level_meter_fills_from_the_bottom_in_the_colour_of_its_level) {
  Make(Control_id::LEVEL_METER_ID, 18, 100, Drawing().Brush_black);
  struct Case {
    std::int16_t level;
    int top;  // first coloured row
    COLORREF colour;
  };
  const Case cases[] = {{32767, 0, red},   {31129, 5, red}, {31128, 6, green}, {16384, 50, green},
                        {1000, 97, green}, {999, 97, grey}, {0, 100, grey}};
  for (const Case& c : cases) {
    view.Draw_level(c.level);
    if (c.top > 0) {
      EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 9, c.top - 1), black) << c.level;
    }
    if (c.top < 100) {
      EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 0, c.top), c.colour) << c.level;
      EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 17, 99), c.colour) << c.level;
    }
  }
  EXPECT_EQ(refreshes[Control_id::LEVEL_METER_ID], 7);
}

class Spectrum_test : public Display_test {
 protected:
  using Magnitudes = std::array<double, pitch_analysis::spectrum_points>;

  // The height of column x: its coloured rows up from the bottom.
  static int Height_of(int x) {
    const auto& target = surfaces.at(Control_id::SPECTRUM_ID).target;
    int h = 0;
    while (h < target.height && Pixel(Control_id::SPECTRUM_ID, x, target.height - 1 - h) != black) ++h;
    return h;
  }
  static COLORREF Colour_of(int x) { return Pixel(Control_id::SPECTRUM_ID, x, 99); }
};

TEST_F(Spectrum_test, Clearing_the_voice_read_outs_leaves_no_pitch_level_nor_spectrum) {
  Make(Control_id::SPECTRUM_ID, 280, 100, Drawing().Brush_black);
  Make(Control_id::LEVEL_METER_ID, 18, 100, Drawing().Brush_black);
  view.Show_pitch(440.0, 9, 3);
  view.Draw_level(16384);
  Magnitudes loud{};
  loud.fill(1.0);
  view.Draw_spectrum_of(loud, 10);
  view.Clear_voice_read_outs();
  for (const Control_id id : {Control_id::PITCH_ID, Control_id::NOTE_NAME_ID, Control_id::OCTAVE_ID})
    EXPECT_EQ(texts[id], "");
  EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 9, 99), black);
  for (int x : {0, 50, 279}) EXPECT_EQ(Height_of(x), 0) << x;
}

TEST_F(Spectrum_test, Points_land_every_5_columns_and_the_columns_between_are_interpolated) {
  Make(Control_id::SPECTRUM_ID, 280, 100, Drawing().Brush_black);
  Magnitudes m{};
  m[0] = 0.5;   // column 0: 50
  m[1] = 0.0;   // column 5: 0, columns 1..4: 40, 30, 20, 10
  m[2] = 0.03;  // column 10: 3, columns 6..9: 0.6 a step, rounded: 1, 1, 2, 2
  m[56] = 1.0;  // column 280, outside the 280 columns of the view; 279: 4/5 of 100
  m[55] = 0.2;
  view.Draw_spectrum_of(m, -1);
  const std::vector<std::pair<int, int>> heights = {{0, 50}, {1, 40}, {2, 30},   {3, 20},   {4, 10},
                                                    {5, 0},  {6, 1},  {7, 1},    {8, 2},    {9, 2},
                                                    {10, 3}, {11, 2}, {275, 20}, {276, 36}, {279, 84}};
  for (const auto& [x, h] : heights) EXPECT_EQ(Height_of(x), h) << x;
  EXPECT_EQ(refreshes[Control_id::SPECTRUM_ID], 1);
}

TEST_F(Spectrum_test, The_marked_band_is_red_the_rest_green_and_no_pitch_all_grey) {
  Make(Control_id::SPECTRUM_ID, 280, 100, Drawing().Brush_black);
  Magnitudes m;
  m.fill(0.5);
  struct Case {
    std::int32_t highlight;
    std::vector<int> red_columns, green_columns, grey_columns;
  };
  const Case cases[] = {
      {-1, {}, {}, {0, 140, 279}},     {0, {}, {}, {0, 140, 279}},
      {1, {0, 1, 2, 3}, {4, 100}, {}}, {10, {43, 44, 45, 46, 47, 48}, {42, 49, 0}, {}},
      {57, {279}, {278, 0}, {}},
  };
  for (const Case& c : cases) {
    view.Draw_spectrum_of(m, c.highlight);
    for (int x : c.red_columns) EXPECT_EQ(Colour_of(x), red) << c.highlight << " " << x;
    for (int x : c.green_columns) EXPECT_EQ(Colour_of(x), green) << c.highlight << " " << x;
    for (int x : c.grey_columns) EXPECT_EQ(Colour_of(x), grey) << c.highlight << " " << x;
  }
}

TEST_F(Spectrum_test, Views_of_any_width_stay_within_their_columns_and_bad_magnitudes_draw_0) {
  Magnitudes m;
  m.fill(0.5);
  Make(Control_id::SPECTRUM_ID, 100, 100, Drawing().Brush_black);
  view.Draw_spectrum_of(m, 57);
  EXPECT_EQ(Height_of(99), 50);
  Make(Control_id::SPECTRUM_ID, 300, 100, Drawing().Brush_black);
  view.Draw_spectrum_of(m, 3);
  EXPECT_EQ(Height_of(280), 50);
  EXPECT_EQ(Height_of(281), 0);
  EXPECT_EQ(Height_of(299), 0);
  Make(Control_id::SPECTRUM_ID, 0, 0, Drawing().Brush_black);
  view.Draw_spectrum_of(m, 3);

  Make(Control_id::SPECTRUM_ID, 280, 100, Drawing().Brush_black);
  Magnitudes bad{};
  bad[3] = std::nan("");
  bad[4] = -0.5;
  bad[5] = 7.0;
  view.Draw_spectrum_of(bad, 0);
  for (int x : {0, 15, 20}) EXPECT_EQ(Height_of(x), 0) << x;
  EXPECT_EQ(Height_of(25), 100);
  Magnitudes zero{};
  view.Draw_spectrum_of(zero, 0);
  for (int x = 0; x < 280; ++x) ASSERT_EQ(Height_of(x), 0) << x;
}

TEST_F(Display_test, Pitch_read_outs_show_the_frequency_with_one_decimal_the_note_and_octave) {
  struct Case {
    double frequency;
    std::int32_t note, octave;
    const char *pitch, *name, *octave_text;
  };
  const Case cases[] = {{440.0, 9, 3, " 440.0", "   A", "3"},
                        {82.41, 4, 1, " 82.4", "   E", "1"},
                        {1046.5, 0, 5, " 1046.5", "   C", "5"},
                        {69.3, 1, 1, " 69.3", "  C#", "1"},
                        {123.47, 11, 2, " 123.5", "   B", "2"}};
  for (const Case& c : cases) {
    view.Show_pitch(c.frequency, c.note, c.octave);
    EXPECT_EQ(texts[Control_id::PITCH_ID], c.pitch);
    EXPECT_EQ(texts[Control_id::NOTE_NAME_ID], c.name);
    EXPECT_EQ(texts[Control_id::OCTAVE_ID], c.octave_text);
  }
  EXPECT_THROW(view.Show_pitch(440.0, 12, 3), common_types::CONSTRAINT_ERROR);
}

// 445 Hz is 20 cents above A 440, 455 Hz 42 below A#; the melody's A (6900)
// plays from 9000 to 9400 ms, as drawn: transposed, shifted by octaves. A very
// low note shifted down four octaves has no name: the box stays empty.
TEST_F(Display_test, Read_outs_add_the_cents_off_the_nearest_note_and_off_the_melody_note_playing) {
  using note_names::Numbering;
  voice_history::Add_played_note(9000, 9400, 6900);
  voice_history::Add_played_note(9500, 9900, 1000);
  struct Case {
    const char* what;
    std::int32_t sung_at;
    double frequency;
    std::int32_t note, octave, transposition, octave_shift;
    Numbering numbering;
    const char *octave_text, *cents, *melody;
  };
  const Case cases[] = {
      {"in tune", 9000, 440.0, 9, 3, 0, 0, Numbering::program, "3", "0", "A3 0"},
      {"sharp, scientific octaves", 9100, 445.0, 9, 3, 0, 0, Numbering::scientific, "4", "+20", "A4 +20"},
      {"flat of the next note", 9150, 455.0, 10, 3, 0, 0, Numbering::program, "3", "-42", "A3 +58"},
      {"transposed melody", 9200, 440.0, 9, 3, 2, 0, Numbering::program, "3", "0", "B3 -200"},
      {"melody an octave down", 9300, 220.0, 9, 2, 0, -1, Numbering::program, "2", "0", "A2 0"},
      {"the note has ended", 9400, 440.0, 9, 3, 0, 0, Numbering::program, "3", "0", ""},
      {"shifted below the note numbers", 9600, 440.0, 9, 3, -11, -4, Numbering::program, "3", "0", ""},
  };
  for (const Case& c : cases) {
    voice_history::Store_pitch(c.sung_at, 6900, 900);
    view.Set_transposition(c.transposition);
    view.Set_octave_shift(c.octave_shift);
    view.Set_numbering(c.numbering);
    view.Show_pitch(c.frequency, c.note, c.octave);
    EXPECT_EQ(texts[Control_id::OCTAVE_ID], c.octave_text) << c.what;
    EXPECT_EQ(texts[Control_id::CENTS_ID], c.cents) << c.what;
    EXPECT_EQ(texts[Control_id::MELODY_CENTS_ID], c.melody) << c.what;
  }
}

TEST_F(Display_test, The_file_name_read_out_shows_the_song_name) {
  view.Show_file_name();
  EXPECT_EQ(texts.at(Control_id::FILE_NAME_ID), "");
  Load_song();
  view.Show_file_name();
  EXPECT_EQ(texts.at(Control_id::FILE_NAME_ID), "song.mid");
}

TEST_F(Display_test, Drawing_before_the_displays_exist_is_an_internal_error) {
  EXPECT_THROW(view.Draw_score(0), common_types::CONSTRAINT_ERROR);
  view = af::Note_view(current);  // nothing connected
  EXPECT_THROW(view.Draw_level(0), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(view.Show_pitch(440.0, 9, 3), common_types::CONSTRAINT_ERROR);
}

// The lyrics panel of the layout: 125 x 102 in "Times" 24, 4 rows.
class Lyrics_test : public Display_test {
 protected:
  void SetUp() override {
    Display_test::SetUp();
    Load_song();
  }

  // Whether row i (from 1) of the panel shows text.
  static bool Row_shows_text(int i, int line_height = 24) {
    for (int y = (i - 1) * line_height; y < i * line_height; ++y)
      for (int x = 0; x < 125; ++x)
        if (Pixel(Control_id::LYRICS_ID, x, y) != cream) return true;
    return false;
  }
  static std::vector<bool> Rows_shown() {
    return {Row_shows_text(1), Row_shows_text(2), Row_shows_text(3), Row_shows_text(4)};
  }
};

TEST_F(Lyrics_test, The_panel_shows_the_next_lines_and_scrolls_when_the_song_reaches_row_2) {
  Make(Control_id::LYRICS_ID, 125, 102, Drawing().Brush_cream);
  view.Reset_lyrics();
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, true, true, false}));
  Play_from(0);
  Tick_at(2499);
  view.Advance_lyrics();
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, true, true, false}));
  Tick_at(2500);
  view.Advance_lyrics();
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, true, false, false}));
  Tick_at(4000);
  view.Advance_lyrics();
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, false, false, false}));
  view.Advance_lyrics();  // row 2 waits for time 2147483647
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(refreshes[Control_id::LYRICS_ID], 5);

  player::Rewind();
  view.Refill_lyrics();
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, true, true, false}));
}

TEST_F(Lyrics_test, Row_1_is_bold_the_others_normal_and_the_rows_are_made_once) {
  const auto font_left = [] {
    return platform::GetCurrentObject(surfaces.at(Control_id::LYRICS_ID).dc, platform::OBJ_FONT);
  };
  Make(Control_id::LYRICS_ID, 125, 30, Drawing().Brush_cream);  // one row
  view.Reset_lyrics();
  EXPECT_EQ(font_left(), Drawing().Font_bold);
  view = af::Note_view(current, {&Target_of, &Refresh, &Set_text});
  Make(Control_id::LYRICS_ID, 125, 102, Drawing().Brush_cream);
  view.Reset_lyrics();
  EXPECT_EQ(font_left(), Drawing().Font_normal);
  for (int y = 0; y < 102; ++y)
    EXPECT_EQ(Pixel(Control_id::LYRICS_ID, 0, y), cream) << y;  // text starts at x = 3
  Make(Control_id::LYRICS_ID, 125, 200, Drawing().Brush_cream);
  player::Rewind();
  view.Reset_lyrics();
  EXPECT_TRUE(Row_shows_text(3));
  EXPECT_FALSE(Row_shows_text(4));
  EXPECT_FALSE(Row_shows_text(5));  // still 4 rows in a taller panel
}

TEST_F(Lyrics_test, A_panel_of_fewer_than_2_rows_never_scrolls) {
  for (const int height : {30, 10, 0}) {
    view = af::Note_view(current, {&Target_of, &Refresh, &Set_text});
    player::Rewind();
    Make(Control_id::LYRICS_ID, 125, height, Drawing().Brush_cream);
    view.Reset_lyrics();
    Play_from(0);
    Tick_at(3000);
    view.Advance_lyrics();
    if (height == 30) {
      EXPECT_TRUE(Row_shows_text(1));
    }
    player::Stop_player();
  }
}

}  // namespace
}  // namespace lirko
