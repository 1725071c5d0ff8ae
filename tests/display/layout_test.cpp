/*
 * Tests the main-window layout on a headless window host. The fixture installs the host and loads
 * the default skin. It then opens a main window at the minimum size, whose WM_SIZE handler calls
 * Resize_window, and gives the bitmaps module a back buffer. Tests build the controls through
 * Create, which registers the control class, runs Create_controls and pumps messages, and they
 * drive size changes with Resize_to. They check creation order and kinds, each control's pictures,
 * ranges, fonts and sizes, the boxes Place_controls writes for given skins and window sizes, the
 * minimum window size, and what oversized or missing input gives. TearDown releases controls,
 * layout state, windows, DCs, pictures and log state so the next test starts fresh.
 */
#include "display/layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/message_box.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/text.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "skin/skin_file.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::layout {
namespace {

using namespace platform;
using controls::Control_kind;
using controls::Control_record;
using control_ids::Bitmap_id;
using control_ids::Control_id;
using ID = Control_id;

// Resolves an id to its control record through checked::Not_null and returns a reference, so the
// checks below read fields directly; it only makes sense after the controls have been created.
Control_record& Control(ID id) { return *checked::Not_null(controls::Find_control(id)); }

// An outer rectangle as the layout writes it: x, y, width, height.
using Box = std::tuple<int, int, int, int>;
// Packs the four placement fields of a record into a Box, so one EXPECT_EQ compares and prints the
// whole rectangle in the same form the Placed tables use.
Box Box_of(ID id) {
  const Control_record& r = Control(id);
  return {r.x, r.y, r.width, r.height};
}

// A skin picture of w x h, opaque grey, hiding the one the skin gave.
void Add_picture(Bitmap_id id, int w, int h) {
  control_ids::Bitmap_header header;
  header.width = w;
  header.height = h;
  // The buffer holds four bytes per pixel, all 128. The size_t cast comes before the
  // multiplication, so w * h * 4 is not computed in int.
  bitmaps::Add_bitmap(id, header, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 128));
}

// Every picture of a family of `count`, from `first`, of w x h.
void Add_family(Bitmap_id first, int count, int w, int h) {
  // Ids of a family are consecutive, so picture i is first + i. A count of 4 starting from a
  // button's off picture also covers its disabled picture, which the creation test expects at off
  // + 3.
  for (int i = 0; i < count; ++i) Add_picture(static_cast<Bitmap_id>(static_cast<int>(first) + i), w, h);
}

// Like the main window: every size change that is not a minimisation goes to the layout.
LRESULT Main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Minimised windows are skipped because a minimised window has no client area to lay out. Every
  // message, WM_SIZE included, still reaches DefWindowProcA for its default handling.
  if (message == WM_SIZE && wparam != SIZE_MINIMIZED) Resize_window();
  return DefWindowProcA(window, message, wparam, lparam);
}

// Fixture shared by every layout test: each test starts with a loaded default skin and a main
// window of the minimum size, and ends with every control, added picture and recorded box
// released.
class Layout_test : public testing::Temp_dir_test {
 protected:
  static constexpr const char* main_class_name = "LirkoLayoutTestMain";

  void SetUp() override {
    Temp_dir_test::SetUp();
    // The headless host is installed before any window call below, so RegisterClassA,
    // CreateWindowExA and the DCs all act on it.
    headless::Install();
    // Empties any recorded boxes left from earlier work; TearDown expects the list to be empty
    // again when the test ends.
    Take_recorded_boxes();
    skin_file::Load_default_skin();
    WNDCLASSA main_class{};
    main_class.style = CS_OWNDC;
    main_class.lpfnWndProc = Main_proc;
    main_class.lpszClassName = main_class_name;
    ASSERT_NE(RegisterClassA(&main_class), 0);
    // The main window opens at min_window_width x min_window_height, the same minimum size the
    // background is stretched to, so the window and the back buffer agree before the first resize.
    main_ = CreateWindowExA(0, main_class_name, "main", WS_VISIBLE, 40, 30, min_window_width, min_window_height,
                            nullptr, nullptr, nullptr, nullptr);
    error_report::Set_main_window(main_);
    back_ = CreateCompatibleDC(nullptr);
    bitmaps::Set_back_buffer(back_);
    bitmaps::Stretch_background(min_window_width, min_window_height);
    // Delivers whatever messages the window creation queued before the test body runs.
    headless::Pump();
  }
  void TearDown() override {
    controls::Destroy_all();
    // Reset_for_tests returns the layout module's state to its start. The stored-size test relies
    // on this, since it expects 703 x 535 without creating anything.
    Reset_for_tests();
    DestroyWindow(main_);
    headless::Pump();
    UnregisterClassA(main_class_name, nullptr);
    error_report::Set_main_window(nullptr);
    // The back buffer is detached from bitmaps before its DC is deleted, so bitmaps is never left
    // holding a deleted DC.
    bitmaps::Set_back_buffer(nullptr);
    DeleteDC(back_);
    bitmaps::Free_bitmaps();
    // Any box recorded during the test but not taken by it fails the test here.
    EXPECT_THAT(Take_recorded_boxes(), ::testing::IsEmpty());
    log::Reset_for_tests();
    Temp_dir_test::TearDown();
  }
  // Must run after any Add_picture a test makes, as the large-picture tests do, so the controls
  // are built from the replaced pictures; the final pump lets their creation messages be handled.
  void Create() {
    controls::Register_class();
    Create_controls();
    headless::Pump();
  }
  // The user drags the window to this size.
  void Resize_to(int width, int height) {
    // The last argument is false here, which gives a plain resize. The placement test passes true
    // to get a minimised window, which Main_proc leaves to DefWindowProcA.
    headless::Resize(main_, width, height, false);
    headless::Pump();
  }
  std::pair<int, int> Client_size() const {
    RECT client{};
    GetClientRect(main_, &client);
    // GetClientRect puts the client origin at 0, 0, so right and bottom are the width and height.
    return {client.right, client.bottom};
  }

