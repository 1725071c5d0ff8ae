// The other displays: the level meter, the spectrum, the read-outs and the lyrics panel.
#include "display/note_view.hpp"

#include <gtest/gtest.h>

#include "tests/display/display_fixture.hpp"

namespace lirko {
namespace {

using namespace display_testing;
// The cases mark the colour edges of the 100-row meter. 31129 is the lowest red level and 31128
// green; 1000 is the lowest green and 999 grey. 16384 fills up from row 50, and 0 leaves the meter
// all black.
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
      // The cases go from high to low, so a black row just above the fill shows that each draw
      // clears what the higher level before it left.
      EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 9, c.top - 1), black) << c.level;
    }
    if (c.top < 100) {
      // Column 0 of the top coloured row and column 17 of row 99 check that the fill spans the
      // full 18-pixel width and reaches the bottom.
      EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 0, c.top), c.colour) << c.level;
      EXPECT_EQ(Pixel(Control_id::LEVEL_METER_ID, 17, 99), c.colour) << c.level;
    }
  }
  // One refresh for each of the seven draws.
  EXPECT_EQ(refreshes[Control_id::LEVEL_METER_ID], 7);
}

class Spectrum_test : public Display_test {
 protected:
  using Magnitudes = std::array<double, pitch_analysis::spectrum_points>;

  // The height of column x: its coloured rows up from the bottom.
  static int Height_of(int x) {
    // The count goes up from the bottom row and stops at the first black pixel, so the height is
    // the column's lowest run of coloured rows.
    const auto& target = surfaces.at(Control_id::SPECTRUM_ID).target;
    int h = 0;
    while (h < target.height && Pixel(Control_id::SPECTRUM_ID, x, target.height - 1 - h) != black) ++h;
    return h;
  }
  // Row 99 is the bottom row of the 100-high spectra in these tests, so any column with a height
  // of at least 1 shows its colour there.
  static COLORREF Colour_of(int x) { return Pixel(Control_id::SPECTRUM_ID, x, 99); }
};

TEST_F(Spectrum_test, Clearing_the_voice_read_outs_leaves_no_pitch_level_nor_spectrum) {
  Make(Control_id::SPECTRUM_ID, 280, 100, Drawing().Brush_black);
  Make(Control_id::LEVEL_METER_ID, 18, 100, Drawing().Brush_black);
  // Every read-out is filled first, so the clear has something to erase.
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

// Point i lands on column 5*i at a height of magnitude*100, and the columns between are
// interpolated and rounded. Column 11 lies between 3 at column 10 and 0 at column 15: 3 - 0.6 =
// 2.4, which rounds to 2. Column 276 is 20 + 80/5 = 36.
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
  // Highlights -1 and 0 draw every column grey. Highlight 10 draws a six-column red band, 43 to
  // 48, with green on both sides. The band is cut at the view's edges: 0 to 3 for highlight 1, and
  // only column 279 for highlight 57.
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

// A 100-wide view draws only its own columns, even with a highlight beyond them. A 300-wide view
// draws up to column 280, which is point 56, and leaves 281 to 299 empty. A 0 x 0 view must draw
// without failing.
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
  // NaN at point 3 and -0.5 at point 4 draw 0, so columns 15 to 20 stay empty. 7.0 at point 5 is
  // held to the full height of 100 at column 25.
  Magnitudes bad{};
  bad[3] = std::nan("");
  bad[4] = -0.5;
  bad[5] = 7.0;
  view.Draw_spectrum_of(bad, 0);
  for (int x : {0, 15, 20}) EXPECT_EQ(Height_of(x), 0) << x;
  EXPECT_EQ(Height_of(25), 100);
  Magnitudes zero{};
  view.Draw_spectrum_of(zero, 0);
  // ASSERT stops at the first wrong column, instead of reporting up to 280 failures.
  for (int x = 0; x < 280; ++x) ASSERT_EQ(Height_of(x), 0) << x;
}

