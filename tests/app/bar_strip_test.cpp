// The whole program and the bar strip: clicks on passed bars, their edges, the
// lyrics after a jump, and bars dragged onto the loop edits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.hpp"
#include "app/command_line.hpp"
#include "app/commands.hpp"
#include "app/main_procedure.hpp"
#include "app/main_window.hpp"
#include "dialogs/settings.hpp"
#include "display/note_view.hpp"
#include "display/layout.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "platform/system/registry.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "platform/audio/mixer.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "song/player_tick.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/song/midi_writer.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/mic_volume.hpp"

namespace lirko {
namespace {

using namespace platform;
using ID = control_ids::Control_id;
using app_testing::App_test;

TEST_F(App_test, A_click_on_a_passed_bar_seeks_there_and_a_drop_on_the_loop_end_sets_it_within_range) {
  main_procedure::Start_up();
  Load_demo_song();
  Click(ID::PLAY_ID);
  Run_for(8000);
  std::vector<std::tuple<std::int32_t, voice_history::Passed_bar>> bars;  // x of each bar's first column
  for (std::int32_t x = 0; x < 4000; ++x) {
    const auto bar = main_window::Note_view().Bar_at(x);
    if (bar && (bars.empty() || std::get<1>(bars.back()).number != bar->number)) bars.emplace_back(x, *bar);
  }
  ASSERT_GE(bars.size(), 3u);
  const auto& [x1, first] = bars[0];
  const auto& [x2, second] = bars[1];
  const auto& [x3, third] = bars[2];
  Send(WM_LBUTTONDOWN, ID::BAR_STRIP_ID, x2);
  Send(WM_LBUTTONUP, ID::BAR_STRIP_ID, x2);
  Run_for(10);
  EXPECT_GE(player::Position(), second.position);
  EXPECT_LT(player::Position(), third.position);
  EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);

