// The whole program on the headless host, virtual devices and simulated time:
// its start-up and shutdown, its main window and the commands of its controls.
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
#include "voice/capture.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/mic_volume.hpp"

namespace lirko {
namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using control_ids::Control_id;
using ID = Control_id;

using app_testing::App_test;
using app_testing::fatal_text;

// ---- Start-up and shutdown --------------------------------------------------------

TEST_F(App_test, First_run_asks_for_the_devices_after_the_window_and_the_second_run_does_not) {
  Write_file("debug.txt", "init\n");
  Run_confirming_the_parameters();
  const std::string first = Log();
  // The dialog comes once the window is there; an empty store is logged on the way.
  EXPECT_THAT(first,
              ::testing::ContainsRegex("Init_UI: OK\t\n(.|\n)*Dialog_select: OK\t\nStore_config: OK\t\n"));
  EXPECT_THAT(first, HasSubstr("Stop_appli: OK\t\nLog closed at"));
  EXPECT_THAT(Settings(), HasSubstr("\"MicroStr\" REG_SZ \"Lirko virtual microphone\""));
  EXPECT_THAT(Settings(), HasSubstr("\"Freq\" REG_DWORD 44100"));

  Reset_program();
  Run_and_quit();
  EXPECT_THAT(Log(), HasSubstr("Init_UI: OK\t\nRead+Check_Config: OK\t\nStart_appli: OK\t\n"));
  EXPECT_THAT(Log(), Not(HasSubstr("Dialog_select")));
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

TEST_F(App_test, Start_up_lines_need_the_init_switch) {
  Run_and_quit();
  EXPECT_THAT(Log(), Not(HasSubstr(": OK")));
  EXPECT_THAT(Log(), HasSubstr("Log closed at"));
}

// A stored configuration the devices cannot use, or names other devices than
// those found, brings the parameters dialog back.
TEST_F(App_test, Unusable_or_changed_stored_configuration_asks_again) {
  const std::string mic = "Lirko virtual microphone", synth = "Lirko virtual MIDI output";
  struct Case {
    std::string microphone_name, midi, frequency, microphone_number = "0", midi_out_number = "0";
  };
  const std::vector<Case> cases = {
      {mic, synth, "12345"},
      {mic, synth, "0"},
      {"Another microphone", synth, "44100"},
      {mic, "Another synthesizer", "44100"},
      {mic, synth, "44100", "4294967295"},  // -1 as a DWORD
      {mic, synth, "44100", "0", "2147483648"},
  };
  for (const Case& c : cases) {
    Write_file("debug.txt", "init\n");
    Store_configuration(c.microphone_name, c.midi, c.frequency, "", c.microphone_number, c.midi_out_number);
    Run_confirming_the_parameters();
    EXPECT_THAT(Log(), HasSubstr("Dialog_select: OK"))
        << c.microphone_name << " " << c.midi << " " << c.frequency;
    EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
    EXPECT_THAT(Settings(), HasSubstr("\"MicroNum\" REG_DWORD 0\n"));
    Reset_program();
  }
}

// The frequency stored before the missing MIDI values is what the dialog offers first.
TEST_F(App_test, Values_read_before_a_missing_one_are_kept_for_the_dialog) {
  std::filesystem::create_directories(Path("settings"));
  Write_file("settings/registry.txt",
             "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
             "value \"MicroNum\" REG_DWORD 0\nvalue \"MicroStr\" REG_SZ \"Lirko virtual microphone\"\n"
             "value \"Freq\" REG_DWORD 22050\n");
  Run_confirming_the_parameters();
  EXPECT_THAT(Settings(), HasSubstr("\"Freq\" REG_DWORD 22050"));
}

// A settings file that cannot be used no longer ends each start in the fatal
// box: the program starts with the defaults and says once what became of it.
TEST_F(App_test, A_settings_file_that_cannot_be_used_is_told_once_and_the_program_runs_on) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string told;
    bool set_aside;
  };
  const std::string store = Path("settings/registry.txt");
  const std::string garbage(3000, '\xFF');
  const Case cases[] = {
      {"garbage", [&] { Write_file("settings/registry.txt", garbage); },
       "It is kept as " + store + ".bad. The default settings are used.", true},
      {"a folder", [&] { std::filesystem::create_directory(store); },
       "The default settings are used, and the settings of this run will not be kept.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("settings"));
    std::filesystem::create_directories(Path("settings"));
    c.make();
    Run_confirming_the_parameters();
    const auto boxes = Take_recorded_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0].text, AllOf(HasSubstr(store + " cannot be used ("), HasSubstr(c.told)));
    EXPECT_EQ(boxes[0].owner, Main());
    EXPECT_EQ(Log().find("cannot be used"), Log().rfind("cannot be used")) << "told once";
    EXPECT_THAT(Log(), AllOf(HasSubstr(c.told), Not(HasSubstr("REG_ERROR")), HasSubstr("Log closed at")));
    if (c.set_aside) {
      EXPECT_EQ(Read_file("settings/registry.txt.bad"), garbage);
      EXPECT_THAT(Settings(), HasSubstr("\"MicroStr\" REG_SZ \"Lirko virtual microphone\""));
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(store));
    }
    Reset_program();
  }
}

