/*
 * Tests the skinned controls on the headless host: buttons, bistables, framed texts, displays,
 * faders and numeric edits. Each is created by the control module, placed in a 200 x 150 main
 * window and driven by simulated mouse, key and wheel input. The main window's procedure stores in
 * notes every message a control sends it, and pixels are read back through the main window. Its
 * background comes from a 1 x 1 grey picture stretched into a back buffer, so a transparent
 * control pixel reads as grey. The queue is pumped after each input, so notifications and repaints
 * are done before the checks.
 */
#include "skin/controls.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/base/message_box.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/text.hpp"
#include "skin/bitmaps.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::controls {
namespace {

using namespace platform;
using control_ids::Bitmap_id;
using control_ids::Control_id;
using Bgra = std::array<std::uint8_t, 4>;

// Bytes are blue, green, red, alpha; clear is the only fully transparent colour.
constexpr Bgra red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255}, yellow{0, 255, 255, 255}, cyan{255, 255, 0, 255}, magenta{255, 0, 255, 255},
    clear{0, 0, 0, 0};
constexpr COLORREF grey = RGB(128, 128, 128);  // the main background image

// Turns the byte order round for RGB, which takes red first.
COLORREF Colour(const Bgra& p) { return RGB(p[2], p[1], p[0]); }

// A w x h picture of one colour in the store, with `hole` (top-left counted) transparent.
void Add_solid(Bitmap_id id, int w, int h, const Bgra& colour, int hole_x = -1, int hole_y = -1) {
  control_ids::Bitmap_header header;
  header.width = w;
  header.height = h;
  std::vector<std::uint8_t> pixels;
  // row counts from the top but runs from h - 1 down, so the bottom row is written first as the
  // store keeps it; the default hole of -1 matches no pixel.
  for (int row = h - 1; row >= 0; --row) {
    for (int col = 0; col < w; ++col) {
      const Bgra& p = col == hole_x && row == hole_y ? clear : colour;
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  }
  bitmaps::Add_bitmap(id, header, pixels);
}

// A message the main window got from a control: (message, identifier, lParam).
using Note = std::tuple<UINT, Control_id, LPARAM>;
std::vector<Note> notes;

LRESULT Main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Control notifications are the message range from WM_FADER_MOVED to WM_NUMBER_EDIT_CHANGED. A
  // button message counts only when its wParam is a control identifier above MK_LBUTTON and below
  // the count, since a plain left press or release from the mouse carries the key flags 0 or
  // MK_LBUTTON there.
  const bool from_control = (message >= WM_FADER_MOVED && message <= WM_NUMBER_EDIT_CHANGED) ||
                            ((message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) &&
                             wparam < static_cast<WPARAM>(control_ids::Control_id_count) &&
                             wparam > MK_LBUTTON);
  // wParam is read as the control identifier and lParam kept as sent, such as the press position a
  // display passes on.
  if (from_control) notes.emplace_back(message, static_cast<Control_id>(wparam), lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

class Controls_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    headless::Install();
    bitmaps::Free_bitmaps();
    Take_recorded_boxes();
    WNDCLASSA main_class{};
    main_class.style = CS_OWNDC;
    main_class.lpfnWndProc = Main_proc;
    main_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    main_class.lpszClassName = "LirkoObjectsTestMain";
    ASSERT_NE(RegisterClassA(&main_class), 0);
    main_ = CreateWindowExA(0, "LirkoObjectsTestMain", "main", WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                            nullptr, nullptr);
    // The error report is pointed at this main window here and set back to null in TearDown.
    error_report::Set_main_window(main_);
    // One grey pixel stretched over 200 x 150 fills the back buffer with RGB(128, 128, 128), the
    // grey that transparent control pixels show.
    Add_solid(Bitmap_id::MAIN_BACKGROUND_ID, 1, 1, {128, 128, 128, 255});
    back_ = CreateCompatibleDC(nullptr);
    bitmaps::Set_back_buffer(back_);
    bitmaps::Stretch_background(200, 150);
    // Registers the controls' window class; calling it again in the same test raises FATAL_ERROR,
    // as the last test shows.
    Register_class();
    headless::Pump();
    // Messages sent while the main window was being created are dropped, so each test sees only
    // its own.
    notes.clear();
  }
  void TearDown() override {
    // The capture is released first, so no control holds it while it is destroyed.
    ReleaseCapture();
    // Controls go before the main window that holds them, and the pump lets their destruction
    // messages be handled while the class is still registered.
    Destroy_all();
    DestroyWindow(main_);
    headless::Pump();
    UnregisterClassA("LirkoObjectsTestMain", nullptr);
    error_report::Set_main_window(nullptr);
    // The back buffer is cleared before its DC is deleted.
    bitmaps::Set_back_buffer(nullptr);
    DeleteDC(back_);
    bitmaps::Free_bitmaps();
    Take_recorded_boxes();
    log::Reset_for_tests();
    Temp_dir_test::TearDown();
  }

  // Places the control at (x, y) of the main window and paints everything.
  Control_record& Place(Control_id id, int x, int y) {
    Control_record& record = *Find_control(id);
    record.x = x;
    record.y = y;
    // Move_all lays out every control from its record, including any size a test changed by hand.
    Move_all();
    headless::Pump();
    // Notes from the first layout and paint are dropped.
    notes.clear();
    return record;
  }
  // Mouse input at (cx, cy) of a control's window.
  void Move(const Control_record& r, int cx, int cy) { Input(headless::Mouse_move, r, cx, cy); }
  void Down(const Control_record& r, int cx, int cy) { Input(headless::Mouse_down, r, cx, cy); }
  void Up(const Control_record& r, int cx, int cy) { Input(headless::Mouse_up, r, cx, cy); }
  void Input(void (*what)(HWND, int, int), const Control_record& r, int cx, int cy) {
    // The headless input takes main-window coordinates, so control coordinates are shifted by the
    // control's position; a point outside the control or the window is still sent.
    what(main_, r.x + cx, r.y + cy);
    headless::Pump();
  }
  COLORREF At(const Control_record& r, int cx, int cy) const {
    return headless::Pixel(main_, r.x + cx, r.y + cy);
  }

  HWND main_ = nullptr;
  HDC back_ = nullptr;
};

// ---- Buttons ---------------------------------------------------------------

class Button_test : public Controls_test {
 protected:
  void SetUp() override {
    Controls_test::SetUp();
    // The red face's one transparent pixel is at column 9 of the top row.
    Add_solid(Bitmap_id::LARGE_BUTTON_OFF_ID, 10, 8, red, 9, 0);  // one transparent pixel, top right
    Add_solid(Bitmap_id::LARGE_BUTTON_ON_ID, 10, 8, green);
    Add_solid(Bitmap_id::LARGE_BUTTON_PRESSED_ID, 10, 8, blue);
    Add_solid(Bitmap_id::LARGE_BUTTON_DISABLED_ID, 10, 8, white);
    Add_solid(Bitmap_id::PLAY_ICON_ID, 2, 2, black);
    // The icon offset (1, 0) is added to the centred place: (10 - 2) / 2 + 1 = 5 across and (8 -
    // 2) / 2 + 0 = 3 down, as the next test expects.
    Create_button(Control_id::PLAY_ID, Bitmap_id::LARGE_BUTTON_OFF_ID, Bitmap_id::LARGE_BUTTON_ON_ID,
                  Bitmap_id::LARGE_BUTTON_PRESSED_ID, Bitmap_id::LARGE_BUTTON_DISABLED_ID,
                  Bitmap_id::PLAY_ICON_ID, 1, 0);
  }
  // Reads the part from the current record, so it shows the state after every input already
  // pumped.
  Button_state State() { return Part_of<Button_part>(*Find_control(Control_id::PLAY_ID)).state; }
};