  // main_ is the window the layout sizes against; back_ is the memory DC handed to bitmaps as the
  // back buffer, whose selected bitmap the size test reads back.
  HWND main_ = nullptr;
  HDC back_ = nullptr;
};

// ---- Creation --------------------------------------------------------------

// Windows of the controls' class, in the order they were made.
std::vector<HWND> made;
// Stands in for the controls' own window procedure. The creation test registers it under the
// controls' class name instead of calling controls::Register_class, so every control window
// Create_controls makes is pushed onto made in creation order.
LRESULT Recording_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) made.push_back(window);
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(Layout_test, Creates_the_48_controls_once_each_in_their_order_with_their_kinds) {
  WNDCLASSA recording{};
  recording.style = CS_OWNDC;
  recording.lpfnWndProc = Recording_control_proc;
  recording.lpszClassName = "LirkoUIObjects";
  ASSERT_NE(RegisterClassA(&recording), 0);
  made.clear();
  Create_controls();

  using K = Control_kind;
  // One entry per control id except NULL_ID, in exact creation order.
  const std::vector<std::pair<ID, K>> expected = {
      {ID::MICROPHONE_VOLUME_ID, K::FADER},
      {ID::MELODY_VOLUME_ID, K::FADER},
      {ID::ACCOMPANIMENT_VOLUME_ID, K::FADER},
      {ID::HORIZONTAL_SCROLLBAR_ID, K::FADER},
      {ID::VERTICAL_SCROLLBAR_ID, K::FADER},
      {ID::LEVEL_METER_ID, K::DISPLAY},
      {ID::SPECTRUM_ID, K::DISPLAY},
      {ID::SCORE_ID, K::DISPLAY},
      {ID::BAR_STRIP_ID, K::DISPLAY},
      {ID::LYRICS_ID, K::DISPLAY},
      {ID::COUNTER_ID, K::DISPLAY},
      {ID::PITCH_ID, K::TEXT},
      {ID::NOTE_NAME_ID, K::TEXT},
      {ID::OCTAVE_ID, K::TEXT},
      {ID::CENTS_ID, K::TEXT},
      {ID::MELODY_CENTS_ID, K::TEXT},
      {ID::FILE_NAME_ID, K::TEXT},
      {ID::HERTZ_LABEL_ID, K::TEXT},
      {ID::TRANSPOSITION_LABEL_ID, K::TEXT},
      {ID::OCTAVE_SHIFT_LABEL_ID, K::TEXT},
      {ID::MELODY_VOLUME_LABEL_ID, K::TEXT},
      {ID::ACCOMPANIMENT_VOLUME_LABEL_ID, K::TEXT},
      {ID::EXIT_ID, K::BUTTON},
      {ID::HELP_ID, K::BUTTON},
      {ID::WEB_SITE_ID, K::BUTTON},
      {ID::PARAMETERS_ID, K::BUTTON},
      {ID::RECORD_ID, K::BUTTON},
      {ID::FREEZE_ID, K::BUTTON},
      {ID::CLEAR_ID, K::BUTTON},
      {ID::OPTIONS_ID, K::BUTTON},
      {ID::ZOOM_PLUS_ID, K::BUTTON},
      {ID::ZOOM_MINUS_ID, K::BUTTON},
      {ID::TIME_ZOOM_PLUS_ID, K::BUTTON},
      {ID::TIME_ZOOM_MINUS_ID, K::BUTTON},
      {ID::SCROLL_PLUS_ID, K::BUTTON},
      {ID::SCROLL_MINUS_ID, K::BUTTON},
      {ID::CENTRE_ID, K::BUTTON},
      {ID::LOAD_ID, K::BUTTON},
      {ID::PLAY_ID, K::BUTTON},
      {ID::STOP_ID, K::BUTTON},
      {ID::PAUSE_ID, K::BUTTON},
      {ID::LOOP_ID, K::BISTABLE},
      {ID::LOOP_START_BAR_ID, K::NUMBER_EDIT},
      {ID::LOOP_END_BAR_ID, K::NUMBER_EDIT},
      {ID::LOOP_FROM_LABEL_ID, K::TEXT},
      {ID::LOOP_TO_LABEL_ID, K::TEXT},
      {ID::OCTAVE_SHIFT_EDIT_ID, K::NUMBER_EDIT},
      {ID::TRANSPOSITION_EDIT_ID, K::NUMBER_EDIT},
  };
  ASSERT_EQ(made.size(), expected.size());
  // Control_id_count also counts NULL_ID, which has no control, hence the + 1: 48 + 1. This keeps
  // the list in step with the id enumeration.
  ASSERT_EQ(expected.size() + 1, static_cast<std::size_t>(control_ids::Control_id_count));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto [id, kind] = expected[i];
    // Matching the record's window to made[i] checks both that the control exists and that it was
    // the i-th window created.
    EXPECT_EQ(Control(id).window, made[i]) << "control " << i + 1 << " " << control_ids::Image(id);
    EXPECT_EQ(Control(id).kind, kind) << control_ids::Image(id);
  }
  EXPECT_EQ(controls::Find_control(ID::NULL_ID), nullptr);
}

