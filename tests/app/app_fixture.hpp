// The whole program on the headless host, virtual devices and simulated time:
// a fresh program for each test, driven as the user and the system would.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/main_procedure.hpp"
#include "app/main_window.hpp"
#include "dialogs/settings.hpp"
#include "display/layout.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "platform/system/registry.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "song/player.hpp"
#include "support/debug_switches.hpp"
#include "support/error_report.hpp"
#include "support/log.hpp"
#include "support/window_messages.hpp"
#include "tests/common/settings_store.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/song/midi_writer.hpp"

namespace lirko::app_testing {

using namespace platform;
using ID = control_ids::Control_id;

inline constexpr const char* fatal_text = "Fatal error ! Please read the file 'log.txt'.";

class App_test : public testing::Audio_test {
 protected:
  void SetUp() override {
    Audio_test::SetUp();
    headless::Install();
    Set_env("LIRKO_REGISTRY_DIR", Path("settings").c_str());
    Set_env("LIRKO_REGISTRY_DEFAULTS", Path("no-defaults.txt").c_str());
    Set_env("LIRKO_SOUNDFONT", Path("no-soundfont.sf2").c_str());
    Set_env("LIRKO_VIRTUAL_MIC", Write_wave("mic.wav", 44100, testing::Sine(44100, 220.0, 44100)).c_str());
    Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
    Set_env("LIRKO_VIRTUAL_MIXER", "1");
    settings::Set_wait([](int) {});
    sim_clock::Start();
    Take_recorded_boxes();
  }
  void TearDown() override {
    Reset_program();
    dialog_answers::Forget();
    debug_switches::Read_switches_from("");
    Set_problem_reporter({});
    Set_box_presenter({});
    settings::Set_wait({});
    for (const char* name : {"LIRKO_REGISTRY_DIR", "LIRKO_REGISTRY_DEFAULTS"}) Set_env(name, nullptr);
    Audio_test::TearDown();
  }

  // Everything a second start of the process would find fresh.
  void Reset_program() {
    if (IsWindow(Main())) DestroyWindow(Main());
    Drain();
    main_window::Stop_application();
    controls::Destroy_all();
    layout::Reset_for_tests();
    main_window::Reset_for_tests();
    player::Reset_for_tests();
    app_state::Reset_for_tests();
    bitmaps::Set_back_buffer(nullptr);
    bitmaps::Free_bitmaps();
    error_report::Set_main_window(nullptr);
    settings::Set_notice_teller({});
    log::Reset_for_tests();
  }

  // Drops every queued message, the quit message too.
  static bool Drain() {
    bool quit = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    return quit;
  }
  // The whole program with the user closing it at once.
  static void Run_and_quit() {
    PostQuitMessage(0);
    main_procedure::Run();
  }
  // The next parameters dialog is confirmed as it comes, and the user then
  // quits when `quit`.
  static void Confirm_the_parameters(bool quit = false) {
    dialog_answers::Next_dialog([quit](HWND box) {
      dialog_input::Press_enter(box);
      if (quit) PostQuitMessage(0);
    });
  }
  static void Run_confirming_the_parameters() {
    Confirm_the_parameters(true);
    main_procedure::Run();
  }
  // `ms` of simulated time, the queue handled every 10 ms as the message loop would.
  static void Run_for(int ms) {
    for (int step = 0; step < ms; step += 10) {
      sim_clock::Advance(10);
      headless::Pump();
    }
  }
  static HWND Main() { return error_report::Main_window(); }
  static LRESULT Send(UINT message, ID id, LPARAM lparam = 0) {
    return SendMessageA(Main(), message, static_cast<WPARAM>(id), lparam);
  }
  static void Click(ID id) { Send(WM_BUTTON_CLICKED, id); }
  // Whether the quit message is waiting (it is taken off the queue).
  static bool Quit_posted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
  }
  std::string Log() const { return Read_file("log.txt"); }
  std::string Settings() const { return Read_file("settings/registry.txt"); }
  static std::vector<std::string> Box_texts() {
    std::vector<std::string> texts;
    for (const auto& box : Take_recorded_boxes()) texts.push_back(box.text);
    return texts;
  }
  // A stored configuration; `extra` adds value lines.
  void Store_configuration(const std::string& microphone_name, const std::string& midi,
                           const std::string& frequency, const std::string& extra = "",
                           const std::string& microphone_number = "0",
                           const std::string& midi_out_number = "0") {
    std::filesystem::create_directories(Path("settings"));
    Write_file("settings/registry.txt",
               "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
               "value \"MicroNum\" REG_DWORD " +
                   microphone_number + "\nvalue \"MicroStr\" REG_SZ \"" + microphone_name +
                   "\"\n"
                   "value \"MidiNum\" REG_DWORD " +
                   midi_out_number + "\nvalue \"MidiStr\" REG_SZ \"" + midi +
                   "\"\n"
                   "value \"Freq\" REG_DWORD " +
                   frequency + "\n" + extra);
  }
  // A store that cannot take the device settings any more.
  void Fill_the_store() {
    std::filesystem::create_directories(Path("settings"));
    Write_file("settings/registry.txt", testing::Full_settings_store());
  }
  static std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
        static_cast<std::uint8_t>(bytes[at + 2]) << 16 | static_cast<std::uint8_t>(bytes[at + 3]) << 24);
  }
  // The file's RIFF and data lengths agree with its size.
  void Expect_whole_wave(const std::string& name, const std::string& label) {
    const std::string wave = Read_file(name);
    ASSERT_GT(wave.size(), 44u) << label;
    EXPECT_EQ(wave.substr(0, 4), "RIFF") << label;
    EXPECT_EQ(Le32(wave, 4), wave.size() - 8) << label;
    EXPECT_EQ(wave.substr(36, 4), "data") << label;
    EXPECT_EQ(Le32(wave, 40), wave.size() - 44) << label;
  }
  void Answer_the_file_dialog(const std::string& name) {
    dialog_answers::Next_file_dialog([name](const File_request&) { return std::optional<std::string>(name); });
  }
  void Load_song(const std::string& song) {
    dialog_answers::Next_file_dialog([song](const File_request&) { return std::optional<std::string>(song); });
    Click(ID::LOAD_ID);
    ASSERT_TRUE(main_window::Song().Song_loaded()) << ::testing::PrintToString(Box_texts());
  }
  void Load_demo_song() {
    Load_song(std::string(std::getenv("LIRKO_SOURCE_DIR")) + "/resources/demo/demo_song.kar");
  }
  // A one-track song of the notes given, a beat each.
  std::string Song_of(const std::string& name, std::initializer_list<int> notes) {
    testing::Track_writer track;
    track.Melody(0, notes, 480).End();
    Write_file(name, testing::Midi_file({track}));
    return Path(name);
  }
};

}  // namespace lirko::app_testing
