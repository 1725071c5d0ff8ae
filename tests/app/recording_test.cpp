// The whole program recording: REC. and its file on every way out, a full disk,
// a name the save dialog did not give.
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
using ::testing::ElementsAre;
using ID = control_ids::Control_id;
using app_testing::App_test;

// A disk that fills during REC: the recording stops with its file whole, the
// lamp goes out, the singer is told, and singing goes on being drawn.
TEST_F(App_test, A_disk_that_fills_during_a_recording_stops_it_and_the_program_goes_on) {
  main_procedure::Start_up();
  Answer_the_file_dialog(Path("take"));
  Click(ID::RECORD_ID);
  ASSERT_TRUE(pitch_analysis::Is_recording());
  Run_for(300);
  rlimit previous{};
  ::getrlimit(RLIMIT_FSIZE, &previous);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit full = previous;
  full.rlim_cur = std::filesystem::file_size(Path("take.wav")) + 10000;  // the log is smaller
  ::setrlimit(RLIMIT_FSIZE, &full);
  Run_for(1000);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(pitch_analysis::Is_recording());
  EXPECT_THAT(Box_texts(),
              ElementsAre(::testing::StartsWith("The recording stopped: the file could not be written.")));
  EXPECT_FALSE(Quit_posted());
  const std::int32_t drawn = voice_history::Newest_pitch_time();
  Run_for(300);
  EXPECT_GT(voice_history::Newest_pitch_time(), drawn);
  main_procedure::Shut_down();
  Expect_whole_wave("take.wav", "disk full");
}

TEST_F(App_test, Recording_is_finished_on_every_way_out) {
  const std::vector<std::pair<std::string, std::function<void()>>> ways_out = {
      {"Exit", [] { Click(ID::EXIT_ID); }},
      {"title bar", [] { headless::Close(Main()); }},
      // No control has the number past the last one.
      {"failed command",
       [] { SendMessageA(Main(), WM_BUTTON_CLICKED, static_cast<WPARAM>(control_ids::Control_id_count), 0); }},
  };
  for (const auto& [way, leave] : ways_out) {
    main_procedure::Start_up();
    Answer_the_file_dialog(Path("take"));
    Click(ID::RECORD_ID);
    ASSERT_TRUE(pitch_analysis::Is_recording());
    Run_for(500);
    leave();
    headless::Pump();
    main_procedure::Shut_down();
    Expect_whole_wave("take.wav", way);
    Reset_program();
  }
}

TEST_F(App_test, Rec_pressed_again_ends_a_whole_wave_file) {
  main_procedure::Start_up();
  Answer_the_file_dialog(Path("take"));
  Click(ID::RECORD_ID);
  ASSERT_TRUE(pitch_analysis::Is_recording());
  Run_for(1000);
  Click(ID::RECORD_ID);
  EXPECT_FALSE(pitch_analysis::Is_recording());
  Expect_whole_wave("take.wav", "stopped");
  EXPECT_GT(Read_file("take.wav").size(), 44u + 8820u);  // a tenth of a second of sound at least
  main_procedure::Shut_down();
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

// Switching the analysis restarts capture at the same rate: the recording goes
// on, each analysis's buffers adding to the one file, only the first buffer of
// each start left out.
TEST_F(App_test, A_recording_goes_on_across_a_change_of_analysis) {
  main_procedure::Start_up();
  Answer_the_file_dialog(Path("take"));
  Click(ID::RECORD_ID);
  ASSERT_TRUE(pitch_analysis::Is_recording());
  for (const int analysis_entry : {1, 0}) {
    Run_for(1000);
    dialog_answers::Next_dialog([analysis_entry](HWND box) {
      dialog_input::Select(GetDlgItem(box, 305), analysis_entry);
      dialog_input::Press_enter(box);
    });
    Click(ID::OPTIONS_ID);
    EXPECT_TRUE(pitch_analysis::Is_recording());
  }
  Run_for(1000);
  Click(ID::RECORD_ID);
  Expect_whole_wave("take.wav", "stopped");
  // 3 s at 44100 Hz, less a 46 ms and a 12 ms buffer and the sound still in buffers at the end.
  EXPECT_GT(Read_file("take.wav").size(), 44u + 2 * 44100 * 29 / 10);
  main_procedure::Shut_down();
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

// The save dialog asks about the name it was given; the ".wav" file made from
// another name is asked about here.
TEST_F(App_test, Rec_asks_before_replacing_a_wave_file_the_dialog_did_not_name) {
  struct Case {
    std::string typed;
    int answer;
    bool asked, recording;
  };
  const std::vector<Case> cases = {
      {"take", IDNO, true, false}, {"take", IDYES, true, true}, {"take.wav", IDNO, false, true}};
  for (const Case& c : cases) {
    Write_file("take.wav", "earlier take");
    std::vector<Message_box> asked;
    Set_box_presenter([&asked, &c](const Message_box& box) {
      asked.push_back(box);
      return c.answer;
    });
    main_procedure::Start_up();
    Answer_the_file_dialog(Path(c.typed));
    Click(ID::RECORD_ID);
    EXPECT_EQ(pitch_analysis::Is_recording(), c.recording) << c.typed << c.answer;
    main_procedure::Shut_down();
    Set_box_presenter({});
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << c.typed << c.answer;
    if (c.asked) {
      EXPECT_EQ(asked[0].text, "\"" + Path("take.wav") + "\" already exists.\n\rReplace it?");
      EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION);
    }
    EXPECT_EQ(Read_file("take.wav") == "earlier take", !c.recording) << c.typed << c.answer;
    Reset_program();
  }
}

}  // namespace
}  // namespace lirko