TEST_F(Layout_test, Gives_each_control_its_pictures_ranges_fonts_and_colours) {
  Create();
  const auto& res = control_ids::Resources();
  const skin_file::Settings& skin = skin_file::Current();
  struct Fader_case {
    ID id;
    bool horizontal, resizable;
    Bitmap_id start, thumb_disabled;
    int min, max;
  };
  // Each case gives orientation, resizability, first track picture, disabled thumb and value
  // range. Only the two scrollbars are resizable, only the horizontal one is horizontal, and every
  // fader has margins of 4 at both ends.
  for (const Fader_case& c : std::initializer_list<Fader_case>{
           {ID::MICROPHONE_VOLUME_ID, false, false, Bitmap_id::FADER_TRACK_START_ID,
            Bitmap_id::FADER_THUMB_OFF_ID, 0, 65535},
           {ID::MELODY_VOLUME_ID, false, false, Bitmap_id::FADER_TRACK_START_ID, Bitmap_id::FADER_THUMB_OFF_ID,
            0, 100},
           {ID::ACCOMPANIMENT_VOLUME_ID, false, false, Bitmap_id::FADER_TRACK_START_ID,
            Bitmap_id::FADER_THUMB_OFF_ID, 0, 100},
           {ID::HORIZONTAL_SCROLLBAR_ID, true, true, Bitmap_id::HORIZONTAL_SCROLLBAR_LEFT_ID,
            Bitmap_id::HORIZONTAL_SCROLLBAR_THUMB_DISABLED_ID, 0, 1000},
           {ID::VERTICAL_SCROLLBAR_ID, false, true, Bitmap_id::VERTICAL_SCROLLBAR_TOP_ID,
            Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID, 0, 1000}}) {
    const auto& f = controls::Part_of<controls::Fader_part>(Control(c.id));
    const char* name = control_ids::Image(c.id).data();
    EXPECT_EQ(f.horizontal, c.horizontal) << name;
    EXPECT_EQ(Control(c.id).resizable, c.resizable) << name;
    EXPECT_EQ(f.start_piece, c.start) << name;
    EXPECT_EQ(f.thumb_disabled, c.thumb_disabled) << name;
    EXPECT_EQ(std::tie(f.min_value, f.max_value), std::tie(c.min, c.max)) << name;
    EXPECT_EQ(std::tie(f.margin_start, f.margin_end), std::make_tuple(4, 4)) << name;
  }
  struct Edit_case {
    ID id;
    int min, max, value;
  };
  // Both loop bar edits start with range 1..1 and value 1, while the two shift edits centre on 0.
  // All four show 3 digits in the small font on cream, inside the thin frame.
  for (const Edit_case& c : std::initializer_list<Edit_case>{{ID::LOOP_START_BAR_ID, 1, 1, 1},
                                                             {ID::LOOP_END_BAR_ID, 1, 1, 1},
                                                             {ID::OCTAVE_SHIFT_EDIT_ID, -4, 4, 0},
                                                             {ID::TRANSPOSITION_EDIT_ID, -11, 11, 0}}) {
    const auto& e = controls::Part_of<controls::Number_edit_part>(Control(c.id));
    EXPECT_EQ(std::tie(e.min_value, e.max_value, e.value, e.digits), std::make_tuple(c.min, c.max, c.value, 3))
        << control_ids::Image(c.id);
    EXPECT_EQ(Control(c.id).frame[controls::LEFT_EDGE], Bitmap_id::THIN_FRAME_LEFT_ID);
    EXPECT_EQ(std::tie(Control(c.id).font, Control(c.id).brush), std::tie(res.Font_small, res.Brush_cream));
  }
  struct Text_case {
    ID id;
    HFONT font;
    COLORREF colour;
    HBRUSH brush;
    controls::Alignment alignment;
    std::string text;
  };
  using A = controls::Alignment;
  // Value displays (pitch, note, octave, file name) start as blanks of their field width on a
  // cream brush with black text, and they are framed. Labels have no brush, and so no frame, and
  // take the skin's label colour.
  for (const Text_case& c : std::initializer_list<Text_case>{
           {ID::PITCH_ID, res.Font_large_bold, 0, res.Brush_cream, A::RIGHT, "       "},
           {ID::NOTE_NAME_ID, res.Font_huge, 0, res.Brush_cream, A::RIGHT, "    "},
           {ID::OCTAVE_ID, res.Font_huge, 0, res.Brush_cream, A::LEFT, " "},
           {ID::FILE_NAME_ID, res.Font_small, 0, res.Brush_cream, A::LEFT, std::string(128, ' ')},
           {ID::HERTZ_LABEL_ID, skin.label_font.handle, skin.label_colour, nullptr, A::LEFT, "Hz"},
           {ID::TRANSPOSITION_LABEL_ID, res.Font_small, skin.label_colour, nullptr, A::LEFT, "T:"},
           {ID::OCTAVE_SHIFT_LABEL_ID, res.Font_small, skin.label_colour, nullptr, A::LEFT, "O:"},
           {ID::MELODY_VOLUME_LABEL_ID, res.Font_small, skin.label_colour, nullptr, A::LEFT, "M"},
           {ID::ACCOMPANIMENT_VOLUME_LABEL_ID, res.Font_small, skin.label_colour, nullptr, A::LEFT, "A"},
           {ID::LOOP_FROM_LABEL_ID, res.Font_small, skin.label_colour, nullptr, A::LEFT, "from:"},
           {ID::LOOP_TO_LABEL_ID, res.Font_small, skin.label_colour, nullptr, A::LEFT, "to:"}}) {
    const Control_record& r = Control(c.id);
    const auto& t = controls::Part_of<controls::Text_part>(Control(c.id));
    const char* name = control_ids::Image(c.id).data();
    EXPECT_EQ(std::tie(r.font, r.text_colour, r.brush), std::tie(c.font, c.colour, c.brush)) << name;
    EXPECT_EQ(t.alignment, c.alignment) << name;
    EXPECT_EQ(t.text, c.text) << name;
    EXPECT_EQ(r.framed, c.brush != nullptr) << name;
  }
  struct Button_case {
    ID id;
    Bitmap_id off, icon;
    const char* caption;
  };
  for (const Button_case& c : std::initializer_list<Button_case>{
           {ID::EXIT_ID, Bitmap_id::LARGE_BUTTON_OFF_ID, Bitmap_id::NULL_ID, "Exit"},
           {ID::WEB_SITE_ID, Bitmap_id::LARGE_BUTTON_OFF_ID, Bitmap_id::NULL_ID, "Web"},
           {ID::RECORD_ID, Bitmap_id::RECORD_BUTTON_OFF_ID, Bitmap_id::NULL_ID, "REC."},
           {ID::CLEAR_ID, Bitmap_id::LARGE_BUTTON_OFF_ID, Bitmap_id::NULL_ID, "Delete"},
           {ID::SCROLL_PLUS_ID, Bitmap_id::SMALL_BUTTON_OFF_ID, Bitmap_id::UP_ARROW_ICON_ID, nullptr},
           {ID::CENTRE_ID, Bitmap_id::SMALL_BUTTON_OFF_ID, Bitmap_id::TARGET_ICON_ID, nullptr},
           {ID::LOAD_ID, Bitmap_id::MEDIUM_BUTTON_OFF_ID, Bitmap_id::LOAD_ICON_ID, nullptr},
           {ID::PAUSE_ID, Bitmap_id::MEDIUM_BUTTON_OFF_ID, Bitmap_id::PAUSE_ICON_ID, nullptr}}) {
    const auto& b = controls::Part_of<controls::Button_part>(Control(c.id));
    const char* name = control_ids::Image(c.id).data();
    EXPECT_EQ(b.bitmap_off, c.off) << name;
    // A button's pictures are consecutive from its off picture, with the disabled one third after
    // it.
    EXPECT_EQ(static_cast<int>(b.bitmap_disabled), static_cast<int>(c.off) + 3) << name;
    EXPECT_EQ(b.icon, c.icon) << name;
    EXPECT_EQ(b.caption.value_or(""), c.caption == nullptr ? "" : c.caption) << name;
    // Icon buttons have no caption, so only captioned buttons are checked for the skin's button
    // font.
    if (c.caption != nullptr) {
      EXPECT_EQ(Control(c.id).font, skin.button_font.handle) << name;
    }
  }
  const auto& loop = controls::Part_of<controls::Bistable_part>(Control(ID::LOOP_ID));
  EXPECT_EQ(std::tie(loop.bitmap_false, loop.bitmap_true),
            std::make_tuple(Bitmap_id::LOOP_OFF_ID, Bitmap_id::LOOP_ON_ID));
  // The counter draws white text into its memory DC, and both the bar strip and the counter have
  // the bold font selected there.
  EXPECT_EQ(GetTextColor(Control(ID::COUNTER_ID).memory_dc), RGB(255, 255, 255));
  for (ID id : {ID::BAR_STRIP_ID, ID::COUNTER_ID}) {
    EXPECT_EQ(GetCurrentObject(Control(id).memory_dc, OBJ_FONT), res.Font_bold) << control_ids::Image(id);
  }
}