TEST_F(Button_test, Takes_its_size_from_its_face_and_centres_its_icon_at_the_offset) {
  Control_record& r = Place(Control_id::PLAY_ID, 20, 30);
  EXPECT_EQ(r.kind, Control_kind::BUTTON);
  EXPECT_EQ(std::tie(r.width, r.height), std::make_tuple(10, 8));
  const Button_part& b = Part_of<Button_part>(r);
  EXPECT_EQ(std::tie(b.label_left, b.label_top), std::make_tuple(5, 3));
  EXPECT_EQ(At(r, 0, 0), Colour(red));
  EXPECT_EQ(At(r, 9, 0), grey) << "a transparent face pixel shows the window background";
  // The 2 x 2 icon covers (5, 3) to (6, 4); (4, 3) is just left of it, on the face.
  EXPECT_EQ(At(r, 5, 3), Colour(black));
  EXPECT_EQ(At(r, 6, 4), Colour(black));
  EXPECT_EQ(At(r, 4, 3), Colour(red));
}

TEST_F(Button_test, Hover_press_release_and_leave_walk_its_states_and_click_once) {
  const Control_record& r = Place(Control_id::PLAY_ID, 20, 30);
  const struct {
    const char* step;
    void (*input)(HWND, int, int);
    int x, y;
    Button_state state;
    Bgra face;
    bool captured;
  } steps[] = {
      {"hover", headless::Mouse_move, 3, 3, Button_state::BUTTON_ON, green, true},
      {"press", headless::Mouse_down, 3, 3, Button_state::BUTTON_PRESSED, blue, true},
      {"release", headless::Mouse_up, 3, 3, Button_state::BUTTON_OFF, red, true},
      {"move again", headless::Mouse_move, 4, 3, Button_state::BUTTON_ON, green, true},
      {"the right edge still counts as inside", headless::Mouse_move, 10, 8, Button_state::BUTTON_ON, green,
       true},
      {"leave", headless::Mouse_move, 11, 3, Button_state::BUTTON_OFF, red, false},
  };
  // Hovering takes the capture so leaving can be seen; (10, 8) is one past the 10 x 8 face and
  // still counts as inside, while x = 11 turns the button off and frees the capture.
  for (const auto& s : steps) {
    Input(s.input, r, s.x, s.y);
    EXPECT_EQ(State(), s.state) << s.step;
    EXPECT_EQ(At(r, 0, 0), Colour(s.face)) << s.step;
    EXPECT_EQ(GetCapture() == r.window, s.captured) << s.step;
  }
  // Only the release after a press inside clicks; hovering and moving send nothing.
  EXPECT_THAT(notes, ::testing::ElementsAre(Note{WM_BUTTON_CLICKED, Control_id::PLAY_ID, 0}));
}

TEST_F(Button_test, A_press_dragged_out_of_the_button_cancels_the_click) {
  const Control_record& r = Place(Control_id::PLAY_ID, 20, 30);
  Move(r, 3, 3);
  Down(r, 3, 3);
  // The capture still delivers this move though the point is outside the main window.
  Move(r, -30, 200);  // out of the main window too
  Up(r, -30, 200);
  EXPECT_EQ(State(), Button_state::BUTTON_OFF);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(notes.empty());
}

TEST_F(Button_test, A_click_then_a_jump_out_of_the_button_leaves_the_next_click_elsewhere_alone) {
  // A fast mouse (or a warped pointer) is seen outside at its first move.
  const Control_record& r = Place(Control_id::PLAY_ID, 20, 30);
  Move(r, 3, 3);
  Down(r, 3, 3);
  Up(r, 3, 3);
  // The first move after the click is already far outside, and it alone must turn the button off.
  Move(r, 60, 3);
  EXPECT_EQ(State(), Button_state::BUTTON_OFF);
  EXPECT_EQ(GetCapture(), nullptr);
  // The button gave up the capture, so this press and release go elsewhere and give no second
  // click.
  Down(r, 60, 3);
  Up(r, 60, 3);
  EXPECT_THAT(notes, ::testing::ElementsAre(Note{WM_BUTTON_CLICKED, Control_id::PLAY_ID, 0}));
}

TEST_F(Button_test, A_disabled_button_ignores_the_mouse_until_validated) {
  const Control_record& r = Place(Control_id::PLAY_ID, 20, 30);
  // Disabling repaints the white disabled face at once.
  Disable(Control_id::PLAY_ID);
  EXPECT_FALSE(Is_enabled(Control_id::PLAY_ID));
  EXPECT_EQ(At(r, 0, 0), Colour(white));
  Move(r, 3, 3);
  Down(r, 3, 3);
  Up(r, 3, 3);
  EXPECT_EQ(State(), Button_state::BUTTON_DISABLED);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(notes.empty());
  // Enabling returns to the off state and its red face.
  Enable(Control_id::PLAY_ID);
  EXPECT_TRUE(Is_enabled(Control_id::PLAY_ID));
  EXPECT_EQ(At(r, 0, 0), Colour(red));
}

TEST_F(Button_test, Losing_the_capture_turns_it_off_and_leaves_the_new_holder_alone) {
  const Control_record& r = Place(Control_id::PLAY_ID, 20, 30);
  Move(r, 3, 3);
  ASSERT_EQ(State(), Button_state::BUTTON_ON);
  // Another window taking the capture turns the button off and repaints it, and the button does
  // not take the capture back.
  SetCapture(main_);
  EXPECT_EQ(State(), Button_state::BUTTON_OFF);
  EXPECT_EQ(At(r, 0, 0), Colour(red));
  EXPECT_EQ(GetCapture(), main_);
}

TEST_F(Button_test, A_caption_button_centres_its_text_in_the_label_rectangle) {
  // The off face here is the white disabled picture, so any non-white pixel on the middle row
  // comes from the caption.
  Create_text_button(Control_id::LOAD_ID, Bitmap_id::LARGE_BUTTON_DISABLED_ID, Bitmap_id::LARGE_BUTTON_ON_ID,
                     Bitmap_id::LARGE_BUTTON_PRESSED_ID, Bitmap_id::LARGE_BUTTON_DISABLED_ID, "I",
                     control_ids::Resources().Font_bold, RGB(0, 0, 0), 0, 0);
  Control_record& r = Place(Control_id::LOAD_ID, 100, 30);
  const Button_part& b = Part_of<Button_part>(r);
  // With an offset of (0, 0), a caption gets the whole 10 x 8 face as its label rectangle.
  EXPECT_EQ(std::tie(b.label_left, b.label_top, b.label_right, b.label_bottom), std::make_tuple(0, 0, 10, 8));
  int dark = 0;
  for (int x = 0; x < 10; ++x) dark += At(r, x, 4) != Colour(white) ? 1 : 0;
  EXPECT_GT(dark, 0) << "the caption crosses the middle row";
  // The end columns stay white, so the one-letter caption is centred clear of the edges.
  EXPECT_EQ(At(r, 0, 4), Colour(white));
  EXPECT_EQ(At(r, 9, 4), Colour(white));
}

