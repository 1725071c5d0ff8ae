// The note names of the pitch axis and the read-outs, through the whole program:
// the microphone sings an A at 220 Hz to a melody of As.
#include <cstdlib>
#include <string>
#include <vector>

#include "display/note_view.hpp"
#include "platform/ui/text.hpp"
#include "tests/app/app_fixture.hpp"

namespace lirko::app_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string Text(ID id) {
  const auto& t = controls::Part_of<controls::Text_part>(*controls::Find_control(id));
  return t.text.substr(0, static_cast<std::size_t>(t.length));
}

int Label_height() {
  const HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, control_ids::Resources().Font_small);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  DeleteDC(dc);
  return metrics.tmHeight;
}

// The dark grey pixels at the left end of the note view's row of `note`, a
// label high: where its name would be written.
std::vector<bool> Axis_ink(std::int32_t note) {
  const HDC dc = controls::Find_control(ID::SCORE_ID)->memory_dc;
  const int h = Label_height();
  const int top = main_window::Note_view().Y_of_pitch(note * 100) - h / 2;
  std::vector<bool> ink;
  for (int y = top; y < top + h; ++y) {
    for (int x = 0; x < 40; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      ink.push_back(r < 120 && std::abs(r - g) < 30 && std::abs(g - b) < 30);
    }
  }
  return ink;
}

bool Has_ink(std::int32_t note) {
  for (const bool dark : Axis_ink(note))
    if (dark) return true;
  return false;
}

void Choose_numbering(int entry) {
  dialog_answers::Next_dialog([entry](HWND box) {
    dialog_input::Select(GetDlgItem(box, 306), entry);
    dialog_input::Click(GetDlgItem(box, IDOK));
  });
  SendMessageA(error_report::Main_window(), WM_BUTTON_CLICKED, static_cast<WPARAM>(ID::OPTIONS_ID), 0);
}

// Fitted to one note, the view names every row; zoomed out, only the Cs.
// Scientific numbering renames the axis at once, the read-outs from the next
// block, and is kept for the next start.
TEST_F(App_test, The_axis_and_read_outs_name_the_sung_and_melody_notes_in_the_numbering_chosen) {
  main_procedure::Start_up();
  Load_song(Song_of("a.mid", {57, 57, 57, 57, 57, 57, 57, 57}));
  Click(ID::PLAY_ID);
  Run_for(1000);
  EXPECT_EQ(Text(ID::NOTE_NAME_ID), "   A");
  EXPECT_EQ(Text(ID::OCTAVE_ID), "2");
  EXPECT_LE(std::abs(std::stoi(Text(ID::CENTS_ID))), 3) << Text(ID::CENTS_ID);
  EXPECT_THAT(Text(ID::MELODY_CENTS_ID), StartsWith("A2 "));
  EXPECT_LE(std::abs(std::stoi(Text(ID::MELODY_CENTS_ID).substr(3))), 3) << Text(ID::MELODY_CENTS_ID);
  ASSERT_GE(main_window::Note_view().View().pixels_per_semitone, Label_height());
  for (const std::int32_t note : {56, 57, 58}) EXPECT_TRUE(Has_ink(note)) << "zoomed in, note " << note;

  for (int i = 0; i < 10; ++i) Click(ID::ZOOM_MINUS_ID);
  Run_for(100);
  ASSERT_LT(main_window::Note_view().View().pixels_per_semitone * 2, Label_height());
  EXPECT_TRUE(Has_ink(60)) << "zoomed out, C";
  EXPECT_FALSE(Has_ink(54)) << "zoomed out, F#";
  const std::vector<bool> c3 = Axis_ink(60);

  Choose_numbering(1);
  EXPECT_THAT(Settings(), HasSubstr("\"ScientificOctaves\" REG_DWORD 1"));
  EXPECT_NE(Axis_ink(60), c3) << "C3 is now C4";
  EXPECT_TRUE(Has_ink(60));
  Run_for(100);
  EXPECT_EQ(Text(ID::OCTAVE_ID), "3");
  EXPECT_THAT(Text(ID::MELODY_CENTS_ID), StartsWith("A3 "));
  Choose_numbering(0);
  EXPECT_EQ(Axis_ink(60), c3);
  main_procedure::Shut_down();
  Reset_program();

  settings::Store_scientific_octaves(true);
  main_procedure::Start_up();
  EXPECT_EQ(main_window::Note_view().View().numbering, note_names::Numbering::scientific);
  main_procedure::Shut_down();
}

}  // namespace
}  // namespace lirko::app_testing
