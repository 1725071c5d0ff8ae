#include "song/player_tick.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "support/log.hpp"
#include "tests/common/allocations.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/song/midi_writer.hpp"

namespace lirko {
namespace {

using namespace platform;

constexpr WPARAM stop_id = 38;
constexpr UINT stop_notice = WM_BUTTON_CLICKED;
constexpr UINT after_seek = WM_AFTER_SEEK;
constexpr const char* window_class = "LirkoTimerTestWindow";

struct Message {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<Message> received;
// What the main window does with the Stop notification, as the app's Stop command.
bool stop_kills_timer = false;
std::atomic<bool> clock_fails{false};

LRESULT Main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER || message >= WM_USER) received.push_back({message, wparam, lparam});
  if (message == stop_notice) {
    player::Stop_player();
    if (stop_kills_timer) player_tick::Stop();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

std::int32_t Simulated_ms() {
  if (clock_fails) throw std::runtime_error("clock broke");
  return static_cast<std::int32_t>(sim_clock::Now_ns() / 1000000);
}


// A main window on the headless host, the player on the virtual output, its
// clock on simulated time.
class Player_tick_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    setenv("LIRKO_SOUNDFONT", "/no/such.sf2", 1);
    setenv("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str(), 1);
    headless::Install();
    received.clear();
    stop_kills_timer = false;
    clock_fails = false;
    WNDCLASSA main_class{};
    main_class.lpfnWndProc = Main_proc;
    main_class.lpszClassName = window_class;
    ASSERT_NE(RegisterClassA(&main_class), 0);
    main_window_ =
        CreateWindowExA(0, window_class, "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    player::Reset_for_tests();
    player::Use_song(current);
    player::Open_Midi_device(testing::Virtual_midi_output());
    player::Connect({Simulated_ms, nullptr, nullptr, nullptr});
    // A main-thread player operation that has to wait means a tick kept the lock
    // across its send: fail instead of hanging.
    player::On_player_lock_wait_for_tests([] {
      ADD_FAILURE() << "the player lock was held";
      throw std::runtime_error("player lock held");
    });
    sim_clock::Start();
  }
  void TearDown() override {
    player_tick::Stop();
    sim_clock::Stop();
    player::On_player_lock_wait_for_tests(nullptr);
    player::Connect({});
    player::Close_Midi_device();
    player::Reset_for_tests();
    DestroyWindow(main_window_);
    Pump();
    UnregisterClassA(window_class, nullptr);
    Take_recorded_boxes();
    log::Reset_for_tests();
    unsetenv("LIRKO_VIRTUAL_MIDI");
    unsetenv("LIRKO_SOUNDFONT");
    Temp_dir_test::TearDown();
  }

  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Runs `ms` of simulated time on this thread, then handles what was posted.
  static void Run(int ms) {
    sim_clock::Advance(ms);
    Pump();
  }
  static std::size_t Count(UINT message) {
    std::size_t n = 0;
    for (const auto& m : received) n += m.message == message ? 1 : 0;
    return n;
  }

  // Two melody notes of 400 ms, looping over every bar when `loop`, playing.
  void Play_small_song(bool loop) {
    Write_file("song.mid",
               testing::Midi_file({testing::Track_writer().Tempo(0, 480000).Melody(0, {60, 62}, 400).End()}));
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    ASSERT_TRUE(current.Load(context));
    player::Set_Loop_Start(1);
    player::Set_Loop_End(current.Bar_Count());
    player::Set_Loop(loop);
    player::Play();
  }

  song::Loaded_song current;
  HWND main_window_ = nullptr;
};

TEST_F(Player_tick_test, Every_tenth_tick_posts_a_timer_message) {
  player_tick::Start(main_window_, stop_id);
  Run(95);
  EXPECT_EQ(Count(WM_TIMER), 0u);
  Run(5);
  EXPECT_EQ(Count(WM_TIMER), 1u);
  Run(250);
  EXPECT_EQ(Count(WM_TIMER), 3u);
  EXPECT_EQ(received.size(), 3u);  // a stopped player has nothing else to say
  for (const auto& m : received) EXPECT_EQ(m.wparam + static_cast<WPARAM>(m.lparam), 0u);
}

TEST_F(Player_tick_test, The_end_of_the_song_sends_stop_and_a_loop_sends_after_seek) {
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    received.clear();
    Play_small_song(loop);
    player_tick::Start(main_window_, stop_id);
    Run(3000);
    player_tick::Stop();
    for (const auto& m : received) {
      if (m.message == stop_notice) {
        EXPECT_EQ(m.wparam, stop_id);
      }
      if (m.message != WM_TIMER) {
        EXPECT_EQ(m.lparam, 0);
      }
    }
    if (loop) {
      EXPECT_EQ(Count(stop_notice), 0u);
      EXPECT_GE(Count(after_seek), 2u);
      EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);
    } else {
      EXPECT_EQ(Count(stop_notice), 1u);  // the next tick already sees STOPPED
      EXPECT_EQ(Count(after_seek), 0u);
      EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
    }
    player::Stop_player();
  }
}

TEST_F(Player_tick_test, The_tick_allocates_nothing_while_it_plays_sends_and_loops) {
  Play_small_song(true);
  player_tick::Start(main_window_, stop_id);
  Run(100);                // the output's first line sets up its buffer
  received.reserve(1000);  // what this test's window keeps is not the tick's
  long calls = 0;
  for (int i = 0; i < 300; ++i) {
    testing::Start_counting_allocations();
    sim_clock::Advance(10);
    calls += testing::Stop_counting_allocations().calls;
    Pump();
  }
  EXPECT_EQ(calls, 0);
  EXPECT_GE(Count(after_seek), 2u);  // it went round the loop while counted
}

TEST_F(Player_tick_test, A_failed_tick_logs_once_tells_the_main_window_and_ticks_no_more) {
  log::Open();
  player_tick::Start(main_window_, stop_id);
  clock_fails = true;
  Run(300);
  clock_fails = false;
  Run(300);
  EXPECT_EQ(Count(WM_PLAYER_FAILED), 1u);
  EXPECT_EQ(Count(WM_TIMER), 0u);
  EXPECT_TRUE(Take_recorded_boxes().empty());  // the box is the main window's to show
  const std::string text = Read_file("log.txt");
  const auto first = text.find("clock broke");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("clock broke", first + 1), std::string::npos);
  EXPECT_NE(text.find("Log closed at"), std::string::npos);
  // A new start ticks again.
  player_tick::Stop();
  player_tick::Start(main_window_, stop_id);
  Run(100);
  EXPECT_EQ(Count(WM_TIMER), 1u);
}