TEST_F(App_test, Without_a_MIDI_device_Load_is_disabled_and_the_voice_is_still_analysed) {
  Set_env("LIRKO_VIRTUAL_MIDI", nullptr);
  Confirm_the_parameters();
  main_procedure::Start_up();
  EXPECT_FALSE(controls::Is_enabled(ID::LOAD_ID));
  Run_for(1000);
  EXPECT_GT(voice_history::Newest_pitch_time(), 0);
  ASSERT_NE(main_window::Voice_analyser(), nullptr);
  EXPECT_GT(main_window::Voice_analyser()->Last_block().level, 0);
  main_procedure::Shut_down();
  EXPECT_THAT(Log(), HasSubstr("No MIDI device, invalidating player\t\n"));
  EXPECT_THAT(Log(), HasSubstr("Log closed at"));
  // The parameters dialog told the user; nothing else did.
  EXPECT_THAT(Box_texts(), ElementsAre("No MIDI device could be found on this computer"));
}

TEST_F(App_test, Exit_and_title_bar_close_end_with_a_closed_log_and_no_error) {
  for (const bool title_bar : {false, true}) {
    main_procedure::Start_up();
    Run_for(200);
    if (title_bar) {
      headless::Close(Main());
      headless::Pump();
    } else {
      Click(ID::EXIT_ID);
    }
    EXPECT_TRUE(Quit_posted()) << title_bar;
    main_procedure::Shut_down();
    EXPECT_THAT(Log(), HasSubstr("Log closed at")) << title_bar;
    EXPECT_THAT(Log(), Not(HasSubstr("Error"))) << title_bar;
    EXPECT_THAT(Box_texts(), ::testing::IsEmpty()) << title_bar;
    Reset_program();
  }
}

TEST_F(App_test, Failure_in_a_command_shows_the_fatal_box_once_and_quits) {
  main_procedure::Start_up();
  // No control has the number past the last one.
  EXPECT_EQ(SendMessageA(Main(), WM_BUTTON_CLICKED, static_cast<WPARAM>(control_ids::Control_id_count), 0), 1);
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(::testing::StartsWith(fatal_text)));
  EXPECT_TRUE(Quit_posted());
  main_procedure::Shut_down();
  EXPECT_THAT(Log(), HasSubstr("CONSTRAINT_ERROR"));
  EXPECT_THAT(Log(), HasSubstr("Log closed at"));
}

// The device settings cannot be stored: the store cannot take them.
TEST_F(App_test, Failure_during_start_up_ends_in_one_box_and_a_closed_log) {
  Write_file("debug.txt", "init\n");
  Fill_the_store();
  Run_confirming_the_parameters();
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(::testing::StartsWith(fatal_text)));
  EXPECT_THAT(Log(), HasSubstr("REG_ERROR"));
  EXPECT_THAT(Log(), HasSubstr("Log closed at"));
  EXPECT_THAT(Log(), Not(HasSubstr("Stop_appli")));
}

// The same failure with a log that can take no more than its first line (a full
// disk): the handler still shows its one box and the run ends normally.
TEST_F(App_test, Failure_during_start_up_with_a_full_disk_still_ends_in_one_box) {
  Fill_the_store();
  rlimit previous{};
  ::getrlimit(RLIMIT_FSIZE, &previous);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit full = previous;
  full.rlim_cur = 64;  // "Log started at ..." and no more
  ::setrlimit(RLIMIT_FSIZE, &full);
  Run_confirming_the_parameters();
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(::testing::StartsWith(fatal_text)));
  EXPECT_THAT(Log(), ::testing::StartsWith("Log started at"));
}

