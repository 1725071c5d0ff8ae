// The keys of the main window and the numeric edits, through the whole program
// on the headless host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/commands.hpp"
#include "app/main_procedure.hpp"
#include "app/main_window.hpp"
#include "display/note_view.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "skin/controls.hpp"
#include "song/player.hpp"
#include "song/song.hpp"
#include "tests/app/app_fixture.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko {
namespace {

using namespace platform;
using app_testing::ID;
using player::Play_state;

// Each test starts the whole program and loads the demo song before its body runs, and shuts it
// down afterwards, so every key below acts on a live program.
class Keyboard_test : public app_testing::App_test {
 protected:
  // The base fixture's SetUp runs before Start_up, so the program starts on whatever the fixture
  // has set up.
  void SetUp() override {
    App_test::SetUp();
    main_procedure::Start_up();
    Load_demo_song();
  }
  // The reverse of SetUp: the program is shut down before the base fixture tears down what it set
  // up.
  void TearDown() override {
    main_procedure::Shut_down();
    App_test::TearDown();
  }
  // Pump after the key, so the message is handled before the test reads any state.
  static void Press(WPARAM key) {
    headless::Key(Main(), key);
    headless::Pump();
  }
  // Typed characters, not virtual keys, because commands such as "f" and "F" differ only by case.
  static void Type(const std::string& text) {
    headless::Type(Main(), text);
    headless::Pump();
  }
  // A click without a drag on the middle of a control.
  static void Click_on(ID id) {
    const controls::Control_record& r = *controls::Find_control(id);
    headless::Mouse_down(Main(), r.x + r.width / 2, r.y + r.height / 2);
    headless::Mouse_up(Main(), r.x + r.width / 2, r.y + r.height / 2);
    headless::Pump();
  }
  // The click puts the edit in focus, so the typed text goes into it; the last key then decides
  // the outcome: Enter keeps the number, Escape drops it, as the cases below show.
  static void Type_into(ID id, const std::string& text, WPARAM last_key) {
    Click_on(id);
    Type(text);
    Press(last_key);
  }
  // What the keys change: the player, the freeze, the recording and the note range.
  using State = std::tuple<Play_state, bool, bool, std::int32_t>;
  // A tuple, so one EXPECT_EQ compares all four at once: play state, frozen, recording, pixels per
  // semitone.
  static State Now() {
    return {player::Player_State(), main_window::Commands().Is_frozen(), pitch_analysis::Is_recording(),
            main_window::Note_view().View().pixels_per_semitone};
  }
  // The number of the bar the player is in.
  static std::int32_t Bar_playing() {
    // Walks the bar list while the next bar has already started; at a position equal to bar 3's
    // start this stops on bar 3, not bar 2.
    const song::Bar* bar = main_window::Song().First_bar();
    while (bar->next != nullptr && bar->next->start <= player::Position()) bar = bar->next;
    return bar->number;
  }
};

// The steps run in order and each expects the state left by those before it: "-" takes 2 pixels
// from p, a held "-" 2 more, "+" gives 2 back and "=" restores p, while a held Space changes
// nothing.
TEST_F(Keyboard_test, Each_key_presses_its_button_and_nothing_while_the_button_is_disabled) {
  // Queued before any key is pressed, so a file dialog opened by the steps is answered with
  // take.wav.
  Answer_the_file_dialog(Path("take.wav"));
  // Taken before the steps so the zoom expectations are relative to the starting zoom.
  const std::int32_t p = main_window::Note_view().View().pixels_per_semitone;
  const struct {
    const char* key;
    std::function<void()> press;
    State after;
  } steps[] = {
      {"Space", [] { Press(VK_SPACE); }, {Play_state::PLAYING, false, false, p}},
      {"Space", [] { Press(VK_SPACE); }, {Play_state::PAUSED, false, false, p}},
      {"Space", [] { Press(VK_SPACE); }, {Play_state::PLAYING, false, false, p}},
      {"s", [] { Type("s"); }, {Play_state::STOPPED, false, false, p}},
      {"Space", [] { Press(VK_SPACE); }, {Play_state::PLAYING, false, false, p}},
      {"Home", [] { Press(VK_HOME); }, {Play_state::STOPPED, false, false, p}},
      {"f", [] { Type("f"); }, {Play_state::STOPPED, true, false, p}},
      {"Space while frozen", [] { Press(VK_SPACE); }, {Play_state::STOPPED, true, false, p}},
      {"r while frozen", [] { Type("r"); }, {Play_state::STOPPED, true, false, p}},
      {"F", [] { Type("F"); }, {Play_state::STOPPED, false, false, p}},
      {"R", [] { Type("R"); }, {Play_state::STOPPED, false, true, p}},
      {"r", [] { Type("r"); }, {Play_state::STOPPED, false, false, p}},
      {"-", [] { Type("-"); }, {Play_state::STOPPED, false, false, p - 2}},
      {"- held down",
       [] { headless::Key(Main(), VK_OEM_MINUS, "-", true); },
       {Play_state::STOPPED, false, false, p - 4}},
      {"+", [] { Type("+"); }, {Play_state::STOPPED, false, false, p - 2}},
      {"=", [] { Type("="); }, {Play_state::STOPPED, false, false, p}},
      {"Space held down",
       [] { headless::Key(Main(), VK_SPACE, " ", true); },
       {Play_state::STOPPED, false, false, p}},
  };
  for (const auto& step : steps) {
    step.press();
    headless::Pump();
    // 50 ms of simulated time lets the player tick after each key before the state is compared.
    Run_for(50);
    EXPECT_EQ(Now(), step.after) << step.key;
  }
  // C brings the melody back as the centre button does, the note range with it.
  Click(ID::CENTRE_ID);
  // The state after the centre button, which "c" must bring back in both centre note and zoom.
  const note_view::View_state centred = main_window::Note_view().View();
  Click(ID::SCROLL_PLUS_ID);
  Click(ID::ZOOM_MINUS_ID);
  // Without this move the check on "c" would pass even if the key did nothing.
  ASSERT_NE(main_window::Note_view().View().centre_note, centred.centre_note);
  Type("c");
  EXPECT_EQ(main_window::Note_view().View().centre_note, centred.centre_note);
  EXPECT_EQ(main_window::Note_view().View().pixels_per_semitone, centred.pixels_per_semitone);
}

TEST_F(Keyboard_test, Left_and_Right_jump_to_the_start_of_the_bar_before_or_after_the_one_playing) {
  // The last bar's number, so the Right case can check that the key stops at the song's end; at
  // least 4 bars keep 3 to 4 inside the song.
  std::int32_t last = 1;
  for (const song::Bar* bar = main_window::Song().First_bar(); bar != nullptr; bar = bar->next)
    last = bar->number;
  ASSERT_GE(last, 4);
  // One step each way from a middle bar, then Left on the first bar and Right on the last, which
  // stay where they are.
  const struct {
    std::int32_t from;
    WPARAM key;
    std::int32_t to;
  } cases[] = {
      {3, VK_RIGHT, 4},
      {3, VK_LEFT, 2},
      {1, VK_LEFT, 1},
      {last, VK_RIGHT, last},
  };
  for (const auto& c : cases) {
    // The 100 ms run lets the player move into the bar, and the assert confirms the start was
    // right before the key is tested.
    ASSERT_TRUE(player::Seek_Bar(c.from));
    Run_for(100);
    ASSERT_EQ(Bar_playing(), c.from);
    Press(c.key);
    Run_for(100);
    EXPECT_EQ(Bar_playing(), c.to) << c.from << " " << c.key;
    EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
  }
  // As a click on the bar strip does, a jump ends a freeze.
  Type("f");
  Press(VK_LEFT);
  EXPECT_FALSE(main_window::Commands().Is_frozen());
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
}

TEST_F(Keyboard_test, Keys_do_nothing_while_a_dialog_is_open) {
  const State before = Now();
  // Three command keys and four command letters, all pressed while the dialog is still open.
  const auto press_every_key = [] {
    for (const WPARAM key : {VK_SPACE, VK_HOME, VK_RIGHT}) headless::Key(Main(), key);
    headless::Type(Main(), "frc+");
    headless::Pump();
  };
  const struct {
    const char* dialog;
    std::function<void()> open;
  } cases[] = {
      {"options box",
       [&] {
         // The callback gets the open box, presses the keys, then closes the box with Escape.
         dialog_answers::Next_dialog([&](HWND box) {
           press_every_key();
           dialog_input::Press_escape(box);
         });
         Click(ID::OPTIONS_ID);
       }},
      {"song file dialog",
       [&] {
         // An empty answer cancels the dialog, so no song is loaded and the state can be compared.
         dialog_answers::Next_file_dialog([&](const File_request&) {
           press_every_key();
           return std::optional<std::string>();
         });
         Click(ID::LOAD_ID);
       }},
  };
  for (const auto& c : cases) {
    c.open();
    headless::Pump();
    EXPECT_EQ(Now(), before) << c.dialog;
    // Position 0 shows that Space did not start the player behind the dialog.
    EXPECT_EQ(player::Position(), 0) << c.dialog;
  }
  // Once the box is gone the keys work again.
  Press(VK_SPACE);
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
}

TEST_F(Keyboard_test,
       Numbers_typed_or_wheeled_into_the_edits_reach_the_song_and_the_keys_go_to_the_edit_meanwhile) {
  const auto transposition = [] { return main_window::Note_view().View().transposition; };
  const auto octave_shift = [] { return main_window::Note_view().View().octave_shift; };
  // The loop start edit's max_value; setting the loop end to 3 is expected to cap the loop start
  // at 3.
  const auto loop_start_limit = [] {
    return controls::Part_of<controls::Number_edit_part>(*controls::Find_control(ID::LOOP_START_BAR_ID))
        .max_value;
  };
  // The demo melody (60 to 72) an octave down may go 10 semitones lower, down to the view's 38.
  const struct {
    const char* gesture;
    std::function<void()> act;
    std::function<std::int32_t()> read;
    std::int32_t expected;
  } cases[] = {
      {"O: a wheel notch down",
       [] {
         // A point two pixels inside the edit; one notch down lowers the octave shift from 0 to
         // -1.
         const controls::Control_record& r = *controls::Find_control(ID::OCTAVE_SHIFT_EDIT_ID);
         headless::Wheel(Main(), r.x + 2, r.y + 2, -WHEEL_DELTA);
         headless::Pump();
       },
       octave_shift, -1},
      {"T: 2 and Enter", [] { Type_into(ID::TRANSPOSITION_EDIT_ID, "2", VK_RETURN); }, transposition, 2},
      {"T: -99 kept within its limits", [] { Type_into(ID::TRANSPOSITION_EDIT_ID, "-99", VK_RETURN); },
       transposition, -10},
      {"T: 5 and Escape", [] { Type_into(ID::TRANSPOSITION_EDIT_ID, "5", VK_ESCAPE); }, transposition, -10},
      {"to: 3 and Enter", [] { Type_into(ID::LOOP_END_BAR_ID, "3", VK_RETURN); }, loop_start_limit, 3},
  };
  // The cases share one program, so each starts from the last one's values: the Escape case
  // expects the -10 left by -99.
  for (const auto& c : cases) {
    c.act();
    EXPECT_EQ(c.read(), c.expected) << c.gesture;
  }

  // While a number is typed, the program's keys type into the edit (or nothing).
  Click_on(ID::OCTAVE_SHIFT_EDIT_ID);
  // With the octave edit in focus, Space and "fs+" do not reach the program; only the 1 becomes
  // the value when Enter is pressed.
  Press(VK_SPACE);
  Type("fs+1");
  Press(VK_RETURN);
  // The zoom field is read from Now itself, so only play state, freeze and recording are compared
  // here.
  EXPECT_EQ(Now(), State(Play_state::STOPPED, false, false, std::get<3>(Now())));
  EXPECT_EQ(octave_shift(), 1);
  // After Enter the keys reach the program again, so Space now starts the player.
  Press(VK_SPACE);
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
}

}  // namespace
}  // namespace lirko
