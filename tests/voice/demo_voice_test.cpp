#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "song/song.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/voice/sung_notes.hpp"
#include "tools/tool_pitch.hpp"

namespace lirko {
namespace {

using Demo_voice_test = testing::Temp_dir_test;

// The demo singer (resources/demo/make_demo_voice.py), played from the start of
// the demo song, is heard on the song's notes for all but a few of them.
TEST_F(Demo_voice_test, Sings_the_demo_songs_melody_in_time_and_in_tune) {
  std::ifstream file(std::string(LIRKO_DEMO_DIR) + "/demo_voice.wav", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const tools::Wave_reading wave = tools::Read_wave(bytes);
  ASSERT_EQ(wave.refusal, "");
  ASSERT_EQ(wave.rate, 44100);
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i + 1 < wave.samples.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(wave.samples[i] | wave.samples[i + 1] << 8));
  const auto hops = testing::Analyse_44100(samples);

  song::Load_context context;
  context.ask_midi_file = [] { return std::string(LIRKO_DEMO_DIR) + "/demo_song.kar"; };
  song::Loaded_song loaded;
  ASSERT_TRUE(loaded.Load(context));
  const testing::Notes_heard sung = testing::Notes_heard_in(loaded, hops);
  ASSERT_GT(sung.notes, 10);
  EXPECT_GE(sung.heard * 10, sung.notes * 8) << sung.heard << " of " << sung.notes << " notes heard";
}

}  // namespace
}  // namespace lirko