// A card without a capture volume: the notice comes at start until the singer
// asks never to see it again, and stays away at the next starts.
TEST_F(App_test, The_volume_notice_stays_away_once_the_singer_hides_it) {
  Set_env("LIRKO_VIRTUAL_MIXER", "no-volume");
  Store_configuration("Lirko virtual microphone", "Lirko virtual MIDI output", "44100");
  int notices = 0;
  for (int start = 0; start < 3; ++start) {
    dialog_answers::Next_dialog([&](HWND box) {
      ++notices;
      dialog_input::Click(GetDlgItem(box, 601));  // "Do not show this again"
    });
    main_procedure::Start_up();
    main_procedure::Shut_down();
    Reset_program();
  }
  EXPECT_EQ(notices, 1);
}

TEST_F(App_test, Failed_player_tick_is_told_once_and_ends_the_run) {
  main_procedure::Start_up();
  PostMessageA(Main(), WM_PLAYER_FAILED, 0, 0);
  PostMessageA(Main(), WM_PLAYER_FAILED, 0, 0);
  headless::Pump();
  Drain();
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(::testing::StartsWith(fatal_text)));
  main_procedure::Shut_down();
  EXPECT_THAT(Log(), HasSubstr("Log closed at"));
}

// ---- Main window -----------------------------------------------------------------