// ---- Bistables -------------------------------------------------------------

TEST_F(Controls_test, A_bistable_toggles_on_every_press_and_says_so) {
  Add_solid(Bitmap_id::LOOP_OFF_ID, 6, 5, red);
  Add_solid(Bitmap_id::LOOP_ON_ID, 6, 5, green);
  Create_bistable(Control_id::LOOP_ID, Bitmap_id::LOOP_OFF_ID, Bitmap_id::LOOP_ON_ID);
  const Control_record& r = Place(Control_id::LOOP_ID, 10, 10);
  EXPECT_EQ(std::tie(r.width, r.height), std::make_tuple(6, 5));
  EXPECT_FALSE(Get_state(Control_id::LOOP_ID));
  EXPECT_EQ(At(r, 0, 0), Colour(red));
  for (const bool expected : {true, false}) {
    // Each press and release toggles once: on, then off again.
    Down(r, 2, 2);
    Up(r, 2, 2);
    EXPECT_EQ(Get_state(Control_id::LOOP_ID), expected);
    EXPECT_EQ(At(r, 5, 4), Colour(expected ? green : red));
  }
  // One WM_BISTABLE_TOGGLED per toggle, with lParam 0 whatever the new state.
  EXPECT_THAT(notes, ::testing::ElementsAre(Note{WM_BISTABLE_TOGGLED, Control_id::LOOP_ID, 0},
                                            Note{WM_BISTABLE_TOGGLED, Control_id::LOOP_ID, 0}));
}

// ---- Texts and displays ----------------------------------------------------

// A thin frame: 1-pixel corners and sides of their own colours.
Frame Thin_frame() {
  // Each side has its own colour, so reading a pixel shows which piece drew it.
  Add_solid(Bitmap_id::THIN_FRAME_TOP_LEFT_ID, 1, 1, red);
  Add_solid(Bitmap_id::THIN_FRAME_TOP_ID, 1, 1, green);
  Add_solid(Bitmap_id::THIN_FRAME_TOP_RIGHT_ID, 1, 1, red);
  Add_solid(Bitmap_id::THIN_FRAME_RIGHT_ID, 1, 1, blue);
  // The bottom-right corner's only pixel is transparent, so the window background shows there.
  Add_solid(Bitmap_id::THIN_FRAME_BOTTOM_RIGHT_ID, 1, 1, red, 0, 0);
  Add_solid(Bitmap_id::THIN_FRAME_BOTTOM_ID, 1, 1, yellow);
  Add_solid(Bitmap_id::THIN_FRAME_BOTTOM_LEFT_ID, 1, 1, red);
  Add_solid(Bitmap_id::THIN_FRAME_LEFT_ID, 1, 1, cyan);
  // Pieces go clockwise from the top-left corner, the order Frame takes them.
  return {Bitmap_id::THIN_FRAME_TOP_LEFT_ID,     Bitmap_id::THIN_FRAME_TOP_ID,
          Bitmap_id::THIN_FRAME_TOP_RIGHT_ID,    Bitmap_id::THIN_FRAME_RIGHT_ID,
          Bitmap_id::THIN_FRAME_BOTTOM_RIGHT_ID, Bitmap_id::THIN_FRAME_BOTTOM_ID,
          Bitmap_id::THIN_FRAME_BOTTOM_LEFT_ID,  Bitmap_id::THIN_FRAME_LEFT_ID};
}

TEST_F(Controls_test, A_framed_text_is_cut_to_its_capacity_and_drawn_inside_its_frame) {
  const HBRUSH paper = CreateSolidBrush(RGB(0, 0, 255));
  // An inner area of 40 x 20 holding at most 5 characters, white on blue paper, aligned left.
  Create_text(Control_id::FILE_NAME_ID, true, Thin_frame(), 40, 20, 5, control_ids::Resources().Font_bold,
              RGB(255, 255, 255), paper, Alignment::LEFT);
  Control_record& r = Place(Control_id::FILE_NAME_ID, 10, 10);
  // The 1-pixel frame adds 1 on every side: 40 + 2 = 42 by 20 + 2 = 22.
  EXPECT_EQ(std::tie(r.width, r.height, r.frame_width, r.frame_height), std::make_tuple(42, 22, 1, 1));
  Set_text(Control_id::FILE_NAME_ID, "abcdefgh");
  const Text_part& t = Part_of<Text_part>(r);
  // Characters past the capacity of 5 are dropped, so "abcdefgh" keeps "abcde".
  EXPECT_EQ(t.text, "abcde");
  EXPECT_EQ(t.length, 5);
  const struct {
    int x, y;
    COLORREF colour;
  } pixels[] = {{0, 0, Colour(red)},      {20, 0, Colour(green)}, {41, 10, Colour(blue)},  {41, 21, grey},
                {20, 21, Colour(yellow)}, {0, 10, Colour(cyan)},  {40, 20, RGB(0, 0, 255)}};
  // (41, 21) is the transparent corner and shows grey; (40, 20) is the last inner pixel and shows
  // the blue paper.
  for (const auto& p : pixels) EXPECT_EQ(At(r, p.x, p.y), p.colour) << p.x << "," << p.y;
  Down(r, 5, 5);
  Up(r, 5, 5);
  EXPECT_TRUE(notes.empty()) << "texts ignore the mouse";
  DeleteObject(paper);
}

TEST_F(Controls_test, Fit_text_measures_the_whole_buffer_blanks_included) {
  // No frame and a capacity of 6; the 1 x 1 size is replaced by Fit_text.
  Create_text(Control_id::LYRICS_ID, false, Frame{}, 1, 1, 6, control_ids::Resources().Font_normal, 0, nullptr,
              Alignment::CENTRE);
  Set_text(Control_id::LYRICS_ID, "ab");
  Fit_text(Control_id::LYRICS_ID);
  Control_record& r = *Find_control(Control_id::LYRICS_ID);
  // "ab" in a 6-character buffer is measured as "ab" and four blanks.
  EXPECT_EQ(r.inner_width, Text_width("ab    ", r.window_dc));
  EXPECT_GT(r.inner_width, Text_width("ab", r.window_dc));
  TEXTMETRICA metrics{};
  GetTextMetricsA(r.window_dc, &metrics);
  // The height is the font's full tmHeight.
  EXPECT_EQ(r.inner_height, metrics.tmHeight);
  EXPECT_EQ(r.width, r.inner_width);
  EXPECT_EQ(Text_width("", r.window_dc), 0);
  // The empty string measures 0, while a tab is refused with CONSTRAINT_ERROR.
  EXPECT_THROW(Text_width("a\tb", r.window_dc), common_types::CONSTRAINT_ERROR);
}

class Display_test : public Controls_test {
 protected:
  void SetUp() override {
    Controls_test::SetUp();
    // The paper brush is deleted only after Controls_test::TearDown has destroyed the controls
    // that use it.
    paper_ = CreateSolidBrush(RGB(0, 128, 0));
  }
  void TearDown() override {
    Controls_test::TearDown();
    DeleteObject(paper_);
  }
  HBRUSH paper_ = nullptr;
};

