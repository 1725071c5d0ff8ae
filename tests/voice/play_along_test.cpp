// The song played in step with the voice: the player's 10 ms timer, the
// capture on the virtual microphone and the history, with simulated time
// running on a thread of its own as the timer and capture threads do in the
// program, while this thread serves the window messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/ui/windows.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "song/player_tick.hpp"
#include "tests/song/midi_writer.hpp"
#include "tests/voice/capture_fixture.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/running_clock.hpp"

namespace lirko {
namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr WPARAM stop_id = 38;
constexpr UINT stop_notice = WM_BUTTON_CLICKED;
constexpr UINT after_seek = WM_AFTER_SEEK;
constexpr const char* player_class = "LirkoPlayAlongWindow";
// 480 ticks a quarter at 480000 us: a tick is a millisecond.
constexpr std::uint32_t ms_tempo = 480000;

int stop_notices = 0;
int after_seeks = 0;

// The main window's part: Stop as the Stop button does.
LRESULT Player_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == stop_notice && wparam == stop_id) {
    ++stop_notices;
    player::Stop_player();
    return 0;
  }
  if (message == after_seek) {
    ++after_seeks;
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}


class Play_along_test : public testing::Capture_test {
 protected:
  void SetUp() override {
    Capture_test::SetUp();
    Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
    Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
    Use_microphone(44100, std::vector<std::int16_t>(44100, 0));
    stop_notices = 0;
    after_seeks = 0;
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Player_proc;
    window_class.lpszClassName = player_class;
    ASSERT_NE(RegisterClassA(&window_class), 0);
    player_window_ =
        CreateWindowExA(0, player_class, "player", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    player::Reset_for_tests();
    player::Use_song(current);
    player::Open_Midi_device(testing::Virtual_midi_output());
    player::Connect(
        {running_clock::Now, voice_history::Add_played_note, voice_history::Add_bar, voice_history::Cut_ends});
    Start(44100);
    player_tick::Start(player_window_, stop_id);
    Play_for(100);  // the analysis clock starts with the first buffer
  }
  void TearDown() override {
    player_tick::Stop();
    player::Connect({});
    player::Close_Midi_device();
    player::Reset_for_tests();
    DestroyWindow(player_window_);
    UnregisterClassA(player_class, nullptr);
    Capture_test::TearDown();
  }

  // `ms` of simulated time advanced on another thread, 10 ms at a time, each
  // step's messages handled here before the next step.
  static void Play_for(int ms) {
    std::atomic<int> advanced{0};
    std::atomic<int> handled{0};
    std::thread time([&] {
      for (int step = 1; step * 10 <= ms; ++step) {
        sim_clock::Advance(10);
        advanced = step;
        while (handled < step) std::this_thread::yield();
      }
    });
    for (int step = 1; step * 10 <= ms;) {
      const int seen = advanced;
      Pump();  // also serves what the tick sends
      if (seen >= step) handled = step++;
    }
    time.join();
  }

  song::Loaded_song current;

  void Load(const std::vector<testing::Track_writer>& tracks) {
    Write_file("song.mid", testing::Midi_file(tracks));
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    context.select_track = [](auto&&...) { return 1; };
    ASSERT_TRUE(current.Load(context));
    player::Set_Loop_Start(1);
    player::Set_Loop_End(current.Bar_Count());
  }

  // The messages the player sent, as bytes, in order.
  std::vector<std::vector<int>> Sent() const {
    std::vector<std::vector<int>> sent;
    std::istringstream lines(Read_file("midi.txt"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      long long ms = 0;
      fields >> ms;
      std::vector<int> bytes;
      for (std::string hex; fields >> hex;) bytes.push_back(std::stoi(hex, nullptr, 16));
      sent.push_back(bytes);
    }
    return sent;
  }
  // Key (byte 1) or velocity (byte 2) of the note-ons of `channel`.
  std::vector<int> Note_ons(int channel, int byte = 1) const {
    std::vector<int> found;
    for (const auto& m : Sent())
      if (m.size() == 3 && m[0] == 0x90 + channel) found.push_back(m[byte]);
    return found;
  }

  static std::vector<voice_history::Passed_bar> Bars() {
    std::vector<voice_history::Passed_bar> bars;
    voice_history::For_each(voice_history::Bar_range(0, INT32_MAX),
                            [&](const voice_history::Passed_bar& bar) { bars.push_back(bar); });
    return bars;
  }
  static std::vector<voice_history::Played_note> Notes() {
    std::vector<voice_history::Played_note> notes;
    voice_history::For_each(voice_history::Note_range(0, INT32_MAX),
                            [&](const voice_history::Played_note& note) { notes.push_back(note); });
    return notes;
  }

  // The melody (channel 0) and, in one accompaniment track, a bass of
  // velocities 40 and 20 on channel 1 with a drum on channel 9.
  void Load_small_song() {
    Load({testing::Track_writer().Tempo(0, ms_tempo).Melody(0, {60, 62, 64}, 400).End(),
          testing::Track_writer()
              .Note_on(0, 1, 48, 40)
              .Note_on(0, 9, 36)
              .Note_off(100, 9, 36)
              .Note_off(500, 1, 48)
              .Note_on(0, 1, 50, 20)
              .Note_off(600, 1, 50)
              .End()});
  }

  HWND player_window_ = nullptr;
};

TEST_F(Play_along_test, Transposition_and_volumes_act_on_the_notes_sent) {
  struct Case {
    int transposition, melody_volume, accompaniment_volume;
    std::vector<int> melody_keys, melody_velocities, bass_keys, bass_velocities, drum_keys;
  };
  const Case cases[] = {
      {2, 50, 50, {62, 64, 66}, {100, 100, 100}, {50, 52}, {40, 20}, {36}},
      {0, 0, 50, {60, 62, 64}, {0, 0, 0}, {48, 50}, {40, 20}, {36}},
      {0, 50, 75, {60, 62, 64}, {100, 100, 100}, {48, 50}, {127, 81}, {36}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transposition * 10000 + c.melody_volume * 100 + c.accompaniment_volume);
    Write_file("midi.txt", "");
    Load_small_song();
    player::Set_Transposition(c.transposition);
    player::Set_Melody_Volume(c.melody_volume);
    player::Set_Accompaniment_Volume(c.accompaniment_volume);
    stop_notices = 0;
    player::Play();
    Play_for(2000);
    EXPECT_EQ(stop_notices, 1);
    EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
    EXPECT_EQ(Note_ons(0), c.melody_keys);
    EXPECT_EQ(Note_ons(0, 2), c.melody_velocities);
    EXPECT_EQ(Note_ons(1), c.bass_keys);
    EXPECT_EQ(Note_ons(1, 2), c.bass_velocities);
    EXPECT_EQ(Note_ons(9), c.drum_keys);
  }
}

TEST_F(Play_along_test, The_expected_notes_and_bars_reach_the_history_on_the_analysis_clock) {
  Load_small_song();
  Play_for(500);  // the clock runs before the song starts
  const std::int32_t start = running_clock::Now();
  player::Play();
  EXPECT_EQ(player::Start_Reference(), start);
  Play_for(2000);
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notes[i].pitch, 6000 + 200 * static_cast<int>(i));
    // Sent at the first tick after it was due (messages are handled every 10 ms
    // here), and expected for its length.
    const std::int32_t due = start + 400 * static_cast<std::int32_t>(i);
    EXPECT_GE(notes[i].start, due);
    EXPECT_LT(notes[i].start, due + 20);
    EXPECT_EQ(notes[i].end - notes[i].start, 400);
  }
  const auto bars = Bars();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].number, 1);
  EXPECT_GE(bars[0].start, start);
  EXPECT_LT(bars[0].start, start + 20);
  EXPECT_EQ(bars[0].position, 0);
}