TEST_F(App_test, Counter_shows_minutes_seconds_and_tenths) {
  const std::vector<std::tuple<std::int32_t, std::string>> cases = {
      {0, "00:00.0"},       {61234, "01:01.2"},      {5999999, "99:59.9"},
      {6000000, "99:59.9"}, {2147483647, "99:59.9"}, {-5, "00:00.0"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(main_window::Counter_text(ms), text) << ms;
}

TEST_F(App_test, Counter_time_shows_whole_inside_its_display) {
  main_procedure::Start_up();
  const auto& counter = *controls::Find_control(ID::COUNTER_ID);
  auto white_in_row = [&](int y) {
    for (int x = 0; x < counter.inner_width; ++x) {
      if (GetPixel(counter.memory_dc, x, y) == 0xFFFFFF) return true;
    }
    return false;
  };
  bool time_drawn = false;
  for (int y = 21; y < counter.inner_height; ++y) time_drawn = time_drawn || white_in_row(y);
  EXPECT_TRUE(time_drawn);
  EXPECT_FALSE(white_in_row(counter.inner_height - 1)) << "the digits run off the display's bottom";
  main_procedure::Shut_down();
}

TEST_F(App_test, Window_shows_the_skin_and_the_version_label) {
  main_procedure::Start_up();
  headless::Pump();
  const RECT label = layout::Version_rectangle();
  bool white = false;
  for (int y = label.top; y < label.bottom && !white; ++y) {
    for (int x = label.left; x < label.right && !white; ++x) white = headless::Pixel(Main(), x, y) == 0xFFFFFF;
  }
  EXPECT_TRUE(white);
  main_procedure::Shut_down();
}

// The main window's own clicks carry key flags, not a display's identifier.
TEST_F(App_test, Clicks_on_the_window_itself_are_not_taken_for_the_note_view) {
  main_procedure::Start_up();
  headless::Mouse_down(Main(), 2, 2);
  headless::Mouse_up(Main(), 2, 2);
  headless::Pump();
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
  EXPECT_FALSE(Quit_posted());
  main_procedure::Shut_down();
}

// ---- Commands ---------------------------------------------------------------------

TEST_F(App_test, Demo_song_loads_and_plays) {
  main_procedure::Start_up();
  Load_demo_song();
  EXPECT_TRUE(controls::Is_enabled(ID::PLAY_ID));
  EXPECT_EQ(controls::Get_number_value(ID::LOOP_END_BAR_ID), main_window::Song().Bar_Count());
  EXPECT_EQ(controls::Get_number_value(ID::LOOP_START_BAR_ID), 1);
  Click(ID::PLAY_ID);
  Run_for(3000);
  EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);
  EXPECT_GT(player::Position(), 2000);
  EXPECT_THAT(Read_file("midi.txt"), HasSubstr(" 9"));  // note-ons went out
  Click(ID::STOP_ID);
  EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
  main_procedure::Shut_down();
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

// The share of the sung points drawn between `from` and `to` that lie within a
// semitone of the melody note played when they were sung: the curve shows each
// hop 6 hops (90 ms) late, the running median of 13 taking the middle one.
double Share_on_the_played_notes(std::int32_t from, std::int32_t to) {
  // The classic method's running median stamps what was sung six hops late.
  const std::int32_t median_delay =
      main_window::Voice_analyser()->Method() == pitch_analysis::Method::classic ? 6 * 15 : 0;
  std::vector<voice_history::Played_note> notes;
  voice_history::For_each(voice_history::Note_range(from, to),
                          [&](const voice_history::Played_note& note) { notes.push_back(note); });
  int points = 0, on_notes = 0;
  voice_history::For_each(voice_history::Pitch_range(from, to), [&](const voice_history::Pitch_sample& sample) {
    if (sample.pitch <= 0) return;
    ++points;
    const std::int32_t sung = sample.time - median_delay;
    on_notes += std::ranges::any_of(notes, [&](const voice_history::Played_note& note) {
      return note.start <= sung && sung < note.end && std::abs(sample.pitch - note.pitch) < 100;
    });
  });
  return points == 0 ? 0.0 : static_cast<double>(on_notes) / points;
}

// The demo singer of `make run` (the demo voice as a virtual microphone that
// follows playback) has sung for a while when Play starts the demo song: it
// starts again with the song and is drawn on its notes, by either analysis.
// Without following playback it sings on in the program's own time, off the notes.
TEST_F(App_test, Demo_singer_starts_with_the_demo_song_played_from_its_start) {
  const std::string demo = std::string(std::getenv("LIRKO_SOURCE_DIR")) + "/resources/demo/";
  const struct { bool classic, follows; } cases[] = {{false, true}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "classic " << c.classic << ", follows " << c.follows);
    Set_env("LIRKO_VIRTUAL_MIC", (demo + "demo_voice.wav").c_str());
    Set_env("LIRKO_VIRTUAL_MIC_SYNC", c.follows ? "1" : nullptr);
    settings::Store_classic_analysis(c.classic);
    main_procedure::Start_up();
    ASSERT_EQ(main_window::Voice_analyser()->Method(),
              c.classic ? pitch_analysis::Method::classic : pitch_analysis::Method::precise);
    Run_for(3700);
    Load_demo_song();
    Click(ID::PLAY_ID);
    const std::int32_t start = player::Start_Reference();
    Run_for(15000);
    const double share = Share_on_the_played_notes(start, pitch_analysis::Get_clock());
    if (c.follows)
      EXPECT_GE(share, 0.9);
    else
      EXPECT_LT(share, 0.5);
    main_procedure::Shut_down();
    Reset_program();
  }
}

// The precise curve is drawn as the capture buffers bring its hops: the view is
// at most a buffer (12 ms) behind the analysis clock. The classic one waits for
// the 100 ms redraw, as before.
TEST_F(App_test, The_precise_curve_is_drawn_as_it_arrives_the_classic_one_every_100_ms) {
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic);
    settings::Store_classic_analysis(classic);
    main_procedure::Start_up();
    Run_for(500);
    std::int32_t most_behind = 0;
    for (int step = 0; step < 100; ++step) {
      Run_for(10);
      most_behind =
          std::max(most_behind, pitch_analysis::Get_clock() - main_window::Note_view().View().last_drawn_time);
    }
    if (classic)
      EXPECT_GT(most_behind, 50);
    else
      EXPECT_LE(most_behind, 12);
    main_procedure::Shut_down();
    Reset_program();
  }
}