TEST_F(Display_test, Refreshing_copies_the_back_buffer_inside_the_frame_without_asking_for_a_paint) {
  Create_display(Control_id::SPECTRUM_ID, true, Thin_frame(), 30, 20, paper_, false);
  Control_record& r = Place(Control_id::SPECTRUM_ID, 10, 10);
  EXPECT_EQ(At(r, 1, 1), RGB(0, 128, 0));
  const RECT spot{0, 0, 5, 5};
  const HBRUSH ink = CreateSolidBrush(RGB(200, 0, 0));
  // Drawing into the display's memory DC shows nothing until a refresh.
  FillRect(r.memory_dc, &spot, ink);
  // Refreshing copies the memory picture shifted by the frame: memory (0, 0) to (4, 4) lands at
  // (1, 1) to (5, 5), so (6, 6) keeps the paper.
  Refresh_display(r);
  EXPECT_EQ(At(r, 1, 1), RGB(200, 0, 0));
  EXPECT_EQ(At(r, 6, 6), RGB(0, 128, 0));
  RECT update{};
  // No update region is left, so the copy was drawn directly, not by invalidating.
  EXPECT_FALSE(GetUpdateRect(r.window, &update, FALSE));
  DeleteObject(ink);
}

TEST_F(Display_test, Presses_and_releases_go_to_the_main_window_with_the_position_received) {
  Create_display(Control_id::PITCH_ID, false, Frame{}, 30, 20, paper_, false);
  const Control_record& r = Place(Control_id::PITCH_ID, 10, 10);
  // Press and release reach the main window as WM_LBUTTONDOWN and WM_LBUTTONUP with the identifier
  // as wParam and the point in control coordinates as lParam.
  Down(r, 3, 4);
  Up(r, 7, 8);
  Move(r, 40, 40);  // only the note view reports leaving
  EXPECT_THAT(notes, ::testing::ElementsAre(Note{WM_LBUTTONDOWN, Control_id::PITCH_ID, MAKELPARAM(3, 4)},
                                            Note{WM_LBUTTONUP, Control_id::PITCH_ID, MAKELPARAM(7, 8)}));
}

TEST_F(Display_test, Leaving_the_note_view_reports_a_release_at_0_even_without_a_press) {
  // The last argument true marks the note view.
  Create_display(Control_id::SCORE_ID, false, Frame{}, 30, 20, paper_, true);
  const Control_record& r = Place(Control_id::SCORE_ID, 10, 10);
  Move(r, 5, 5);
  // (30, 20) is one past the 30 x 20 area and still counts as inside.
  Move(r, 30, 20);
  EXPECT_EQ(GetCapture(), r.window) << "the edges count as inside";
  EXPECT_TRUE(notes.empty());
  // x = 31 is outside: the capture is freed and a release with lParam 0 is sent, though no button
  // was down.
  Move(r, 31, 5);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_THAT(notes, ::testing::ElementsAre(Note{WM_LBUTTONUP, Control_id::SCORE_ID, 0}));
}

TEST_F(Display_test, Only_the_counter_reports_each_paint) {
  // Both displays are invalidated together, and only the COUNTER_ID one sends WM_COUNTER_PAINTED.
  Create_display(Control_id::COUNTER_ID, false, Frame{}, 30, 20, paper_, false);
  Create_display(Control_id::HERTZ_LABEL_ID, false, Frame{}, 30, 20, paper_, false);
  Place(Control_id::HERTZ_LABEL_ID, 50, 10);
  for (const Control_id id : {Control_id::COUNTER_ID, Control_id::HERTZ_LABEL_ID}) {
    InvalidateRect(Find_control(id)->window, nullptr, FALSE);
  }
  headless::Pump();
  EXPECT_THAT(notes, ::testing::ElementsAre(Note{WM_COUNTER_PAINTED, Control_id::COUNTER_ID, 0}));
}

TEST_F(Display_test, Move_all_gives_a_resizable_display_a_new_filled_back_buffer_of_its_inner_size) {
  // Resizable: its inner size follows the record's size at each Move_all.
  Create_display(Control_id::SCORE_ID, true, Thin_frame(), 30, 20, paper_, true);
  Create_display(Control_id::SPECTRUM_ID, false, Frame{}, 30, 20, paper_, false);
  Control_record& score = *Find_control(Control_id::SCORE_ID);
  score.width = 60;
  // One row minus 2 for the frame would be -1; the inner height stops at 0, giving a 58 x 0 back
  // bitmap.
  score.height = 1;  // thinner than its frame: an empty picture
  Control_record& spectrum = *Find_control(Control_id::SPECTRUM_ID);
  spectrum.width = 50;
  Move_all();
  // 60 - 2 = 58 wide.
  EXPECT_EQ(std::tie(score.inner_width, score.inner_height), std::make_tuple(58, 0));
  BITMAP info{};
  GetObjectA(score.back_bitmap, sizeof info, &info);
  EXPECT_EQ(std::tie(info.bmWidth, info.bmHeight), std::make_tuple(58, 0));
  score.height = 40;
  Move_all();
  GetObjectA(score.back_bitmap, sizeof info, &info);
  // Height 40 gives 38 rows in a new back bitmap, filled with the paper down to its last pixel
  // (57, 37).
  EXPECT_EQ(std::tie(info.bmWidth, info.bmHeight), std::make_tuple(58, 38));
  EXPECT_EQ(GetPixel(score.memory_dc, 57, 37), RGB(0, 128, 0));
  EXPECT_EQ(spectrum.inner_width, 30) << "not resizable: the back buffer stays";
  RECT client{};
  GetClientRect(spectrum.window, &client);
  // The window itself still takes the new width of 50.
  EXPECT_EQ(client.right, 50);
}

// ---- Faders and lifts ------------------------------------------------------