  // Dropped as it is, then below the loop start: the edit's range holds.
  const LPARAM dropped = controls::NUMBER_EDIT_DROPPED;
  Send(WM_LBUTTONDOWN, ID::BAR_STRIP_ID, x3);
  Send(WM_NUMBER_EDIT_CHANGED, ID::LOOP_END_BAR_ID, dropped);
  EXPECT_EQ(controls::Get_number_value(ID::LOOP_END_BAR_ID), third.number);
  controls::Set_number_value(ID::LOOP_START_BAR_ID, second.number);
  Send(WM_NUMBER_EDIT_CHANGED, ID::LOOP_START_BAR_ID);
  Send(WM_LBUTTONDOWN, ID::BAR_STRIP_ID, x1);
  Send(WM_NUMBER_EDIT_CHANGED, ID::LOOP_END_BAR_ID, dropped);
  EXPECT_EQ(controls::Get_number_value(ID::LOOP_END_BAR_ID), second.number);
  // The player got the clamped end: from the loop start it plays that one bar and stops.
  Click(ID::STOP_ID);
  Click(ID::PLAY_ID);
  Run_for(third.position - second.position + 1000);
  EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
  main_procedure::Shut_down();
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

// The strip's frame is not part of its columns: a click near the end of a bar,
// or near its start, is on that bar.
TEST_F(App_test, A_click_near_either_end_of_a_bar_is_on_that_bar) {
  main_procedure::Start_up();
  Load_demo_song();
  Click(ID::PLAY_ID);
  Run_for(8000);
  const controls::Control_record& strip = *controls::Find_control(ID::BAR_STRIP_ID);
  ASSERT_GT(strip.frame_width, 0);
  note_view::Note_view& view = main_window::Note_view();
  std::vector<voice_history::Passed_bar> bars;
  for (std::int32_t x = 0; x < strip.width; ++x) {
    const auto bar = view.Bar_at(x);
    if (bar && (bars.empty() || bars.back().number != bar->number)) bars.push_back(*bar);
  }
  ASSERT_GE(bars.size(), 3u);
  const voice_history::Passed_bar second = bars[1], third = bars[2];
  // Window x of the bar's first and last columns as the strip draws them, one
  // column in: a column is 15 ms wide and the bar edges are rounded to one.
  const std::int32_t first_x = strip.frame_width + view.X_of_time(second.start) + 1;
  const std::int32_t last_x = strip.frame_width + view.X_of_time(third.start) - 2;
  for (const std::int32_t x : {first_x, last_x}) {
    const auto bar = view.Bar_at(x);
    ASSERT_TRUE(bar) << x;
    EXPECT_EQ(bar->number, second.number) << x;
  }
  Send(WM_LBUTTONDOWN, ID::BAR_STRIP_ID, last_x);
  Send(WM_LBUTTONUP, ID::BAR_STRIP_ID, last_x);
  Run_for(10);
  EXPECT_GE(player::Position(), second.position);
  EXPECT_LT(player::Position(), third.position);
  main_procedure::Shut_down();
}

// A jump made from the window (a click on a passed bar) refills the lyrics from
// the new place at once, as the after-seek message of the tick's own jumps does;
// before, the panel kept the lines of where the song was.
TEST_F(App_test, A_click_on_a_passed_bar_shows_the_lyrics_from_there_at_once) {
  main_procedure::Start_up();
  Load_demo_song();
  const controls::Control_record& panel = *controls::Find_control(ID::LYRICS_ID);
  const auto picture = [&] {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < panel.inner_height; ++y)
      for (int x = 0; x < panel.inner_width; ++x) pixels.push_back(GetPixel(panel.memory_dc, x, y));
    return pixels;
  };
  Click(ID::PLAY_ID);
  Run_for(8000);
  std::int32_t x = 0;
  while (x < 4000 && !main_window::Note_view().Bar_at(x)) ++x;
  ASSERT_LT(x, 4000);
  const auto before = picture();
  Send(WM_LBUTTONDOWN, ID::BAR_STRIP_ID, x);
  Send(WM_LBUTTONUP, ID::BAR_STRIP_ID, x);
  EXPECT_NE(picture(), before);  // the lines of seconds ago, not those of 8 s
  main_procedure::Shut_down();
}

TEST_F(App_test, A_bar_dragged_with_the_mouse_sets_the_loop_edit_it_is_let_go_on_and_no_later_step) {
  main_procedure::Start_up();
  Load_demo_song();
  Click(ID::PLAY_ID);
  Run_for(8000);
  // Main window points: the middle of a control, and of a bar in the bar strip.
  const auto centre_of = [](ID id) {
    const controls::Control_record& r = *controls::Find_control(id);
    return POINT{r.x + r.width / 2, r.y + r.height / 2};
  };
  const controls::Control_record& strip = *controls::Find_control(ID::BAR_STRIP_ID);
  const auto bar_point = [&](std::int32_t number) {
    for (std::int32_t x = 0; x < strip.width; ++x) {
      const auto bar = main_window::Note_view().Bar_at(x);
      if (bar && bar->number == number) return POINT{strip.x + x + 3, strip.y + strip.height / 2};
    }
    ADD_FAILURE() << "bar " << number << " is not in the strip";
    return POINT{};
  };
  const auto drag = [](POINT from, POINT to) {
    headless::Mouse_down(Main(), from.x, from.y);
    headless::Mouse_move(Main(), to.x, to.y);
    headless::Mouse_up(Main(), to.x, to.y);
    headless::Pump();
  };

  // Let go over the window, or over a control that tells nothing of a release
  // (the horizontal lift): a wheel notch over the loop start then steps it by one.
  const POINT start = centre_of(ID::LOOP_START_BAR_ID);
  const struct {
    const char* where;
    POINT point;
  } places[] = {{"the window", POINT{2, 2}}, {"the horizontal lift", centre_of(ID::HORIZONTAL_SCROLLBAR_ID)}};
  std::int32_t expected = controls::Get_number_value(ID::LOOP_START_BAR_ID);
  for (const auto& place : places) {
    drag(bar_point(1), place.point);
    headless::Wheel(Main(), start.x, start.y, WHEEL_DELTA);
    headless::Pump();
    EXPECT_EQ(controls::Get_number_value(ID::LOOP_START_BAR_ID), ++expected) << place.where;
  }

  drag(bar_point(3), centre_of(ID::LOOP_END_BAR_ID));
  EXPECT_EQ(controls::Get_number_value(ID::LOOP_END_BAR_ID), 3);
  main_procedure::Shut_down();
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace lirko