// The analysis chosen in the options is stored and restarts capture at once
// with an analyser of that method, on its own buffers, as a new rate does: the
// song stops and the history starts afresh. Cancel changes nothing.
TEST_F(App_test, Options_switch_the_analysis_at_once_and_for_the_next_start) {
  Store_configuration("Lirko virtual microphone", "Lirko virtual MIDI output", "44100");
  main_procedure::Start_up();
  Load_demo_song();
  const auto choose = [this](int entry, bool cancel = false) {
    dialog_answers::Next_dialog([entry, cancel](HWND box) {
      dialog_input::Select(GetDlgItem(box, 305), entry);
      dialog_input::Click(GetDlgItem(box, cancel ? IDCANCEL : IDOK));
    });
    Click(ID::OPTIONS_ID);
  };
  const struct {
    int entry;
    bool cancel;
    pitch_analysis::Method method;
    std::int32_t block_length;
    const char* stored;
  } cases[] = {
      {1, true, pitch_analysis::Method::precise, 1024, nullptr},
      {1, false, pitch_analysis::Method::classic, 4096, "\"ClassicAnalysis\" REG_DWORD 1"},
      {0, false, pitch_analysis::Method::precise, 1024, "\"ClassicAnalysis\" REG_DWORD 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry * 2 + c.cancel);
    Click(ID::PLAY_ID);
    Run_for(1000);
    choose(c.entry, c.cancel);
    EXPECT_EQ(main_window::Voice_analyser()->Method(), c.method);
    EXPECT_EQ(main_window::Voice_analyser()->Parameters().block_length, c.block_length);
    EXPECT_EQ(player::Player_State(), c.cancel ? player::Play_state::PLAYING : player::Play_state::STOPPED);
    if (c.stored != nullptr) {
      EXPECT_THAT(Settings(), HasSubstr(c.stored));
      EXPECT_EQ(voice_history::Newest_pitch_time(), 0);  // cleared
    } else {
      EXPECT_THAT(Settings(), Not(HasSubstr("ClassicAnalysis")));
      EXPECT_GT(voice_history::Newest_pitch_time(), 0);
    }
    Run_for(300);
    EXPECT_TRUE(capture::Is_capturing());
    EXPECT_GT(voice_history::Newest_pitch_time(), 0);
    Click(ID::STOP_ID);
  }
  Click(ID::FREEZE_ID);  // the options are open to a frozen view: the switch ends the freeze
  choose(1);
  EXPECT_FALSE(main_window::Commands().Is_frozen());
  Run_for(300);
  EXPECT_GT(voice_history::Newest_pitch_time(), 0);
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
  main_procedure::Shut_down();
  Reset_program();
  settings::Store_classic_analysis(true);
  main_procedure::Start_up();
  EXPECT_EQ(main_window::Voice_analyser()->Method(), pitch_analysis::Method::classic);
  main_procedure::Shut_down();
}

// A song named on the command line goes the Load command's way once the program runs.
TEST_F(App_test, Song_named_at_start_is_loaded_with_the_track_question_when_it_has_several_melodies) {
  const std::string song = std::string(std::getenv("LIRKO_SOURCE_DIR")) + "/resources/demo/two_voices.mid";
  bool asked = false;
  Confirm_the_parameters();
  dialog_answers::Next_dialog([&asked](HWND box) {
    asked = true;
    dialog_input::Click(GetDlgItem(box, 1003));  // the track "Melody"
    PostQuitMessage(0);
  });
  main_procedure::Run(song);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(main_window::Song().Song_loaded());
  EXPECT_EQ(main_window::Song().Melody_track_number(), 3);
  EXPECT_TRUE(controls::Is_enabled(ID::PLAY_ID));
  EXPECT_EQ(controls::Get_number_value(ID::LOOP_END_BAR_ID), main_window::Song().Bar_Count());
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
  EXPECT_THAT(Log(), HasSubstr("Log closed at"));
}

TEST_F(App_test, Missing_song_named_at_start_is_told_as_Load_tells_it_and_the_program_goes_on) {
  main_procedure::Start_up();
  main_window::Commands().Load_at_start(Path("no-such-song.mid"));
  headless::Pump();
  EXPECT_THAT(Box_texts(), ElementsAre("File not found " + Path("no-such-song.mid")));
  EXPECT_FALSE(main_window::Song().Song_loaded());
  EXPECT_FALSE(Quit_posted());
  Load_demo_song();  // the program goes on: Load still works
  main_procedure::Shut_down();
}

TEST_F(App_test, Command_line_takes_here_and_one_song_from_the_start_folder) {
  const struct {
    std::vector<std::string> arguments;
    bool valid, here;
    std::string song;
  } cases[] = {
      {{}, true, false, ""},
      {{"--here"}, true, true, ""},
      {{"song.kar"}, true, false, "/home/me/songs/song.kar"},
      {{"--here", "../a b.mid"}, true, true, "/home/me/songs/../a b.mid"},
      {{"/tmp/x.mid", "--here"}, true, true, "/tmp/x.mid"},
      {{"a.mid", "b.mid"}, false, false, "/home/me/songs/a.mid"},
      {{"--loud"}, false, false, ""},
      {{""}, false, false, ""},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const auto& a : c.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    const auto line = command_line::Parse(argv, "/home/me/songs");
    const std::string label = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.valid, c.valid) << label;
    EXPECT_EQ(line.here, c.here) << label;
    EXPECT_EQ(line.song, c.song) << label;
  }
  EXPECT_TRUE(command_line::Parse({}, "/").song.empty());
  char song[] = "x.mid";
  char* one[] = {song};
  EXPECT_EQ(command_line::Parse(one, "/").song, "/x.mid");
}