TEST_F(Player_tick_test, The_main_window_can_stop_the_timer_while_the_tick_waits_on_its_stop) {
  stop_kills_timer = true;
  Play_small_song(false);
  player_tick::Start(main_window_, stop_id);
  // Time runs on another thread, as in the program: the tick's send waits for this one.
  std::atomic<bool> advanced{false};
  std::thread advancing([&] {
    sim_clock::Advance(3000);
    advanced = true;
    Wake_waiting_threads();
  });
  Wait_serving_messages([&] { return advanced.load(); });
  advancing.join();
  Pump();
  EXPECT_EQ(Count(stop_notice), 1u);
  const std::size_t timers = Count(WM_TIMER);
  Run(500);
  EXPECT_EQ(Count(WM_TIMER), timers);  // killed: no tick after the Stop notification
  EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
}


// Notes that still sound after the recording's lines up to `end`, by channel and
// key: a note-off or a zero-velocity note-on ends one, All Sound Off a channel.
std::map<int, int> Sounding(const std::vector<std::vector<int>>& lines, std::size_t end) {
  std::map<int, int> sounding;
  for (std::size_t i = 0; i < end; ++i) {
    const auto& b = lines[i];
    const int kind = b[0] & 0xF0;
    const int channel = b[0] & 0x0F;
    if (kind == 0x90 && b[2] > 0) ++sounding[channel * 128 + b[1]];
    if ((kind == 0x80 || (kind == 0x90 && b[2] == 0)) && sounding[channel * 128 + b[1]] > 0)
      --sounding[channel * 128 + b[1]];
    if (kind == 0xB0 && b[1] == 120)
      for (int key = 0; key < 128; ++key) sounding.erase(channel * 128 + key);
  }
  std::erase_if(sounding, [](const auto& entry) { return entry.second == 0; });
  return sounding;
}

