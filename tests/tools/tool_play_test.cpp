#include "tools/tool_play.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/audio/backends/synth.hpp"
#include "song/song.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"
#include "tests/voice/sung_notes.hpp"

namespace lirko {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Message {
  int clock;
  int position;
  std::vector<int> bytes;
};

struct Played {
  int status = 0;
  std::vector<Message> messages;
  std::vector<int> bars;
  std::string output;
};

// 480 ticks a quarter at 480000 us: a tick is a millisecond.
constexpr std::uint32_t ms_tempo = 480000;

class Tool_play_test : public testing::Temp_dir_test {
 protected:
  Played Run(const std::string& arguments) {
    const std::string command = std::string(LIRKO_TOOL) + " play " + arguments + " 2>" + Path("errors.txt");
    std::FILE* pipe = ::popen(command.c_str(), "r");
    Played played;
    static const std::regex message(R"(\{"clock": (-?\d+), "position": (-?\d+), "bytes": \[([\d, ]+)\]\})");
    static const std::regex bar(R"(\{"bar": (\d+), "clock": -?\d+\})");
    static const std::regex number(R"(\d+)");
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      played.output += line;
      std::cmatch m;
      if (std::regex_search(line, m, message)) {
        Message sent{std::stoi(m[1]), std::stoi(m[2]), {}};
        for (std::cregex_iterator b(m[3].first, m[3].second, number), end; b != end; ++b)
          sent.bytes.push_back(std::stoi(b->str()));
        played.messages.push_back(sent);
      } else if (std::regex_search(line, m, bar)) {
        played.bars.push_back(std::stoi(m[1]));
      }
    }
    played.status = WEXITSTATUS(::pclose(pipe));
    return played;
  }

  // The first track is the melody (channel 0, its own program 10); under it a
  // bass on channel 1 with velocities 40 and 20 and a drum on channel 9.
  std::string Small_song() {
    testing::Track_writer melody, bass;
    melody.Tempo(0, ms_tempo).Program(0, 0, 10).Melody(0, {60, 62, 64}, 400).End();
    bass.Note_on(0, 1, 48, 40)
        .Note_on(0, 9, 36)
        .Note_off(100, 9, 36)
        .Note_off(500, 1, 48)
        .Note_on(0, 1, 50, 20)
        .Note_off(600, 1, 50)
        .End();
    Write_file("small.mid", testing::Midi_file({melody, bass}));
    return Path("small.mid") + " --melody 1";
  }

  // The keys (or velocities, `byte` 2) of the note-ons with velocity on `channel`.
  static std::vector<int> Note_ons(const Played& played, int channel, int byte = 1) {
    std::vector<int> found;
    for (const auto& m : played.messages)
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 + channel) found.push_back(m.bytes[byte]);
    return found;
  }
};