TEST_F(App_test, Freeze_pauses_the_player_and_unfreeze_resumes_it) {
  main_procedure::Start_up();
  Load_demo_song();
  Click(ID::PLAY_ID);
  Run_for(1000);
  Click(ID::FREEZE_ID);
  EXPECT_EQ(player::Player_State(), player::Play_state::PAUSED);
  EXPECT_FALSE(controls::Is_enabled(ID::LOAD_ID));
  const std::int32_t drawn = main_window::Note_view().View().last_drawn_time;
  Run_for(500);
  EXPECT_EQ(main_window::Note_view().View().last_drawn_time, drawn);
  Click(ID::FREEZE_ID);
  EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);
  EXPECT_TRUE(controls::Is_enabled(ID::PLAY_ID));
  main_procedure::Shut_down();
}

// A new rate restarts capture and ends the recording made at the old one; the
// same rate lets it go on.
TEST_F(App_test, Param_restarts_capture_with_the_new_settings) {
  for (const int rate_entry : {0, 1}) {
    main_procedure::Start_up();
    Answer_the_file_dialog(Path("take.wav"));
    Click(ID::RECORD_ID);
    Run_for(300);
    dialog_answers::Next_dialog([rate_entry](HWND box) {
      dialog_input::Select(GetDlgItem(box, 302), rate_entry);
      dialog_input::Press_enter(box);
    });
    Click(ID::PARAMETERS_ID);
    const bool new_rate = rate_entry == 1;
    EXPECT_EQ(app_state::App().sampling_frequency, new_rate ? 22050 : 44100);
    EXPECT_THAT(Settings(), HasSubstr(new_rate ? "\"Freq\" REG_DWORD 22050" : "\"Freq\" REG_DWORD 44100"));
    EXPECT_EQ(pitch_analysis::Is_recording(), !new_rate) << rate_entry;
    if (new_rate) Expect_whole_wave("take.wav", "new rate");
    Run_for(1000);
    EXPECT_GT(voice_history::Newest_pitch_time(), 0) << rate_entry;
    EXPECT_TRUE(controls::Is_enabled(ID::LOAD_ID));
    main_procedure::Shut_down();
    EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
    Reset_program();
  }
}

TEST_F(App_test, Param_without_a_MIDI_device_any_more_disables_Load) {
  main_procedure::Start_up();
  EXPECT_TRUE(controls::Is_enabled(ID::LOAD_ID));
  Set_env("LIRKO_VIRTUAL_MIDI", nullptr);
  Confirm_the_parameters();
  Click(ID::PARAMETERS_ID);
  EXPECT_FALSE(controls::Is_enabled(ID::LOAD_ID));
  Run_for(500);
  EXPECT_GT(voice_history::Newest_pitch_time(), 0);
  main_procedure::Shut_down();
}

// With "Automatic volume" a voice that overloads the input lowers the
// microphone a tenth for every 46 ms it goes on, with either analysis's buffers.
TEST_F(App_test, An_overloading_voice_lowers_the_microphone_as_fast_with_either_analysis) {
  std::vector<std::int16_t> loud = testing::Sine(44100, 220.0, 44100);
  for (std::int16_t& sample : loud) sample = static_cast<std::int16_t>(sample * 3.2767);  // peaks at 32767
  Set_env("LIRKO_VIRTUAL_MIC", Write_wave("loud.wav", 44100, loud).c_str());
  std::vector<int> volumes;
  for (const bool classic : {true, false}) {
    settings::Store_classic_analysis(classic);
    main_procedure::Start_up();
    pitch_analysis::Set_Automatic_volume(true);
    mic_volume::Set_microphone_volume(50000);
    Run_for(500);
    volumes.push_back(controls::Get_value(ID::MICROPHONE_VOLUME_ID));
    main_procedure::Shut_down();
    Reset_program();
  }
  // About ten tenths off 50000 in half a second: 0.9^10 x 50000 = 17434.
  EXPECT_THAT(volumes, ::testing::Each(::testing::AllOf(::testing::Gt(14000), ::testing::Lt(22000))));
}