TEST_F(Layout_test, Framed_controls_are_their_inner_size_plus_twice_their_frame_pieces) {
  Create();
  const auto& res = control_ids::Resources();
  const struct {
    ID id;
    int inner_width, inner_height;
    Bitmap_id left_edge;
    HBRUSH brush;
  } cases[] = {
      {ID::LEVEL_METER_ID, 18, 100, Bitmap_id::DISPLAY_FRAME_LEFT_ID, res.Brush_black},
      {ID::SPECTRUM_ID, 280, 100, Bitmap_id::DISPLAY_FRAME_LEFT_ID, res.Brush_black},
      {ID::LYRICS_ID, 125, 102, Bitmap_id::THIN_FRAME_LEFT_ID, res.Brush_cream},
      {ID::COUNTER_ID, 72, 45, Bitmap_id::DISPLAY_FRAME_LEFT_ID, res.Brush_black},
      {ID::PITCH_ID, 78, 22, Bitmap_id::DISPLAY_FRAME_LEFT_ID, res.Brush_cream},
      {ID::NOTE_NAME_ID, 85, 45, Bitmap_id::DISPLAY_FRAME_LEFT_ID, res.Brush_cream},
      {ID::OCTAVE_ID, 30, 45, Bitmap_id::DISPLAY_FRAME_LEFT_ID, res.Brush_cream},
  };
  // Box size is inner size + 2 * edge, where edge is the width of the left frame piece. With the
  // default display frame of 4, the level meter's 18 x 100 surface becomes the 26 x 108 box in the
  // placement table.
  for (const auto& c : cases) {
    const Control_record& r = Control(c.id);
    const int edge = bitmaps::Bitmap_width(c.left_edge);
    EXPECT_EQ(r.frame[controls::LEFT_EDGE], c.left_edge) << control_ids::Image(c.id);
    EXPECT_EQ(std::tie(r.inner_width, r.inner_height), std::tie(c.inner_width, c.inner_height));
    EXPECT_EQ(Box_of(c.id), Box(r.x, r.y, c.inner_width + 2 * edge, c.inner_height + 2 * edge))
        << control_ids::Image(c.id);
    EXPECT_EQ(r.brush, c.brush);
  }
  // The note view, its bar strip and the song name take the size the layout gives them; their
  // surface lies inside the display frame (4 pixels each way with the default skin).
  for (ID id : {ID::SCORE_ID, ID::BAR_STRIP_ID, ID::FILE_NAME_ID}) {
    const Control_record& r = Control(id);
    EXPECT_EQ(std::tie(r.inner_width, r.inner_height), std::make_tuple(r.width - 8, r.height - 8))
        << control_ids::Image(id);
  }
  // The song name's surface is 16 high and the bar strip's 18, which gives the 26-high strip box
  // in the placement tables.
  EXPECT_EQ(Control(ID::FILE_NAME_ID).inner_height, 16);
  EXPECT_EQ(Control(ID::BAR_STRIP_ID).inner_height, 18);
}