TEST_F(Tool_play_test, The_options_act_on_what_the_player_sends) {
  const std::string song = Small_song();
  struct Case {
    std::string options;
    std::vector<int> melody_keys, melody_velocities, bass_keys, bass_velocities, drum_keys;
  };
  const Case cases[] = {
      {"", {60, 62, 64}, {100, 100, 100}, {48, 50}, {40, 20}, {36}},
      {"--transpose 2", {62, 64, 66}, {100, 100, 100}, {50, 52}, {40, 20}, {36}},
      {"--transpose -3", {57, 59, 61}, {100, 100, 100}, {45, 47}, {40, 20}, {36}},
      {"--melody-volume 0", {60, 62, 64}, {0, 0, 0}, {48, 50}, {40, 20}, {36}},
      // 75 %: velocities from 31 up play at 127, the others grow by 127 / 31.
      {"--accomp-volume 75", {60, 62, 64}, {100, 100, 100}, {48, 50}, {127, 81}, {36}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const Played played = Run(song + " " + c.options);
    ASSERT_EQ(played.status, 0) << Read_file("errors.txt");
    EXPECT_EQ(Note_ons(played, 0), c.melody_keys);
    EXPECT_EQ(Note_ons(played, 0, 2), c.melody_velocities);
    EXPECT_EQ(Note_ons(played, 1), c.bass_keys);
    EXPECT_EQ(Note_ons(played, 1, 2), c.bass_velocities);
    EXPECT_EQ(Note_ons(played, 9), c.drum_keys);
    // It ends as the Stop button does: on every channel All Sound Off, the pedal
    // let go and the bend centred.
    ASSERT_GE(played.messages.size(), 48u);
    for (int channel = 0; channel < 16; ++channel) {
      const auto last = played.messages.end() - 48 + 3 * channel;
      EXPECT_THAT(last[0].bytes, ElementsAre(0xB0 + channel, 120, 0));
      EXPECT_THAT(last[1].bytes, ElementsAre(0xB0 + channel, 64, 0));
      EXPECT_THAT(last[2].bytes, ElementsAre(0xE0 + channel, 0, 64));
    }
  }
}

TEST_F(Tool_play_test, Messages_carry_the_analysis_clock_and_the_song_position_of_their_tick) {
  const Played played = Run(Small_song());
  ASSERT_EQ(played.status, 0) << Read_file("errors.txt");
  ASSERT_FALSE(played.messages.empty());
  const int start_reference = played.messages.front().clock - played.messages.front().position;
  for (const auto& m : played.messages) {
    EXPECT_EQ(m.clock - m.position, start_reference);
    if (m.bytes[0] == 0x90 && m.bytes[1] == 62) {  // the second note, due at 400 ms
      EXPECT_GE(m.position, 400);
      EXPECT_LT(m.position, 400 + 47);  // the clock moves a capture buffer at a time
    }
  }
  EXPECT_THAT(played.bars, ElementsAre(1));
}

TEST_F(Tool_play_test, An_instrument_replaces_the_melodys_own_program) {
  const Played played = Run(Small_song() + " --instrument 40");
  ASSERT_EQ(played.status, 0) << Read_file("errors.txt");
  std::vector<std::vector<int>> programs;
  for (const auto& m : played.messages)
    if ((m.bytes[0] & 0xF0) == 0xC0) programs.push_back(m.bytes);
  EXPECT_THAT(programs, ElementsAre(ElementsAre(0xC0, 40)));
  EXPECT_THAT(played.messages.front().bytes, ElementsAre(0xC0, 40));
}

TEST_F(Tool_play_test, A_loop_plays_its_bars_for_the_passes_asked) {
  testing::Track_writer melody;
  melody.Tempo(0, ms_tempo).Melody(0, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, 1920).End();
  Write_file("twelve.mid", testing::Midi_file({melody}));
  const Played played = Run(Path("twelve.mid") + " --loop 3 5 --passes 2");
  ASSERT_EQ(played.status, 0) << Read_file("errors.txt");
  EXPECT_THAT(played.bars, ElementsAre(3, 4, 5, 3, 4, 5));
  EXPECT_THAT(Note_ons(played, 0), ElementsAre(62, 63, 64, 62, 63, 64));
  const Played whole = Run(Path("twelve.mid"));
  EXPECT_THAT(whole.bars, ElementsAreArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(Tool_play_test, A_loop_of_the_demo_song_gets_its_instruments_before_its_first_note) {
  const Played played = Run(std::string(LIRKO_DEMO_DIR) + "/demo_song.kar --loop 3 4 --passes 1");
  ASSERT_EQ(played.status, 0) << Read_file("errors.txt");
  ASSERT_FALSE(played.bars.empty());
  EXPECT_EQ(played.bars.front(), 3);
  std::vector<std::vector<int>> programs;
  for (const auto& m : played.messages) {
    if ((m.bytes[0] & 0xF0) == 0x90) break;
    if ((m.bytes[0] & 0xF0) == 0xC0) programs.push_back(m.bytes);
  }
  // Flute on the melody, piano and bass under it.
  EXPECT_THAT(programs, ElementsAre(ElementsAre(0xC0, 73), ElementsAre(0xC1, 0), ElementsAre(0xC2, 32)));
}

TEST_F(Tool_play_test, Wrong_arguments_and_refused_songs_say_so) {
  const std::string song = Small_song();
  for (const std::string& arguments : {std::string(""), song + " --transpose", song + " --melody-volume 101",
                                       song + " --loop 5 3", song + " --passes 0", song + " --instrument 128",
                                       song + " extra", song + " --gain 3", song + " --wav x.wav --gain 61"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Run(arguments).status, 2);
    EXPECT_NE(Read_file("errors.txt").find("usage: lirko-tool play"), std::string::npos);
  }
  Write_file("broken.mid", "MThd garbage");
  const Played refused = Run(Path("broken.mid"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("\"error\": \"MIDIFILE_PKG.INVALID_MIDI\""), std::string::npos);
}

// The practice track's melody, alone, analysed by the program's own pitch
// detection: the sung notes are the melody's.
TEST_F(Tool_play_test, The_rendered_melody_is_heard_at_its_notes) {
  if (platform::synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont";
  const std::string demo = std::string(LIRKO_DEMO_DIR) + "/demo_song.kar";
  const Played played = Run(demo + " --accomp-volume 0 --instrument 73 --wav " + Path("melody.wav"));
  ASSERT_EQ(played.status, 0) << Read_file("errors.txt");
  const std::string wave = Read_file("melody.wav");
  ASSERT_GT(wave.size(), 44u);
  EXPECT_EQ(wave.substr(0, 4), "RIFF");
  EXPECT_EQ(static_cast<unsigned char>(wave[22]), 2);  // stereo

  // The left channel through the analysis, a capture buffer at a time.
  std::vector<std::int16_t> left;
  for (std::size_t i = 44; i + 4 <= wave.size(); i += 4)
    left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(wave[i]) |
                                             static_cast<unsigned char>(wave[i + 1]) << 8));
  const auto hops = testing::Analyse_44100(left);

  song::Load_context context;
  context.ask_midi_file = [&] { return demo; };
  song::Loaded_song loaded;
  ASSERT_TRUE(loaded.Load(context));
  // The file starts with the first message, at most a buffer after song time 0.
  const testing::Notes_heard heard = testing::Notes_heard_in(loaded, hops);
  ASSERT_GT(heard.notes, 10);
  EXPECT_GE(heard.heard * 10, heard.notes * 9) << heard.heard << " of " << heard.notes << " notes heard";
}

// The peak sample of a 16-bit WAVE file's sound.
int Peak_of(const std::string& wave) {
  int peak = 0;
  for (std::size_t i = 44; i + 2 <= wave.size(); i += 2)
    peak = std::max(peak,
                    std::abs(static_cast<int>(static_cast<std::int16_t>(
                        static_cast<unsigned char>(wave[i]) | static_cast<unsigned char>(wave[i + 1]) << 8))));
  return peak;
}

// A practice track is as loud as a track should be: its peak at -1 dBFS (29204),
// unless a gain asks for the synthesizer's own level or a step from it.
TEST_F(Tool_play_test, A_practice_track_peaks_at_minus_one_dbfs_unless_a_gain_is_given) {
  if (platform::synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont";
  const std::string demo = std::string(LIRKO_DEMO_DIR) + "/demo_song.kar";
  int peaks[3] = {};
  const char* gains[3] = {"", " --gain 0", " --gain 6"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Run(demo + " --wav " + Path("track.wav") + gains[i]).status, 0) << Read_file("errors.txt");
    peaks[i] = Peak_of(Read_file("track.wav"));
  }
  EXPECT_EQ(peaks[0], 29204);
  EXPECT_LT(peaks[1], 29204 / 2);  // the synthesizer alone leaves it well below
  EXPECT_NEAR(peaks[2], peaks[1] * 1.995, 2.0);
}

}  // namespace
}  // namespace lirko