// Other controls change too; only the microphone volume moves the fader.
TEST_F(App_test, Mixer_changes_are_traced_and_only_the_microphone_volume_moves_the_fader) {
  Write_file("debug.txt", "mixer\n");
  main_procedure::Start_up();
  controls::Set_value(ID::MICROPHONE_VOLUME_ID, 0);
  SendMessageA(Main(), MM_MIXM_CONTROL_CHANGE, 0, 987654);
  EXPECT_EQ(controls::Get_value(ID::MICROPHONE_VOLUME_ID), 0);
  mic_volume::Set_microphone_volume(30000);
  headless::Pump();
  EXPECT_GT(controls::Get_value(ID::MICROPHONE_VOLUME_ID), 0);
  main_procedure::Shut_down();
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("MM_MIXM_CONTROL_CHANGE Id= 987654"));
  std::size_t lines = 0;
  for (auto at = log.find("MM_MIXM_CONTROL_CHANGE Id="); at != std::string::npos;
       at = log.find("MM_MIXM_CONTROL_CHANGE Id=", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u);
}

// The working folder of a test has no help folder.
// The build names no home page, so the Web button opens the help's "about" page.
// The box says where the page was looked for.
TEST_F(App_test, Missing_help_pages_are_told_as_their_button_says_and_the_program_goes_on) {
  const std::string folder = std::filesystem::current_path().string();
  const std::vector<std::tuple<ID, std::string, std::string>> cases = {
      {ID::HELP_ID, "Start_aide, ShellExecute=",
       "It was not possible to open the help file.\n\r" + folder + "/help/index.htm"},
      {ID::WEB_SITE_ID, "Start_web, ShellExecute=",
       "It was not possible to start you web browser.\n\r" + folder + "/help/about.htm"},
  };
  main_procedure::Start_up();
  for (const auto& [button, trace, text] : cases) {
    Click(button);
    EXPECT_THAT(Box_texts(), ElementsAre(text));
    EXPECT_FALSE(Quit_posted());
    EXPECT_THAT(Log(), HasSubstr(trace));
  }
  Run_for(300);
  EXPECT_GT(voice_history::Newest_pitch_time(), 0);
  main_procedure::Shut_down();
}

TEST_F(App_test, Options_with_another_skin_stores_it_for_the_next_start) {
  std::filesystem::create_directories(Path("skins"));
  Write_file("skins/other.skn", "");
  Store_configuration("Lirko virtual microphone", "Lirko virtual MIDI output", "44100",
                      "value \"Exedir\" REG_SZ \"" + Path("") + "\"\n");
  main_procedure::Start_up();
  dialog_answers::Next_dialog([](HWND box) {
    dialog_input::Select(GetDlgItem(box, 304), 1);
    dialog_input::Press_enter(box);
  });
  Click(ID::OPTIONS_ID);
  const auto boxes = Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Importante information");
  EXPECT_EQ(boxes[0].text, "The skin change will be effective at\n\rthe next startup of the application.");
  EXPECT_THAT(Settings(), HasSubstr("\"Skin\" REG_SZ \"other\""));
  main_procedure::Shut_down();
}

TEST_F(App_test, Options_does_not_announce_a_skin_change_that_will_not_be_kept) {
  std::filesystem::create_directories(Path("skins"));
  Write_file("skins/other.skn", "");
  Write_file("defaults.txt",
             "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
             "value \"Exedir\" REG_SZ \"" +
                 Path("") + "\"\n");
  Set_env("LIRKO_REGISTRY_DEFAULTS", Path("defaults.txt").c_str());
  Store_configuration("Lirko virtual microphone", "Lirko virtual MIDI output", "44100");
  main_procedure::Start_up();
  std::filesystem::remove_all(Path("settings"));
  Write_file("settings", "");  // the store's folder is now a file
  dialog_answers::Next_dialog([](HWND box) {
    dialog_input::Select(GetDlgItem(box, 304), 1);
    dialog_input::Press_enter(box);
  });
  Click(ID::OPTIONS_ID);
  // The skin is kept for this run only, which comes to nothing: the user hears
  // that the settings will not be kept, and no change to come.
  EXPECT_THAT(Box_texts(), ElementsAre(AllOf(HasSubstr(Path("settings/registry.txt") + " cannot be written"),
                                             HasSubstr("will not be kept"))));
  main_procedure::Shut_down();
  EXPECT_THAT(Log(), HasSubstr("will not be kept"));
}