TEST_F(Layout_test, Labels_are_fitted_to_their_text_and_the_hertz_label_keeps_its_size) {
  Create();
  for (ID id : {ID::TRANSPOSITION_LABEL_ID, ID::OCTAVE_SHIFT_LABEL_ID, ID::MELODY_VOLUME_LABEL_ID,
                ID::ACCOMPANIMENT_VOLUME_LABEL_ID, ID::LOOP_FROM_LABEL_ID, ID::LOOP_TO_LABEL_ID}) {
    const Control_record& r = Control(id);
    TEXTMETRICA metrics{};
    GetTextMetricsA(r.window_dc, &metrics);
    const std::string& text = controls::Part_of<controls::Text_part>(Control(id)).text;
    // Label width is the text's width in the label's own window DC and height is the font's
    // tmHeight, so these follow the machine's fonts rather than fixed numbers.
    EXPECT_EQ(r.width, controls::Text_width(text, r.window_dc)) << control_ids::Image(id);
    EXPECT_EQ(r.height, metrics.tmHeight) << control_ids::Image(id);
    EXPECT_GT(r.width, 0);
  }
  // The hertz label keeps a set 35 x 22, which lets it appear in the font-independent placement
  // tables.
  EXPECT_EQ(std::tie(Control(ID::HERTZ_LABEL_ID).width, Control(ID::HERTZ_LABEL_ID).height),
            std::make_tuple(35, 22));
}

// ---- Placement -------------------------------------------------------------

using Placed = std::vector<std::pair<ID, Box>>;