// The bytes of each recorded message.
std::vector<std::vector<int>> Recorded_messages(const std::string& text) {
  std::vector<std::vector<int>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    long long ms = 0;
    fields >> ms;
    std::vector<int> bytes;
    for (std::string hex; fields >> hex;) bytes.push_back(std::stoi(hex, nullptr, 16));
    if (bytes.size() == 3) lines.push_back(bytes);
  }
  return lines;
}

TEST_F(Player_tick_test, Player_operations_on_the_main_thread_meet_running_ticks_safely) {
  player::On_player_lock_wait_for_tests(nullptr);  // here waiting for a tick is normal
  testing::Track_writer accompaniment;
  accompaniment.Tempo(0, 480000);
  for (int i = 0; i < 24; ++i)
    accompaniment.Note_on(0, 1, 48 + i % 12)
        .Note_on(0, 1, 55 + i % 12)
        .Note_on(0, 9, 36)
        .Note_off(240, 1, 48 + i % 12)
        .Note_off(0, 1, 55 + i % 12)
        .Note_off(0, 9, 36);
  testing::Track_writer melody;
  melody.Melody(0, {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 59}, 360);
  for (int i = 0; i < 8; ++i) melody.Lyric(0, "la ");
  Write_file("busy.mid", testing::Midi_file({accompaniment.End(), melody.End()}));
  song::Load_context context;
  context.ask_midi_file = [&] { return Path("busy.mid"); };
  ASSERT_TRUE(current.Load(context));
  player::Set_Loop_End(current.Bar_Count());
  player::Set_Loop(true);
  player::Play();
  player_tick::Start(main_window_, stop_id);

  // Time runs on a thread of its own, as the timer thread does in the program.
  auto run_meanwhile = [&](int ms, const std::function<void(int)>& operation) {
    std::atomic<bool> advanced{false};
    std::thread advancing([&] {
      for (int t = 0; t < ms; t += 10) sim_clock::Advance(10);
      advanced = true;
    });
    for (int i = 0; !advanced; ++i) {
      operation(i);
      Pump();
    }
    advancing.join();
    Pump();
  };
  run_meanwhile(20000, [&](int i) {
    switch (i % 9) {
      case 0: player::Seek((i * 37) % 6000); break;
      case 1: player::Set_Transposition(i % 7 - 3); break;
      case 2: player::Stop_player(); break;
      case 3: player::Play(); break;
      case 4: player::Pause(); break;
      case 5: current.Next_Lyric(true); break;
      case 6: player::Seek_Bar(2); break;
      case 7: player::Set_Melody_Volume(i % 101); break;
      case 8:
        if (i % 90 == 8) {
          ASSERT_TRUE(current.Load(context));
        }
        break;
    }
  });

  // A last pass from the start to the end of the song, the transposition changing
  // as it plays: every note has ended when the song stops.
  player::Stop_player();
  player::Set_Loop(false);
  const std::size_t before = Recorded_messages(Read_file("midi.txt")).size();
  player::Play();
  run_meanwhile(8000, [](int i) { player::Set_Transposition(i % 5 - 2); });
  EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
  const auto lines = Recorded_messages(Read_file("midi.txt"));
  ASSERT_GE(lines.size(), before + 48);
  const std::size_t last_sound_off = lines.size() - 48;  // three messages a channel
  EXPECT_EQ(lines[last_sound_off][1], 120);
  EXPECT_TRUE(Sounding(lines, last_sound_off).empty());
  for (std::size_t i = before; i < last_sound_off; ++i)
    EXPECT_NE(lines[i][0] & 0xF0, 0xB0) << "no sound off before the end";
}

}  // namespace
}  // namespace lirko
