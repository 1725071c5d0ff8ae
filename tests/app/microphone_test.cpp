// The whole program without a microphone, with one that appears later, and with
// one that goes away while a song plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/main_procedure.hpp"
#include "app/main_window.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/dialogs.hpp"
#include "skin/controls.hpp"
#include "song/player.hpp"
#include "tests/app/app_fixture.hpp"
#include "voice/capture.hpp"
#include "voice/mic_volume.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/voice_history.hpp"

namespace lirko {
namespace {

using namespace platform;
using app_testing::App_test;
using ::testing::HasSubstr;
using ID = control_ids::Control_id;

// The caption of the box start-up shows when no microphone is found; the first test expects it
// exactly once on each start.
constexpr const char* no_microphone_caption = "No microphone !";

// Adds to App_test readers of the shown boxes and of the virtual MIDI output, and a click aimed at
// a skin control's own rectangle.
class Microphone_test : public App_test {
 protected:
  // Keeps the microphone the environment names before any test sets LIRKO_VIRTUAL_MIC to "none",
  // so a test can plug that same one back in.
  void SetUp() override {
    App_test::SetUp();
    microphone_ = std::getenv("LIRKO_VIRTUAL_MIC");  // the fixture's singer
  }

  static std::vector<std::string> Box_captions() {
    std::vector<std::string> captions;
    // Keeps only the captions; the tests also call Take_recorded_boxes alone after start-up to set
    // its boxes aside before what they check.
    for (const auto& box : Take_recorded_boxes()) captions.push_back(box.caption);
    return captions;
  }
  // Times the note comes on in the virtual MIDI output's file.
  int Note_ons(const std::string& note) const {
    const std::string midi = Read_file("midi.txt");
    // Counts each " 90 <note> " in the file: the note-on status on the first MIDI channel, then
    // the note in hex, so "3C" is 60, the scale's first note. Each search starts one past the last
    // hit, so every hit counts once; a missing file reads as "" and gives 0.
    int count = 0;
    for (auto at = midi.find(" 90 " + note + " "); at != std::string::npos;
         at = midi.find(" 90 " + note + " ", at + 1))
      ++count;
    return count;
  }
  static void Click_on(ID id) {
    const controls::Control_record& record = *controls::Find_control(id);
    // Presses at the centre of the control's rectangle: a control at x 10, width 20 is pressed at
    // x 20. Pump has the down and up handled before the test goes on.
    const int x = record.x + record.width / 2, y = record.y + record.height / 2;
    headless::Mouse_down(Main(), x, y);
    headless::Mouse_up(Main(), x, y);
    headless::Pump();
  }

  std::string microphone_;
};

TEST_F(Microphone_test, Without_any_microphone_the_program_says_so_once_and_still_plays_and_loops_a_song) {
  // Start-up finds no microphone. The first run chooses the MIDI device through its dialog and
  // stores it; the second run reads it back, as the check on Settings after the loop shows.
  Set_env("LIRKO_VIRTUAL_MIC", "none");
  for (const char* run : {"first run, the dialog chooses the MIDI device", "second run, from the store"}) {
    SCOPED_TRACE(run);
    main_procedure::Start_up();
    EXPECT_THAT(Box_captions(), ::testing::ElementsAre(no_microphone_caption));
    EXPECT_FALSE(Quit_posted());
    EXPECT_FALSE(capture::Is_capturing());
    main_procedure::Shut_down();
    // Starts the program anew between runs while the settings store is kept for the second run.
    Reset_program();
  }
  EXPECT_THAT(Settings(), HasSubstr("\"MidiStr\" REG_SZ \"Lirko virtual MIDI output\""));

  main_procedure::Start_up();
  Take_recorded_boxes();
  Load_song(Song_of("scale.mid", {60, 62, 64, 65, 67, 69, 71, 72}));
  // Loop on, with the loop ending at bar 1; the change notice follows the new number so the window
  // takes the new end bar.
  Click_on(ID::LOOP_ID);
  controls::Set_number_value(ID::LOOP_END_BAR_ID, 1);
  Send(WM_NUMBER_EDIT_CHANGED, ID::LOOP_END_BAR_ID);
  Click(ID::PLAY_ID);
  Run_for(5000);  // two and a half times round the first bar
  EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);
  // The looped position stays inside the first bar (2000 ms, by the comment above) with 100 ms to
  // spare.
  EXPECT_LT(player::Position(), 2100);
  // Note 60 (3C) opens each pass, at 0, 2000 and 4000 ms, hence 3 in 5000 ms; 43 is 67, the fifth
  // note.
  EXPECT_EQ(Note_ons("3C"), 3);
  EXPECT_EQ(Note_ons("43"), 0);                // the second bar is never reached
  EXPECT_GE(main_window::View_clock(), 5000);  // the note view scrolls with the song

  // Without a microphone REC starts nothing and says why in one box.
  Click(ID::RECORD_ID);
  EXPECT_FALSE(pitch_analysis::Is_recording());
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(HasSubstr("Nothing can be recorded without a microphone.")));
  main_procedure::Shut_down();
}