class Fader_test : public Controls_test {
 protected:
  void SetUp() override {
    Controls_test::SetUp();
    // A vertical lift: top 6 x 2, middle 6 x 4, bottom 6 x 2, cursor 4 x 3.
    Add_solid(Bitmap_id::VERTICAL_SCROLLBAR_TOP_ID, 6, 2, red);
    Add_solid(Bitmap_id::VERTICAL_SCROLLBAR_MIDDLE_ID, 6, 4, green);
    Add_solid(Bitmap_id::VERTICAL_SCROLLBAR_BOTTOM_ID, 6, 2, blue);
    // The off cursor has a transparent top-left pixel, so the track shows there.
    Add_solid(Bitmap_id::VERTICAL_SCROLLBAR_THUMB_OFF_ID, 4, 3, yellow, 0, 0);
    Add_solid(Bitmap_id::VERTICAL_SCROLLBAR_THUMB_ON_ID, 4, 3, cyan);
    Add_solid(Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID, 4, 3, magenta);
    // A horizontal one of the same pieces turned.
    Add_solid(Bitmap_id::HORIZONTAL_SCROLLBAR_LEFT_ID, 2, 6, red);
    Add_solid(Bitmap_id::HORIZONTAL_SCROLLBAR_MIDDLE_ID, 4, 6, green);
    Add_solid(Bitmap_id::HORIZONTAL_SCROLLBAR_RIGHT_ID, 2, 6, blue);
    Add_solid(Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_OFF_ID, 3, 4, yellow);
    Add_solid(Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_ON_ID, 3, 4, cyan);
    Add_solid(Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_DISABLED_ID, 3, 4, magenta);
  }
  // A lift lengthened by the layout to `length`, its travel from 1 to length - 1 - 3.
  Control_record& Lift(bool horizontal, std::int32_t length, std::int32_t min, std::int32_t max) {
    const Control_id id = horizontal ? Control_id::HORIZONTAL_SCROLLBAR_ID : Control_id::VERTICAL_SCROLLBAR_ID;
    if (horizontal) {
      Create_fader(id, true, true, Bitmap_id::HORIZONTAL_SCROLLBAR_LEFT_ID,
                   Bitmap_id::HORIZONTAL_SCROLLBAR_MIDDLE_ID, Bitmap_id::HORIZONTAL_SCROLLBAR_RIGHT_ID,
                   Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_OFF_ID, Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_ON_ID,
                   Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_DISABLED_ID, min, max, 1, 1);
    } else {
      Create_fader(id, false, true, Bitmap_id::VERTICAL_SCROLLBAR_TOP_ID,
                   Bitmap_id::VERTICAL_SCROLLBAR_MIDDLE_ID, Bitmap_id::VERTICAL_SCROLLBAR_BOTTOM_ID,
                   Bitmap_id::VERTICAL_SCROLLBAR_THUMB_OFF_ID, Bitmap_id::VERTICAL_SCROLLBAR_THUMB_ON_ID,
                   Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID, min, max, 1, 1);
    }
    // After Set_value(min), the cursor sits at the minimum end, length - 4: 26 on a 30-pixel lift,
    // for both directions.
    Control_record& r = *Find_control(id);
    (horizontal ? r.width : r.height) = length;
    Place(id, 10, 10);
    Set_value(id, min);
    return r;
  }
  static Fader_part& F(Control_record& r) { return Part_of<Fader_part>(r); }
  std::vector<Note> Moves(Control_id id, int count) {
    // Each move sends WM_FADER_MOVED with lParam 0, so the expected list is count copies of it.
    return std::vector<Note>(count, Note{WM_FADER_MOVED, id, 0});
  }
};

TEST_F(Fader_test, Takes_its_size_from_its_pieces_and_draws_them_with_the_cursor_over_the_background) {
  Create_fader(Control_id::MICROPHONE_VOLUME_ID, false, false, Bitmap_id::VERTICAL_SCROLLBAR_TOP_ID,
               Bitmap_id::VERTICAL_SCROLLBAR_MIDDLE_ID, Bitmap_id::VERTICAL_SCROLLBAR_BOTTOM_ID,
               Bitmap_id::VERTICAL_SCROLLBAR_THUMB_OFF_ID, Bitmap_id::VERTICAL_SCROLLBAR_THUMB_ON_ID,
               Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID, 0, 10, 1, 1);
  Control_record& r = Place(Control_id::MICROPHONE_VOLUME_ID, 10, 10);
  // Width 6 comes from the pieces and height 2 + 4 + 2 = 8.
  EXPECT_EQ(std::tie(r.width, r.height), std::make_tuple(6, 8));
  // Centred across: (6 - 4) / 2 = 1; the travel is 1 to 8 - 4 = 4, and the minimum 0 sits at y =
  // 4.
  EXPECT_EQ(std::tie(F(r).thumb_x, F(r).thumb_y), std::make_tuple(1, 4)) << "the minimum at the bottom";
  const struct {
    int x, y;
    COLORREF colour;
  } pixels[] = {{0, 0, Colour(red)},   {0, 1, Colour(red)},    {0, 2, Colour(green)},
                {0, 5, Colour(green)}, {0, 6, Colour(blue)},   {2, 4, Colour(yellow)},
                {1, 4, Colour(green)}, {4, 6, Colour(yellow)}, {5, 6, Colour(blue)}};
  // The cursor covers x 1-4 and y 4-6: (2, 4) is yellow, (1, 4) is its transparent pixel showing
  // green, and (5, 6) is beside it on the blue bottom.
  for (const auto& p : pixels) EXPECT_EQ(At(r, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(Fader_test, Dragging_the_cursor_follows_the_mouse_stops_at_the_ends_and_reports_every_move) {
  // Vertical: travel 1..26 (25 pixels) for 0..100, the maximum at the top.
  Control_record& r = Lift(false, 30, 0, 100);
  ASSERT_EQ(F(r).thumb_y, 26);
  // Row 27 is one below the cursor's top at 26, and the cursor then follows the mouse with that
  // 1-pixel offset.
  Down(r, 2, 27);  // one pixel into the cursor
  EXPECT_EQ(F(r).state, Fader_state::FADER_ON);
  EXPECT_EQ(At(r, 2, 26), Colour(cyan));
  const struct {
    int mouse_y, thumb_y, value;
  } moves[] = {{14, 13, 52}, {-50, 1, 100}, {200, 26, 0}, {27, 26, 0}, {2, 1, 100}};
  // Mouse row 14 puts the top at 13; 26 - 13 = 13 of 25 pixels gives 13 x 100 / 25 = 52. Past the
  // ends the cursor stops at 1 (100) or 26 (0).
  for (const auto& m : moves) {
    Move(r, 50, m.mouse_y);  // far beside it: the capture keeps the drag going
    EXPECT_EQ(F(r).thumb_y, m.thumb_y) << m.mouse_y;
    EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), m.value) << m.mouse_y;
  }
  // Five moves give five notes, including the move to 27 that leaves 0 unchanged.
  EXPECT_EQ(notes, Moves(Control_id::VERTICAL_SCROLLBAR_ID, 5)) << "even when the value stays";
  Up(r, -100, 300);  // released outside the main window
  EXPECT_EQ(F(r).state, Fader_state::FADER_OFF);
  EXPECT_EQ(GetCapture(), nullptr);
  // The cursor left at the top shows the off face again.
  EXPECT_EQ(At(r, 2, 1), Colour(yellow));
  EXPECT_EQ(notes.size(), 5u) << "a release sends nothing";
}

TEST_F(Fader_test, A_horizontal_drag_counts_from_the_left_and_a_value_is_placed_from_the_right) {
  Control_record& r = Lift(true, 30, 0, 100);
  // On a horizontal lift the minimum is placed at the right end.
  EXPECT_EQ(F(r).thumb_x, 26) << "the minimum shows at the right end";
  Down(r, 26, 2);
  // Yet dragging to the left end gives the minimum and to the right end the maximum: a drag counts
  // from the left, a value is placed from the right.
  Move(r, 1, 2);
  EXPECT_EQ(Get_value(Control_id::HORIZONTAL_SCROLLBAR_ID), 0);
  Move(r, 26, 2);
  EXPECT_EQ(Get_value(Control_id::HORIZONTAL_SCROLLBAR_ID), 100);
  Up(r, 26, 2);
}

TEST_F(Fader_test, Value_and_position_give_each_other_back_on_a_vertical_lift) {
  // (50 - -50) / 25 = 4 per pixel.
  Control_record& r = Lift(false, 30, -50, 50);  // 25 pixels of travel for 100: 4 a pixel
  for (const int value : {-50, -46, 2, 14, 46, 50}) {
    Set_value(Control_id::VERTICAL_SCROLLBAR_ID, value);
    const int y = F(r).thumb_y;
    // Pressing and moving at the cursor's own top must give the value back, so the conversions in
    // both directions agree for these values.
    Down(r, 2, y);
    Move(r, 2, y);
    Up(r, 2, y);
    EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), value) << "at " << y;
  }
}