// Controls whose place depends on pictures only, not on the fonts of the machine,
// at the default skin's sizes (buttons 60 x 40, small 20 x 20, display frame 4).
const Placed default_at_703_535 = {
    {ID::MICROPHONE_VOLUME_ID, {15, 15, 20, 100}},
    {ID::LEVEL_METER_ID, {38, 15, 26, 108}},
    {ID::SPECTRUM_ID, {69, 15, 288, 108}},
    {ID::PITCH_ID, {362, 15, 86, 30}},
    {ID::NOTE_NAME_ID, {362, 50, 93, 53}},
    {ID::OCTAVE_ID, {458, 50, 38, 53}},
    {ID::HERTZ_LABEL_ID, {451, 15, 35, 22}},
    {ID::HELP_ID, {631, 15, 60, 40}},
    {ID::PARAMETERS_ID, {568, 15, 60, 40}},
    {ID::WEB_SITE_ID, {631, 58, 60, 40}},
    {ID::OPTIONS_ID, {568, 58, 60, 40}},
    {ID::ZOOM_PLUS_ID, {671, 128, 20, 20}},
    {ID::ZOOM_MINUS_ID, {671, 151, 20, 20}},
    {ID::SCROLL_PLUS_ID, {671, 176, 20, 20}},
    {ID::EXIT_ID, {631, 480, 60, 40}},
    {ID::LYRICS_ID, {497, 414, 129, 106}},
    {ID::TIME_ZOOM_PLUS_ID, {15, 414, 20, 20}},
    {ID::TIME_ZOOM_MINUS_ID, {38, 414, 20, 20}},
    {ID::FREEZE_ID, {15, 436, 60, 40}},
    {ID::CLEAR_ID, {78, 436, 60, 40}},
    {ID::RECORD_ID, {15, 478, 60, 40}},
    {ID::BAR_STRIP_ID, {15, 386, 653, 26}},
    {ID::SCORE_ID, {15, 128, 653, 255}},
    {ID::SCROLL_MINUS_ID, {671, 363, 20, 20}},
    {ID::VERTICAL_SCROLLBAR_ID, {672, 198, 18, 163}},
    {ID::CENTRE_ID, {671, 389, 20, 20}},
};
// At 1000 x 800 the left-hand controls stay put. The right column moves right by 1000 - 703 = 297
// (help from 631 to 928) and the bottom band moves down by 800 - 535 = 265 (exit from 480 to 745).
// The note view takes both gains: 653 + 297 = 950 wide and 255 + 265 = 520 high.
const Placed default_at_1000_800 = {
    {ID::MICROPHONE_VOLUME_ID, {15, 15, 20, 100}},
    {ID::NOTE_NAME_ID, {362, 50, 93, 53}},
    {ID::HELP_ID, {928, 15, 60, 40}},
    {ID::OPTIONS_ID, {865, 58, 60, 40}},
    {ID::ZOOM_PLUS_ID, {968, 128, 20, 20}},
    {ID::SCROLL_PLUS_ID, {968, 176, 20, 20}},
    {ID::EXIT_ID, {928, 745, 60, 40}},
    {ID::LYRICS_ID, {794, 679, 129, 106}},
    {ID::TIME_ZOOM_MINUS_ID, {38, 679, 20, 20}},
    {ID::RECORD_ID, {15, 743, 60, 40}},
    {ID::BAR_STRIP_ID, {15, 651, 950, 26}},
    {ID::SCORE_ID, {15, 128, 950, 520}},
    {ID::SCROLL_MINUS_ID, {968, 628, 20, 20}},
    {ID::VERTICAL_SCROLLBAR_ID, {969, 198, 18, 428}},
    {ID::CENTRE_ID, {968, 654, 20, 20}},
};
// Larger buttons (80 x 50), small buttons of odd size (25 x 31) and a horizontal scrollbar
// taller than them (41), which raises the top of the bottom band by 5.
void Larger_pictures() {
  Add_family(Bitmap_id::LARGE_BUTTON_OFF_ID, 4, 80, 50);
  Add_family(Bitmap_id::SMALL_BUTTON_OFF_ID, 4, 25, 31);
  Add_picture(Bitmap_id::HORIZONTAL_SCROLLBAR_LEFT_ID, 4, 41);
  Add_picture(Bitmap_id::HORIZONTAL_SCROLLBAR_MIDDLE_ID, 1, 41);
  Add_picture(Bitmap_id::HORIZONTAL_SCROLLBAR_RIGHT_ID, 4, 41);
}
// The right column moves left by the 20 extra button width (help from 631 to 611), and the note
// view narrows by the 5 extra small-button width, 653 to 648. Record keeps 60 x 40 because it uses
// its own pictures, not the large-button family.
const Placed larger_at_703_535 = {
    {ID::HELP_ID, {611, 15, 80, 50}},
    {ID::OPTIONS_ID, {528, 68, 80, 50}},
    {ID::ZOOM_PLUS_ID, {666, 128, 25, 31}},
    {ID::SCROLL_PLUS_ID, {666, 198, 25, 31}},
    {ID::EXIT_ID, {611, 470, 80, 50}},
    {ID::LYRICS_ID, {477, 414, 129, 106}},
    {ID::TIME_ZOOM_MINUS_ID, {43, 414, 25, 31}},
    {ID::FREEZE_ID, {15, 447, 80, 50}},
    {ID::CLEAR_ID, {98, 447, 80, 50}},
    {ID::RECORD_ID, {15, 499, 60, 40}},
    {ID::BAR_STRIP_ID, {15, 381, 648, 26}},
    {ID::SCORE_ID, {15, 128, 648, 250}},
    {ID::SCROLL_MINUS_ID, {666, 347, 25, 31}},
    {ID::VERTICAL_SCROLLBAR_ID, {669, 231, 18, 114}},
    {ID::CENTRE_ID, {666, 379, 25, 31}},
};

TEST_F(Layout_test, Places_the_controls_from_the_client_area_step_by_step) {
  const struct {
    const char* name;
    void (*skin)();
    int width, height;
    const Placed& placed;
  } cases[] = {
      {"default skin, smallest window", [] {}, 703, 535, default_at_703_535},
      {"default skin, larger window", [] {}, 1000, 800, default_at_1000_800},
      {"larger buttons", Larger_pictures, 703, 535, larger_at_703_535},
  };
  // Each case applies its skin pictures before Create, resizes, then compares the listed boxes. At
  // the end of the loop body the controls are destroyed and the default skin reloaded, so the next
  // case starts from default pictures.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.skin();
    Create();
    Resize_to(c.width, c.height);
    for (const auto& [id, box] : c.placed) EXPECT_EQ(Box_of(id), box) << control_ids::Image(id);
    // Note view: 15 pixels from the left, 3 left of the right column, the bar strip 3 below.
    const Control_record& score = Control(ID::SCORE_ID);
    // With the default skin at 703 x 535: 15 + 653 + 3 = 671 is the zoom buttons' x, and 128 + 255
    // + 3 = 386 is the bar strip's y.
    EXPECT_EQ(score.x + score.width + 3, Control(ID::ZOOM_PLUS_ID).x);
    EXPECT_EQ(score.y + score.height + 3, Control(ID::BAR_STRIP_ID).y);
    controls::Destroy_all();
    skin_file::Load_default_skin();
  }
}