// Three octaves up fit a low song; a high one then keeps only what still fits.
TEST_F(App_test, Loading_a_higher_song_lowers_the_kept_octave_shift_in_the_view_and_the_edit) {
  main_procedure::Start_up();
  Load_song(Song_of("low.mid", {40, 41, 42}));
  controls::Set_number_value(ID::OCTAVE_SHIFT_EDIT_ID, 3);
  Send(WM_NUMBER_EDIT_CHANGED, ID::OCTAVE_SHIFT_EDIT_ID);
  ASSERT_EQ(main_window::Note_view().View().octave_shift, 3);
  Load_song(Song_of("high.mid", {70, 71, 72}));
  EXPECT_EQ(main_window::Note_view().View().octave_shift, 1);
  EXPECT_EQ(controls::Get_number_value(ID::OCTAVE_SHIFT_EDIT_ID), 1);
  main_procedure::Shut_down();
}

// An octave or transposition change that would take the melody out of the view
// brings the view to it; one that keeps it in sight leaves the view alone.
TEST_F(App_test, A_shifted_melody_stays_in_the_view) {
  main_procedure::Start_up();
  Load_song(Song_of("middle.mid", {60, 62, 64}));
  const auto in_view = [] {
    const note_view::View_state v = main_window::Note_view().View();
    const std::int32_t shift = v.transposition + 12 * v.octave_shift;
    return 60 + shift >= v.centre_note - v.visible_semitones / 2 &&
           64 + shift <= v.centre_note + v.visible_semitones / 2;
  };
  ASSERT_TRUE(in_view());
  const struct {
    ID edit;
    std::int32_t value;
  } changes[] = {
      {ID::OCTAVE_SHIFT_EDIT_ID, 2}, {ID::TRANSPOSITION_EDIT_ID, -11}, {ID::OCTAVE_SHIFT_EDIT_ID, -2}};
  for (const auto& c : changes) {
    controls::Set_number_value(c.edit, c.value);
    Send(WM_NUMBER_EDIT_CHANGED, c.edit);
    EXPECT_TRUE(in_view()) << c.value;
    EXPECT_EQ(controls::Get_value(ID::VERTICAL_SCROLLBAR_ID), main_window::Note_view().Get_centre());
  }
  const std::int32_t centre = main_window::Note_view().Get_centre();
  controls::Set_number_value(ID::TRANSPOSITION_EDIT_ID, -10);
  Send(WM_NUMBER_EDIT_CHANGED, ID::TRANSPOSITION_EDIT_ID);
  EXPECT_EQ(main_window::Note_view().Get_centre(), centre);
  main_procedure::Shut_down();
}

TEST(Commands_test, Limits_keep_the_melody_in_the_view) {
  using commands::Limits;
  struct Case {
    int lo, hi, t, o;
    Limits octave, transposition;
  };
  const std::vector<Case> cases = {
      {60, 72, 0, 0, {-1, 1}, {-11, 11}},
      {60, 84, 0, 0, {-1, 0}, {-11, 4}},
      {45, 70, 0, 0, {0, 1}, {-7, 11}},
      {30, 95, 0, 0, {-4, 4}, {-11, 11}},  // too wide to fit: the plain bounds
      {100, 110, 0, 0, {-4, -1}, {-11, -11}},
  };
  for (const Case& c : cases) {
    const Limits octave = commands::Octave_limits(c.lo, c.hi, c.t);
    const Limits transposition = commands::Transposition_limits(c.lo, c.hi, c.o);
    EXPECT_EQ(std::tie(octave.min, octave.max), std::tie(c.octave.min, c.octave.max)) << c.lo << ".." << c.hi;
    EXPECT_EQ(std::tie(transposition.min, transposition.max), std::tie(c.transposition.min, c.transposition.max))
        << c.lo << ".." << c.hi;
  }
}

TEST(Commands_test, Entries_are_fitted_to_the_view) {
  EXPECT_EQ(commands::Fit_transposition(60, 84, 7, 0), 4);
  EXPECT_EQ(commands::Fit_transposition(60, 72, -30, 0), -11);
  EXPECT_EQ(commands::Fit_transposition(30, 95, 20, 0), 11);  // too wide: only the bounds
  EXPECT_EQ(commands::Fit_octave_shift(45, 70, 0, -2), 0);
  EXPECT_EQ(commands::Fit_octave_shift(60, 72, 0, 3), 1);
  EXPECT_EQ(commands::Fit_octave_shift(30, 95, 0, -9), -4);
}

TEST(Commands_test, Recording_base_name_drops_the_extension) {
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"/songs/take.1/voice", "/songs/take.1/voice"},
      {"/songs/voice.wav", "/songs/voice"},
      {"voice", "voice"},
      {"a.b.c", "a.b"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(commands::Base_name(name), base) << name;
}

}  // namespace
}  // namespace lirko