TEST_F(Fader_test, A_press_beside_the_cursor_does_nothing) {
  Control_record& r = Lift(false, 30, 0, 100);
  // The cursor covers rows 26-28, so a press at row 10 misses it.
  Down(r, 2, 10);
  Move(r, 2, 5);
  Up(r, 2, 5);
  EXPECT_EQ(F(r).state, Fader_state::FADER_OFF);
  EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), 0);
  EXPECT_TRUE(notes.empty());
}

TEST_F(Fader_test, A_disabled_fader_sits_at_the_end_and_can_still_be_dragged) {
  Control_record& r = Lift(false, 30, 0, 100);
  Set_value(Control_id::VERTICAL_SCROLLBAR_ID, 100);
  // Disabling only repaints: the cursor stays at y = 1, now magenta.
  Disable(Control_id::VERTICAL_SCROLLBAR_ID);
  EXPECT_EQ(F(r).thumb_y, 1) << "Invalidate alone does not move it";
  EXPECT_EQ(At(r, 2, 1), Colour(magenta));
  // On the disabled fader, Set_value puts the cursor at 26 even for the maximum 100.
  Set_value(Control_id::VERTICAL_SCROLLBAR_ID, 100);
  EXPECT_EQ(F(r).thumb_y, 26);
  Down(r, 2, 26);
  // A drag still works: the top at 1 gives 100, with one note.
  Move(r, 2, 1);
  EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), 100);
  EXPECT_EQ(notes, Moves(Control_id::VERTICAL_SCROLLBAR_ID, 1));
  Up(r, 2, 1);
  Enable(Control_id::VERTICAL_SCROLLBAR_ID);
  // After enabling, the off face is drawn where the drag left the cursor.
  EXPECT_EQ(At(r, 2, 1), Colour(yellow));
}

TEST_F(Fader_test, Set_range_keeps_the_value_inside_and_an_empty_range_puts_the_cursor_at_the_start) {
  Control_record& r = Lift(false, 30, 0, 100);
  Set_value(Control_id::VERTICAL_SCROLLBAR_ID, 80);
  const struct {
    int min, max, value, thumb_y;
  } cases[] = {{0, 50, 50, 1}, {60, 70, 60, 26}, {5, 5, 5, 1}, {9, 3, 9, 26}};
  // Starting at 80: 0..50 clamps to 50 at the top, 60..70 raises it to 60 at the bottom, 5..5
  // keeps 5 with the cursor at 1, and 9..3 gives 9 at the bottom.
  for (const auto& c : cases) {
    Set_range(Control_id::VERTICAL_SCROLLBAR_ID, c.min, c.max);
    EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), c.value) << c.min << ".." << c.max;
    EXPECT_EQ(F(r).thumb_y, c.thumb_y) << c.min << ".." << c.max;
  }
}