TEST_F(Layout_test, The_bottom_band_hangs_from_the_lyrics_panel_and_the_volume_column) {
  Create();
  Resize_to(900, 650);
  const Control_record &lyrics = Control(ID::LYRICS_ID), &melody = Control(ID::MELODY_VOLUME_ID),
                       &accompaniment = Control(ID::ACCOMPANIMENT_VOLUME_ID),
                       &melody_label = Control(ID::MELODY_VOLUME_LABEL_ID),
                       &accompaniment_label = Control(ID::ACCOMPANIMENT_VOLUME_LABEL_ID);
  // v is the volume column's width, the wider of the melody fader and its label. Labels are placed
  // right to left from the lyrics panel, each leaving half its spare width within v plus 5 pixels
  // to its right neighbour.
  const int v = std::max(melody.width, melody_label.width);
  EXPECT_EQ(melody_label.x, lyrics.x - melody_label.width - ((v - melody_label.width) / 2 + 5));
  // The fader is centred under its label, with integer division dropping any half pixel, and
  // starts 2 rows below the label.
  EXPECT_EQ(melody.x, melody_label.x + (melody_label.width - melody.width) / 2);
  EXPECT_EQ(melody.y, melody_label.y + melody_label.height + 2);
  EXPECT_EQ(melody.y + melody.height, lyrics.y + lyrics.height)
      << "the melody fader reaches the panel's bottom";
  EXPECT_EQ(accompaniment.height, melody.height);
  EXPECT_EQ(accompaniment.inner_height, accompaniment.height) << "its back buffer follows";
  EXPECT_EQ(accompaniment_label.x,
            melody_label.x - accompaniment_label.width - ((v - accompaniment_label.width) / 2 + 5));
  // volume_left is the accompaniment column's left edge, found by undoing the fader's centring.
  // The transposition edit ends 5 left of it and the horizontal scrollbar 2 left of it.
  const int volume_left = accompaniment.x - (v - accompaniment.width) / 2;
  const Control_record& transposition = Control(ID::TRANSPOSITION_EDIT_ID);
  EXPECT_EQ(transposition.x + transposition.width + 5, volume_left);
  // The transposition edit sits 2 below a band counted from the accompaniment label's top, as tall
  // as the taller of the horizontal scrollbar and the small time-zoom button.
  EXPECT_EQ(transposition.y,
            accompaniment_label.y +
                std::max(Control(ID::HORIZONTAL_SCROLLBAR_ID).height, Control(ID::TIME_ZOOM_PLUS_ID).height) +
                2);
  const Control_record& scrollbar = Control(ID::HORIZONTAL_SCROLLBAR_ID);
  EXPECT_EQ(scrollbar.x + scrollbar.width + 2, volume_left) << "the lift ends 2 left of the volume column";
  const Control_record& counter = Control(ID::COUNTER_ID);
  EXPECT_EQ(counter.x + counter.width + 5, Control(ID::TRANSPOSITION_LABEL_ID).x);
  // Stop's bottom lines up with the counter's, and stop sits three steps of 30 plus a 3 gap right
  // of load.
  EXPECT_EQ(Control(ID::STOP_ID).y + Control(ID::STOP_ID).height, counter.y + counter.height);
  EXPECT_EQ(Control(ID::LOAD_ID).x + 3 * (30 + 3), Control(ID::STOP_ID).x);
  const Control_record& file_name = Control(ID::FILE_NAME_ID);
  // The song name starts under load and ends 5 left of the accompaniment fader; the loop toggle
  // sits 3 left of its from label and is centred on it vertically.
  EXPECT_EQ(file_name.x, Control(ID::LOAD_ID).x);
  EXPECT_EQ(file_name.x + file_name.width + 5, accompaniment.x);
  const Control_record& loop = Control(ID::LOOP_ID);
  const Control_record& from = Control(ID::LOOP_FROM_LABEL_ID);
  EXPECT_EQ(loop.x + loop.width + 3, from.x);
  EXPECT_EQ(loop.y, from.y + (from.height - loop.height) / 2);
}

TEST_F(Layout_test, The_version_text_goes_below_the_note_name) {
  Create();
  // The rectangle starts at the note name's left, 362, and 5 below its bottom (50 + 53 = 103), and
  // it is 200 x 24.
  const RECT r = Version_rectangle();
  EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom), std::make_tuple(362, 108, 562, 132));
}

// Huge buttons, small buttons wider than the window and a scrollbar taller than it: the
// sizes and places written with max(0, ...) stop at 0, nothing fails.
TEST_F(Layout_test, Pictures_too_large_for_the_window_give_empty_views_not_failures) {
  // Large buttons of 700 x 300, small buttons 800 wide and a 1000-high horizontal scrollbar, all
  // in the 703 x 535 window.
  Add_family(Bitmap_id::LARGE_BUTTON_OFF_ID, 4, 700, 300);
  Add_family(Bitmap_id::SMALL_BUTTON_OFF_ID, 4, 800, 20);
  Add_picture(Bitmap_id::HORIZONTAL_SCROLLBAR_LEFT_ID, 4, 1000);
  Add_picture(Bitmap_id::HORIZONTAL_SCROLLBAR_MIDDLE_ID, 1, 1000);
  Add_picture(Bitmap_id::HORIZONTAL_SCROLLBAR_RIGHT_ID, 4, 1000);
  Create();
  const Placed expected = {
      {ID::ZOOM_PLUS_ID, {0, 623, 800, 20}},
      {ID::EXIT_ID, {0, 220, 700, 300}},
      {ID::BAR_STRIP_ID, {15, 0, 0, 26}},
      {ID::SCORE_ID, {15, 623, 0, 0}},
      {ID::VERTICAL_SCROLLBAR_ID, {391, 693, 18, 0}},
      {ID::HELP_ID, {-9, 15, 700, 300}},
  };
  // Places are not clamped: help's x goes to -9 and the zoom button to row 623, beyond the
  // 535-high window.
  for (const auto& [id, box] : expected) EXPECT_EQ(Box_of(id), box) << control_ids::Image(id);
  for (ID id : {ID::SCORE_ID, ID::BAR_STRIP_ID, ID::HORIZONTAL_SCROLLBAR_ID, ID::VERTICAL_SCROLLBAR_ID,
                ID::FILE_NAME_ID}) {
    const Control_record& r = Control(id);
    EXPECT_GE(r.inner_width, 0) << control_ids::Image(id);
    EXPECT_GE(r.inner_height, 0) << control_ids::Image(id);
    RECT shown{};
    // The real window's client width must match the record, with a negative width shown as 0.
    GetClientRect(r.window, &shown);
    EXPECT_EQ(shown.right, std::max(r.width, 0)) << control_ids::Image(id);
  }
  EXPECT_EQ(Control(ID::SCORE_ID).inner_width, 0);
}