TEST_F(Play_along_test, A_loop_plays_its_bars_over_and_without_the_flag_the_song_stops_at_the_next_bar) {
  testing::Track_writer melody;
  melody.Tempo(0, ms_tempo).Melody(0, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, 1920).End();
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "loop" : "no loop");
    Load({melody});
    ASSERT_EQ(current.Bar_Count(), 12);
    player::Set_Loop_Start(3);
    player::Set_Loop_End(5);
    player::Set_Loop(loop);
    voice_history::Clear_history();
    stop_notices = after_seeks = 0;
    player::Play();
    Play_for(15000);  // two passes and a half: bars of 1920 ms
    std::vector<int> numbers;
    for (const auto& bar : Bars()) numbers.push_back(bar.number);
    if (loop) {
      EXPECT_THAT(numbers, ElementsAreArray({3, 4, 5, 3, 4, 5, 3, 4}));
      EXPECT_EQ(after_seeks, 2);
      EXPECT_EQ(stop_notices, 0);
      EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);
    } else {
      EXPECT_THAT(numbers, ElementsAre(3, 4, 5));
      EXPECT_EQ(stop_notices, 1);  // when bar 6 begins
      EXPECT_EQ(player::Player_State(), player::Play_state::STOPPED);
      EXPECT_EQ(player::Position(), 0);  // rewound by the Stop
    }
    player::Stop_player();
  }
}

TEST_F(Play_along_test, A_pause_of_five_seconds_resumes_where_the_song_paused) {
  Load_small_song();
  player::Play();
  Play_for(200);
  player::Pause();
  const std::int32_t paused_at = player::Position();
  const std::int32_t reference = player::Start_Reference();
  const std::int32_t clock = running_clock::Now();
  Play_for(5000);
  EXPECT_THAT(Note_ons(0), ElementsAre(60));  // nothing more while paused
  player::Pause();
  EXPECT_EQ(player::Start_Reference() - reference, running_clock::Now() - clock);
  Play_for(20);
  EXPECT_GE(player::Position(), paused_at);
  EXPECT_LT(player::Position(), paused_at + 20 + 20);
  Play_for(2000);
  EXPECT_THAT(Note_ons(0), ElementsAre(60, 62, 64));
}

TEST_F(Play_along_test, A_seek_while_paused_plays_on_from_the_target) {
  Load_small_song();
  player::Play();
  Play_for(100);
  player::Pause();
  player::Seek(800);
  EXPECT_EQ(player::Player_State(), player::Play_state::PLAYING);
  Play_for(100);
  EXPECT_GE(player::Position(), 800);
  EXPECT_LT(player::Position(), 800 + 100 + 47);
  Play_for(1000);
  EXPECT_THAT(Note_ons(0), ElementsAre(60, 64));  // 62 was skipped
}

}  // namespace
}  // namespace lirko