TEST_F(Fader_test, A_range_and_a_travel_whose_product_passes_2_to_the_31_are_placed_and_dragged_exactly) {
  // A long history in a tall window: 2e9 ms over 1000 pixels of travel.
  Control_record& r = Lift(false, 1005, 0, 2'000'000'000);
  Set_value(Control_id::VERTICAL_SCROLLBAR_ID, 1'500'000'000);
  // 1.5e9 / 2e6 = 750 pixels above the bottom, so 1001 - 750 = 251, although 1.5e9 x 1000 already
  // passes 2^31.
  EXPECT_EQ(F(r).thumb_y, 1 + 250);
  Set_value(Control_id::VERTICAL_SCROLLBAR_ID, 2'000'000'000);
  Down(r, 2, 1);  // inside the main window; the drag goes on below it
  Move(r, 2, 251);
  // A top at 251 gives (1001 - 251) x 2e6 = 1.5e9.
  EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), 1'500'000'000);
  Move(r, 2, 751);
  // (1001 - 751) x 2e6 = 5e8.
  EXPECT_EQ(Get_value(Control_id::VERTICAL_SCROLLBAR_ID), 500'000'000);
  Up(r, 2, 751);
  Set_range(Control_id::VERTICAL_SCROLLBAR_ID, INT32_MIN, INT32_MAX);
  Set_value(Control_id::VERTICAL_SCROLLBAR_ID, INT32_MIN);
  // The range now spans 2^32 - 1, and its minimum still goes to the bottom at 1001.
  EXPECT_EQ(F(r).thumb_y, 1001);
}

TEST_F(Fader_test, Pieces_the_skin_made_empty_give_a_fader_of_size_0_that_does_not_move) {
  Add_solid(Bitmap_id::FADER_TRACK_START_ID, 0, 0, red);
  Add_solid(Bitmap_id::FADER_TRACK_MIDDLE_ID, -3, -4, red);
  Add_solid(Bitmap_id::FADER_THUMB_OFF_ID, 0, 0, red);
  Create_fader(Control_id::MELODY_VOLUME_ID, false, true, Bitmap_id::FADER_TRACK_START_ID,
               Bitmap_id::FADER_TRACK_MIDDLE_ID, Bitmap_id::FADER_TRACK_START_ID, Bitmap_id::FADER_THUMB_OFF_ID,
               Bitmap_id::FADER_THUMB_OFF_ID, Bitmap_id::FADER_THUMB_OFF_ID, 0, 127, 1, 1);
  Control_record& r = Place(Control_id::MELODY_VOLUME_ID, 10, 10);
  // All sizes are 0; the -3 x -4 middle adds nothing.
  EXPECT_EQ(std::tie(r.width, r.height, r.inner_width, r.inner_height), std::make_tuple(0, 0, 0, 0));
  // A back bitmap is made even at size 0.
  EXPECT_NE(r.back_bitmap, nullptr);
  Set_value(Control_id::MELODY_VOLUME_ID, 60);
  const auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
  const int cx = F(r).thumb_x, cy = F(r).thumb_y;
  SendMessageA(r.window, WM_LBUTTONDOWN, MK_LBUTTON, at(cx, cy));  // no mouse finds a window of size 0
  // The button held, the mouse moves three rows down from the cursor.
  SendMessageA(r.window, WM_MOUSEMOVE, MK_LBUTTON, at(cx, cy + 3));
  SendMessageA(r.window, WM_LBUTTONUP, 0, at(cx, cy + 3));
  // Nothing moves, since a size-0 fader has no travel.
  EXPECT_EQ(std::tie(F(r).thumb_x, F(r).thumb_y), std::tie(cx, cy));
  EXPECT_EQ(Get_value(Control_id::MELODY_VOLUME_ID), 60);
  // The drag still sends one move note.
  EXPECT_EQ(notes, Moves(Control_id::MELODY_VOLUME_ID, 1));
  EXPECT_TRUE(Take_recorded_boxes().empty());
}

TEST_F(Fader_test, Drawing_a_fader_without_its_cursor_picture_is_reported_and_the_program_goes_on) {
  Create_fader(Control_id::ACCOMPANIMENT_VOLUME_ID, false, false, Bitmap_id::VERTICAL_SCROLLBAR_TOP_ID,
               Bitmap_id::VERTICAL_SCROLLBAR_MIDDLE_ID, Bitmap_id::VERTICAL_SCROLLBAR_BOTTOM_ID,
               Bitmap_id::TARGET_ICON_ID, Bitmap_id::TARGET_ICON_ID, Bitmap_id::TARGET_ICON_ID, 0, 10, 1, 1);
  Place(Control_id::ACCOMPANIMENT_VOLUME_ID, 10, 10);
  // Placing paints; the missing picture is reported in a box and in the log, and the test goes on.
  const std::vector<Message_box> boxes = Take_recorded_boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith("Fatal error ! Please read the file 'log.txt'."));
  EXPECT_THAT(Read_file("log.txt"), ::testing::HasSubstr("CONSTRAINT_ERROR"));
}

// ---- Numeric edits ---------------------------------------------------------

TEST_F(Controls_test, A_numeric_edit_dragged_steps_by_half_heights_and_reports_the_final_value_on_release) {
  Create_number_edit(Control_id::TRANSPOSITION_EDIT_ID, 3, control_ids::Resources().Font_bold, 0, nullptr,
                     false, Frame{}, -5, 5, 0);
  Control_record& r = *Find_control(Control_id::TRANSPOSITION_EDIT_ID);
  // The width is 3 average digits: 3 x the width of the ten digits, divided by 10 afterwards.
  EXPECT_EQ(r.inner_width, 3 * Text_width("0123456789", r.window_dc) / 10);
  const struct {
    const char* gesture;
    int height;
    std::vector<int> ys;  // press, moves, release
    int value;
  } cases[] = {
      {"moved and back into the upper half", 20, {5, 12, 5}, 0},
      {"dragged from the lower half and kept there", 20, {10, 14, 14}, -1},
      {"dragged to the bottom row of an odd height", 21, {5, 20, 20}, -2},
      {"dragged one pixel above", 20, {5, -1, -1}, 1},
      {"dragged ten pixels above", 20, {5, -10, -10}, 2},
      {"dragged far above, kept at the maximum", 20, {5, -300, -300}, 5},
      {"released far below, kept at the minimum", 20, {5, 300}, -5},
  };
  // Every gesture ends with exactly one WM_NUMBER_EDIT_CHANGED, even the first, whose value comes
  // back to 0, and leaves neither capture nor focus: a drag never starts typing.
  for (const auto& c : cases) {
    Set_number_value(Control_id::TRANSPOSITION_EDIT_ID, 0);
    // Place lays the edit out again at the new height.
    r.height = c.height;
    Place(Control_id::TRANSPOSITION_EDIT_ID, 20, 50);
    Down(r, 3, c.ys.front());
    // The rows between the first and last are moves; the last case has none, so its release row
    // alone decides the value.
    for (std::size_t i = 1; i + 1 < c.ys.size(); ++i) Move(r, 3, c.ys[i]);
    Up(r, 3, c.ys.back());
    EXPECT_EQ(Get_number_value(Control_id::TRANSPOSITION_EDIT_ID), c.value) << c.gesture;
    EXPECT_THAT(notes,
                ::testing::ElementsAre(Note{WM_NUMBER_EDIT_CHANGED, Control_id::TRANSPOSITION_EDIT_ID, 0}))
        << c.gesture;
    EXPECT_EQ(GetCapture(), nullptr) << c.gesture;
    EXPECT_NE(GetFocus(), r.window) << c.gesture;
  }
}

class Number_edit_test : public Controls_test {
 protected:
  void SetUp() override {
    Controls_test::SetUp();
    brush_ = CreateSolidBrush(RGB(255, 255, 255));
    Create_number_edit(Control_id::TRANSPOSITION_EDIT_ID, 3, control_ids::Resources().Font_bold, 0, brush_,
                       false, Frame{}, -5, 5, 0);
    edit_ = &Place(Control_id::TRANSPOSITION_EDIT_ID, 20, 50);
  }
  void TearDown() override {
    Controls_test::TearDown();
    DeleteObject(brush_);
  }
  int Value() const { return Get_number_value(Control_id::TRANSPOSITION_EDIT_ID); }
  void Click() {
    Down(*edit_, 3, 3);
    Up(*edit_, 3, 3);
  }
  // The keys go where the keyboard is, as a user types them into the window.
  void Press(WPARAM key) {
    headless::Key(main_, key);
    headless::Pump();
  }
  void Type(std::string_view text) {
    headless::Type(main_, text);
    headless::Pump();
  }
  // The black pixel at (1, height - 1) is the underline shown while typing.
  bool Underlined() const { return At(*edit_, 1, edit_->height - 1) == RGB(0, 0, 0); }

  HBRUSH brush_ = nullptr;
  Control_record* edit_ = nullptr;
};

const Note changed{WM_NUMBER_EDIT_CHANGED, Control_id::TRANSPOSITION_EDIT_ID, 0};

TEST_F(Number_edit_test, A_click_without_a_drag_keeps_the_value_and_lets_a_number_be_typed) {
  // A press and release on one row, or small moves within the lower half, count as a click: the
  // value 0 is kept and nothing is told.
  for (const std::vector<int>& ys : std::vector<std::vector<int>>{{0, 0}, {15, 15}, {15, 17, 16}}) {
    Down(*edit_, 3, ys.front());
    for (std::size_t i = 1; i + 1 < ys.size(); ++i) Move(*edit_, 3, ys[i]);
    Up(*edit_, 3, ys.back());
    EXPECT_EQ(Value(), 0) << ys.front();
    EXPECT_THAT(notes, ::testing::IsEmpty()) << ys.front();
    EXPECT_EQ(GetFocus(), edit_->window) << ys.front();
    EXPECT_TRUE(Underlined()) << ys.front();
    // Escape ends typing without a note and removes the underline.
    Press(VK_ESCAPE);
    EXPECT_NE(GetFocus(), edit_->window) << ys.front();
    EXPECT_FALSE(Underlined()) << ys.front();
  }
}

TEST_F(Number_edit_test,
       Enter_takes_the_typed_number_within_the_limits_and_anything_else_gives_the_old_one_back) {
  const struct {
    const char* typed;
    WPARAM last_key;
    std::optional<int> taken;  // none: nothing told, the value stays
  } cases[] = {
      {"3", VK_RETURN, 3},           {"-4", VK_RETURN, -4},          {"9", VK_RETURN, 5},
      {"-9", VK_RETURN, -5},         {"1x2", VK_RETURN, 5},  // letters do not type; 12 is kept at the maximum
      {"123", VK_RETURN, 5},                                 // no more characters than "-5" has
      {"4-", VK_RETURN, 4},                                  // a sign only leads
      {"", VK_RETURN, std::nullopt}, {"-", VK_RETURN, std::nullopt}, {"3", VK_ESCAPE, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from 1, so a value left unchanged reads 1.
    Set_number_value(Control_id::TRANSPOSITION_EDIT_ID, 1);
    Click();
    Type(c.typed);
    Press(c.last_key);
    EXPECT_EQ(Value(), c.taken.value_or(1)) << c.typed;
    EXPECT_EQ(notes, c.taken ? std::vector<Note>{changed} : std::vector<Note>{}) << c.typed;
    EXPECT_NE(GetFocus(), edit_->window) << c.typed;
    notes.clear();
  }
}

TEST_F(Number_edit_test, Backspace_takes_back_the_last_character_typed) {
  Click();
  Type("-3");
  // typed holds the characters entered so far.
  EXPECT_EQ(Part_of<Number_edit_part>(*edit_).typed, "-3");
  Press(VK_BACK);
  // Backspace drops only the 3 and keeps the sign.
  EXPECT_EQ(Part_of<Number_edit_part>(*edit_).typed, "-");
  Type("2");
  Press(VK_RETURN);
  EXPECT_EQ(Value(), -2);
}

TEST_F(Number_edit_test, A_press_elsewhere_ends_the_typing_and_the_keys_go_to_the_main_window_again) {
  // A bistable at (100, 50) gives a second control to press.
  Add_solid(Bitmap_id::LOOP_OFF_ID, 4, 4, red);
  Add_solid(Bitmap_id::LOOP_ON_ID, 4, 4, green);
  Create_bistable(Control_id::LOOP_ID, Bitmap_id::LOOP_OFF_ID, Bitmap_id::LOOP_ON_ID);
  Control_record& loop = Place(Control_id::LOOP_ID, 100, 50);
  for (const bool on_a_control : {false, true}) {
    Click();
    Type("4");
    if (on_a_control) {
      Down(loop, 1, 1);
      Up(loop, 1, 1);
    } else {
      SetFocus(main_);  // what the main window does with a press on itself
    }
    // The typed 4 is dropped, not taken.
    EXPECT_EQ(Value(), 0) << on_a_control;
    EXPECT_FALSE(Underlined()) << on_a_control;
    EXPECT_EQ(GetFocus(), main_) << on_a_control;
    // With the focus back on the main window, the edit gets none of these keys, so Enter leaves 0.
    Type("5");
    Press(VK_RETURN);
    EXPECT_EQ(Value(), 0) << on_a_control;
  }
}

TEST_F(Number_edit_test, The_wheel_steps_the_value_a_notch_at_a_time_within_the_limits) {
  const struct {
    std::vector<int> turns;
    int value;
    std::size_t told;
  } cases[] = {
      {{WHEEL_DELTA}, 1, 1},
      {{-WHEEL_DELTA}, -1, 1},
      {{2 * WHEEL_DELTA}, 2, 1},
      {{WHEEL_DELTA / 2}, 0, 0},
      {{WHEEL_DELTA / 2, WHEEL_DELTA / 2}, 1, 1},
      {{10 * WHEEL_DELTA, WHEEL_DELTA}, 5, 1},  // nothing told at the limit
  };
  for (const auto& c : cases) {
    Set_number_value(Control_id::TRANSPOSITION_EDIT_ID, 0);
    // wheel_rest keeps the part of a turn short of a notch; it is cleared so a half notch from the
    // last case does not add in.
    Part_of<Number_edit_part>(*edit_).wheel_rest = 0;
    notes.clear();
    // The wheel point is in main-window coordinates, over the edit.
    for (const int turn : c.turns) headless::Wheel(main_, edit_->x + 3, edit_->y + 3, turn);
    headless::Pump();
    EXPECT_EQ(Value(), c.value) << c.turns.front();
    // Two notches in one turn step 2 with one note; half a notch steps nothing until a second half
    // completes it; ten notches stop at 5, and the next notch at the limit is not told.
    EXPECT_EQ(notes.size(), c.told) << c.turns.front();
  }
  notes.clear();
  // (150, 140) is away from the edit at (20, 50).
  headless::Wheel(main_, 150, 140, WHEEL_DELTA);  // not over the edit
  headless::Pump();
  EXPECT_THAT(notes, ::testing::IsEmpty());
}

TEST_F(Controls_test, A_release_over_a_numeric_edit_pressed_elsewhere_is_reported_with_its_value_kept) {
  Create_number_edit(Control_id::LOOP_END_BAR_ID, 2, control_ids::Resources().Font_bold, 0, nullptr, false,
                     Frame{}, 1, 9, 9);
  Control_record& r = Place(Control_id::LOOP_END_BAR_ID, 20, 50);
  Down(r, 3, 3);  // an earlier click leaves a start value behind
  Up(r, 3, 3);
  Set_number_value(Control_id::LOOP_END_BAR_ID, 4);
  notes.clear();
  // The press lands on the main window, so the release over the edit comes from elsewhere.
  headless::Mouse_down(main_, 150, 10);  // on the window, away from the edit: a bar picked up
  headless::Pump();
  // Row 2 is in the upper half and r.height - 2 in the lower half.
  for (int y : {2, r.height - 2}) {  // dropped on the upper or the lower half
    Up(r, 3, y);
    EXPECT_EQ(Get_number_value(Control_id::LOOP_END_BAR_ID), 4) << y;
  }
  // lParam NUMBER_EDIT_DROPPED marks a release brought in from elsewhere.
  const Note dropped{WM_NUMBER_EDIT_CHANGED, Control_id::LOOP_END_BAR_ID, NUMBER_EDIT_DROPPED};
  EXPECT_THAT(notes, ::testing::ElementsAre(dropped, dropped));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Controls_test, Numeric_edit_setters_clamp_only_through_min_and_max) {
  Create_number_edit(Control_id::OCTAVE_SHIFT_EDIT_ID, 2, control_ids::Resources().Font_bold, 0, nullptr, false,
                     Frame{}, 0, 9, 4);
  // Set_number_value stores 42 past the maximum 9 as it is.
  Set_number_value(Control_id::OCTAVE_SHIFT_EDIT_ID, 42);
  EXPECT_EQ(Get_number_value(Control_id::OCTAVE_SHIFT_EDIT_ID), 42);
  // Lowering the maximum to 7 pulls 42 down to it.
  Set_number_maximum(Control_id::OCTAVE_SHIFT_EDIT_ID, 7);
  EXPECT_EQ(Get_number_value(Control_id::OCTAVE_SHIFT_EDIT_ID), 7);
  // Raising the minimum to 8, above the maximum, pushes the value up to 8.
  Set_number_minimum(Control_id::OCTAVE_SHIFT_EDIT_ID, 8);
  EXPECT_EQ(Get_number_value(Control_id::OCTAVE_SHIFT_EDIT_ID), 8);
}

// ---- Program errors --------------------------------------------------------

TEST_F(Controls_test, Unknown_identifiers_other_kinds_and_a_second_class_are_refused) {
  Create_bistable(Control_id::LOOP_ID, Bitmap_id::LOOP_OFF_ID, Bitmap_id::LOOP_ON_ID);
  // MICROPHONE_VOLUME_ID was not created here: Get_value raises, while Find_control gives nullptr.
  EXPECT_THROW(Get_value(Control_id::MICROPHONE_VOLUME_ID), common_types::CONSTRAINT_ERROR);
  // LOOP_ID exists but is a bistable, and the fader and text calls refuse it.
  EXPECT_THROW(Get_value(Control_id::LOOP_ID), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(Set_text(Control_id::LOOP_ID, "x"), common_types::CONSTRAINT_ERROR);
  EXPECT_EQ(Find_control(Control_id::MICROPHONE_VOLUME_ID), nullptr);
  // Enable on a control of another kind returns without effect.
  Enable(Control_id::LOOP_ID);  // other kinds: nothing
  // SetUp already registered the class, so a second registration raises FATAL_ERROR and shows one
  // box with the failure code.
  EXPECT_THROW(Register_class(), common_types::FATAL_ERROR);
  const std::vector<Message_box> boxes = Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error in the class creation");
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith("Error creating class Objects, code= "));
}

}  // namespace
}  // namespace lirko::controls