TEST_F(Microphone_test, A_microphone_chosen_in_the_parameters_starts_the_listening) {
  Set_env("LIRKO_VIRTUAL_MIC", "none");
  main_procedure::Start_up();
  Take_recorded_boxes();
  // The microphone the fixture began with becomes available only after start-up, so only the
  // parameters dialog can pick it.
  Set_env("LIRKO_VIRTUAL_MIC", microphone_.c_str());  // plugged in
  std::string listed;
  dialog_answers::Next_dialog([&listed](HWND box) {
    // Control 300 of the parameters dialog is taken as the microphone list; Enter accepts the
    // dialog as shown.
    listed = GetDlgItem(box, 300) != nullptr ? "the microphone list" : "no microphone list";
    dialog_input::Press_enter(box);
  });
  Click(ID::PARAMETERS_ID);
  EXPECT_EQ(listed, "the microphone list");
  // Half a second lets capture run and be analysed, so a pitch gets a time above 0.
  Run_for(500);
  EXPECT_TRUE(capture::Is_capturing());
  EXPECT_GT(voice_history::Newest_pitch_time(), 0);
  EXPECT_THAT(Settings(), HasSubstr("\"MicroStr\" REG_SZ \"Lirko virtual microphone\""));
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
  main_procedure::Shut_down();
}

TEST_F(Microphone_test,
       A_microphone_lost_while_playing_stops_the_song_with_every_note_off_and_offers_the_parameters) {
  // answer names the pass in traces, button is what the lost-microphone box returns, and
  // listening_again says whether capture and the mixer should be back.
  struct Case {
    const char* answer;
    int button;
    bool listening_again;
  };
  for (const Case c : {Case{"No", IDNO, false}, Case{"Yes", IDYES, true}}) {
    SCOPED_TRACE(c.answer);
    // Set before Start_up so the virtual microphone goes away during the run: play is still on at
    // 1500 ms and stopped by 2500 ms.
    Set_env("LIRKO_VIRTUAL_MIC_LOST_AFTER", "2");
    main_procedure::Start_up();
    Load_demo_song();
    Answer_the_file_dialog(Path("take.wav"));
    Click(ID::RECORD_ID);
    ASSERT_TRUE(pitch_analysis::Is_recording());
    Click(ID::PLAY_ID);
    Run_for(1500);
    ASSERT_EQ(player::Player_State(), player::Play_state::PLAYING);
    // Only MIDI written after this size counts as sent on the loss.
    const std::size_t before_loss = Read_file("midi.txt").size();
    std::vector<Message_box> boxes;
    // It captures locals of this pass. It answers only the lost-microphone box with the case's
    // button, and every other box with IDOK.
    Set_box_presenter([&boxes, &c](const Message_box& box) {
      boxes.push_back(box);
      return box.caption == "Microphone lost" ? c.button : IDOK;
    });
    bool parameters_shown = false;
    dialog_answers::Next_dialog([&parameters_shown](HWND box) {
      parameters_shown = true;
      dialog_input::Press_enter(box);
    });
    Run_for(1000);

    EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
    EXPECT_EQ(player::Position(), 0);
    const std::string after_loss = Read_file("midi.txt").substr(before_loss);
    // Each is control change 120 with value 0 (all sound off) on the first, tenth and sixteenth
    // channel.
    for (const char* sound_off : {" B0 78 00", " B9 78 00", " BF 78 00"})
      EXPECT_THAT(after_loss, HasSubstr(sound_off));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Microphone lost");
    // MB_TYPEMASK keeps only the button set, so an icon flag does not change the result.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_FALSE(pitch_analysis::Is_recording());
    EXPECT_EQ(parameters_shown, c.listening_again);
    EXPECT_EQ(capture::Is_capturing(), c.listening_again);
    EXPECT_EQ(mic_volume::No_mixer(), !c.listening_again);
    // Dropped before the pass ends, since the presenter refers to boxes and c.
    Set_box_presenter({});
    Expect_whole_wave("take.wav", c.answer);

    // The song plays on without the voice.
    Click(ID::PLAY_ID);
    Run_for(1000);
    EXPECT_GT(player::Position(), 500);
    main_procedure::Shut_down();
    EXPECT_THAT(Log(), HasSubstr("Microphone lost"));
    Reset_program();
    // Drops the parameters answer that the No pass never used, so it cannot answer a dialog of the
    // next pass.
    dialog_answers::Forget();
  }
}

// The question never comes inside another box, where the parameters would
// restart the program under it: it waits until the box is closed.
TEST_F(Microphone_test, A_microphone_lost_while_a_box_is_open_is_asked_about_once_the_box_is_closed) {
  Set_env("LIRKO_VIRTUAL_MIC_LOST_AFTER", "2");
  main_procedure::Start_up();
  Load_demo_song();
  Click(ID::PLAY_ID);
  Run_for(1500);
  std::vector<std::string> asked;
  Set_box_presenter([&asked](const Message_box& box) {
    asked.push_back(box.caption);
    return IDYES;
  });
  std::vector<std::string> asked_in_the_box;
  // Runs the clock while Options is open, so the loss happens inside it. Neither the question nor
  // the parameters may appear there, not even as the box closes.
  dialog_answers::Next_dialog([&](HWND box) {
    Run_for(1000);  // the microphone goes while the Options box is open
    asked_in_the_box = asked;
    EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
    bool parameters_shown = false;
    dialog_answers::Next_dialog([&parameters_shown](HWND parameters) {
      parameters_shown = true;
      dialog_input::Press_enter(parameters);
    });
    dialog_input::Press_escape(box);
    EXPECT_FALSE(parameters_shown);
  });
  Click(ID::OPTIONS_ID);
  EXPECT_THAT(asked_in_the_box, ::testing::IsEmpty());
  // Once Options has closed, the question held back is asked within 200 ms; the Yes answer leads
  // to the parameters.
  Run_for(200);
  EXPECT_THAT(asked, ::testing::ElementsAre("Microphone lost"));
  EXPECT_TRUE(capture::Is_capturing()) << "the parameters chose the microphone again";
  Set_box_presenter({});
  main_procedure::Shut_down();
}

}  // namespace
}  // namespace lirko