TEST_F(Layout_test, Nothing_is_placed_without_the_level_fader_or_without_a_client_area) {
  controls::Register_class();
  controls::Create_display(ID::LEVEL_METER_ID, false, {}, 10, 10, nullptr, false);
  // With only the level meter present, Place_controls leaves it alone, so it keeps its creation
  // box 0, 0, 10, 10.
  Place_controls();
  EXPECT_EQ(Box_of(ID::LEVEL_METER_ID), Box(0, 0, 10, 10));
  controls::Destroy_all();

  Create();
  headless::Resize(main_, 800, 600, true);
  headless::Pump();
  // Exit's x is set to a sentinel so any placement during the minimised call would show up; the
  // true argument above minimised the window.
  Control(ID::EXIT_ID).x = -1;
  Place_controls();
  EXPECT_EQ(Control(ID::EXIT_ID).x, -1) << "a minimised window has no client area";
}

TEST_F(Layout_test, A_missing_control_is_a_programming_error) {
  controls::Register_class();
  Add_picture(Bitmap_id::FADER_TRACK_START_ID, 20, 10);
  // Only the microphone fader exists, with one picture added so it can be made. Placing then meets
  // a missing control and must throw CONSTRAINT_ERROR with VOLUME_ID in its message.
  controls::Create_fader(ID::MICROPHONE_VOLUME_ID, false, false, Bitmap_id::FADER_TRACK_START_ID,
                         Bitmap_id::FADER_TRACK_MIDDLE_ID, Bitmap_id::FADER_TRACK_END_ID,
                         Bitmap_id::FADER_THUMB_OFF_ID, Bitmap_id::FADER_THUMB_ON_ID,
                         Bitmap_id::FADER_THUMB_OFF_ID, 0, 10, 0, 0);
  try {
    Place_controls();
    // Reached only if Place_controls returns normally.
    ADD_FAILURE() << "no error";
  } catch (const common_types::CONSTRAINT_ERROR& error) {
    EXPECT_THAT(error.Message(), ::testing::HasSubstr("VOLUME_ID"));
  }
}

// ---- Size changes ------------------------------------------------------------

TEST_F(Layout_test, The_window_keeps_at_least_703_by_535_and_the_layout_follows_its_size) {
  Create();
  const struct {
    // Each dimension is raised to its own minimum separately: 704 x 400 becomes 704 x 535 and 500
    // x 900 becomes 703 x 900. Sizes at or above the minimum pass through unchanged.
    int asked_width, asked_height, width, height;
  } cases[] = {
      {600, 400, 703, 535}, {702, 534, 703, 535}, {703, 535, 703, 535},
      {704, 400, 704, 535}, {500, 900, 703, 900}, {1024, 768, 1024, 768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked_width) + " x " + std::to_string(c.asked_height));
    Resize_to(c.asked_width, c.asked_height);
    EXPECT_EQ(Client_size(), std::make_pair(c.width, c.height));
    EXPECT_EQ(std::make_pair(Window_width(), Window_height()), std::make_pair(c.width, c.height));
    // Exit keeps its distance from the bottom-right corner: at 703 x 535 it sits at 703 - 72 =
    // 631, 535 - 55 = 480.
    EXPECT_EQ(std::tie(Control(ID::EXIT_ID).x, Control(ID::EXIT_ID).y),
              std::make_tuple(c.width - 72, c.height - 55));
    BITMAP background{};
    // The back buffer's selected bitmap must have been restretched to the new client size.
    GetObjectA(GetCurrentObject(back_, OBJ_BITMAP), sizeof background, &background);
    EXPECT_EQ(std::tie(background.bmWidth, background.bmHeight), std::tie(c.width, c.height));
    // Every control window is where its record says, the note view with a surface of its new size.
    const Control_record& score = Control(ID::SCORE_ID);
    RECT shown{};
    GetClientRect(score.window, &shown);
    EXPECT_EQ(std::tie(shown.right, shown.bottom), std::tie(score.width, score.height));
    // The note view's memory bitmap is rebuilt at its inner size, so later drawing has a surface
    // of the new size.
    GetObjectA(GetCurrentObject(score.memory_dc, OBJ_BITMAP), sizeof background, &background);
    EXPECT_EQ(std::tie(background.bmWidth, background.bmHeight),
              std::tie(score.inner_width, score.inner_height));
    POINT corner{0, 0};
    // Mapping exit's client origin through screen coordinates into the main window's client
    // coordinates checks that the real window moved to the record's x and y.
    ClientToScreen(Control(ID::EXIT_ID).window, &corner);
    ScreenToClient(main_, &corner);
    EXPECT_EQ(std::tie(corner.x, corner.y), std::tie(Control(ID::EXIT_ID).x, Control(ID::EXIT_ID).y));
  }
}

TEST_F(Layout_test, The_stored_size_starts_at_the_minimum) {
  // Nothing is created or resized here, so the stored size is the minimum from the start; this
  // also depends on TearDown's Reset_for_tests having run after earlier tests.
  EXPECT_EQ(std::make_pair(Window_width(), Window_height()), std::make_pair(703, 535));
}

}  // namespace
}  // namespace lirko::layout