// The frequency gets one decimal after a leading space, for example 123.47 gives " 123.5". The
// note name is right-aligned in four characters, with sharps shown as #. Note 12 is out of range
// and throws.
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
  // At 9400 the A has already ended, so a note's end time is not included and the melody box is
  // empty. At 9600 note 1000 plays, and with transposition -11 and four octaves down it has no
  // name. 455 Hz is 42 cents flat of note 10 and 58 sharp of the melody A; 42 + 58 is the 100
  // cents between the two notes.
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
    // Each case stores its sung pitch at its own time, so the melody note playing at that time is
    // the one compared.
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
  // Before any song is loaded the box is set to empty. After loading it shows only the file name,
  // not the temp-dir path.
  EXPECT_EQ(texts.at(Control_id::FILE_NAME_ID), "");
  Load_song();
  view.Show_file_name();
  EXPECT_EQ(texts.at(Control_id::FILE_NAME_ID), "song.mid");
}

TEST_F(Display_test, Drawing_before_the_displays_exist_is_an_internal_error) {
  // The fixture connects the displays but makes none, so drawing the score finds no target and
  // throws. A view built without the callbacks also throws for the level and the pitch read-outs.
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
    // The song is loaded before any panel is made, so every panel test starts with the same three
    // lyrics.
    Load_song();
  }

  // Whether row i (from 1) of the panel shows text.
  static bool Row_shows_text(int i, int line_height = 24) {
    // The scan covers the full 125-pixel width of the row, and any pixel that is not the cream
    // background counts as text.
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
  // Reset shows one row for each of the three lyrics. At 2499 nothing scrolls. At 2500, the second
  // lyric's time, one row goes away, and at 4000 only the last lyric is left.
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
  // The five refreshes are the reset and the four advances, including the two that did not scroll.
  EXPECT_EQ(refreshes[Control_id::LYRICS_ID], 5);

  player::Rewind();
  // Rewinding and refilling brings all three lyrics back into view.
  view.Refill_lyrics();
  EXPECT_EQ(Rows_shown(), (std::vector<bool>{true, true, true, false}));
}

TEST_F(Lyrics_test, Row_1_is_bold_the_others_normal_and_the_rows_are_made_once) {
  const auto font_left = [] {
    return platform::GetCurrentObject(surfaces.at(Control_id::LYRICS_ID).dc, platform::OBJ_FONT);
  };
  Make(Control_id::LYRICS_ID, 125, 30, Drawing().Brush_cream);  // one row
  view.Reset_lyrics();
  // With a single 30-pixel row, the font left selected is bold, the font of row 1. With four rows
  // the font left is the normal one, so row 1 was not the last drawn.
  EXPECT_EQ(font_left(), Drawing().Font_bold);
  // A fresh view lays out the panel's rows again for the new height.
  view = af::Note_view(current, {&Target_of, &Refresh, &Set_text});
  Make(Control_id::LYRICS_ID, 125, 102, Drawing().Brush_cream);
  view.Reset_lyrics();
  EXPECT_EQ(font_left(), Drawing().Font_normal);
  for (int y = 0; y < 102; ++y)
    EXPECT_EQ(Pixel(Control_id::LYRICS_ID, 0, y), cream) << y;  // text starts at x = 3
  Make(Control_id::LYRICS_ID, 125, 200, Drawing().Brush_cream);
  player::Rewind();
  view.Reset_lyrics();
  // Only three rows show text because the song has three lyrics.
  EXPECT_TRUE(Row_shows_text(3));
  EXPECT_FALSE(Row_shows_text(4));
  EXPECT_FALSE(Row_shows_text(5));  // still 4 rows in a taller panel
}

TEST_F(Lyrics_test, A_panel_of_fewer_than_2_rows_never_scrolls) {
  // Heights 30, 10 and 0 give one row or none. Each pass builds a new view and rewinds, and
  // stopping the player at the end lets the next pass play from 0 again.
  for (const int height : {30, 10, 0}) {
    view = af::Note_view(current, {&Target_of, &Refresh, &Set_text});
    player::Rewind();
    Make(Control_id::LYRICS_ID, 125, height, Drawing().Brush_cream);
    view.Reset_lyrics();
    Play_from(0);
    Tick_at(3000);
    view.Advance_lyrics();
    // After ticking past the second lyric, the single row still shows text. The smaller panels
    // only need to advance without failing.
    if (height == 30) {
      EXPECT_TRUE(Row_shows_text(1));
    }
    player::Stop_player();
  }
}

}  // namespace
}  // namespace lirko
