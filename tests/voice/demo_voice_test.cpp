#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "song/song.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/voice/sung_notes.hpp"
#include "tools/tool_pitch.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko {
namespace {

using Demo_voice_test = testing::Temp_dir_test;

// The demo singer (resources/demo/make_demo_voice.py), as 44100 Hz samples.
std::vector<std::int16_t> Demo_voice() {
  std::ifstream file(std::string(LIRKO_DEMO_DIR) + "/demo_voice.wav", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const tools::Wave_reading wave = tools::Read_wave(bytes);
  EXPECT_EQ(wave.refusal, "");
  EXPECT_EQ(wave.rate, 44100);
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i + 1 < wave.samples.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(wave.samples[i] | wave.samples[i + 1] << 8));
  return samples;
}

// The demo singer, played from the start of the demo song, is heard on the
// song's notes for all but a few of them.
TEST_F(Demo_voice_test, Sings_the_demo_songs_melody_in_time_and_in_tune) {
  const auto hops = testing::Analyse_44100(Demo_voice());

  song::Load_context context;
  context.ask_midi_file = [] { return std::string(LIRKO_DEMO_DIR) + "/demo_song.kar"; };
  song::Loaded_song loaded;
  ASSERT_TRUE(loaded.Load(context));
  const testing::Notes_heard sung = testing::Notes_heard_in(loaded, hops);
  ASSERT_GT(sung.notes, 10);
  EXPECT_GE(sung.heard * 10, sung.notes * 8) << sung.heard << " of " << sung.notes << " notes heard";
}

// The demo singer breathes through the formants before each phrase and then
// stops for a moment: the precise analysis stamps no pitch in that silence.
TEST_F(Demo_voice_test, The_precise_analysis_stamps_no_pitch_in_the_silence_before_a_phrase) {
  const auto samples = Demo_voice();
  const auto n =
      static_cast<std::size_t>(pitch_analysis::Block_length(44100, pitch_analysis::Method::precise) / 2);
  static std::vector<pitch_analysis::Hop> hops;
  hops.clear();
  pitch_analysis::Analyser analyser(44100, static_cast<std::int32_t>(2 * n), pitch_analysis::Method::precise,
                                    {.hop = [](const pitch_analysis::Hop& hop) { hops.push_back(hop); }});
  for (std::size_t at = 0; at + n <= samples.size(); at += n) {
    const std::span<const std::int16_t> buffer(samples.data() + at, n);
    analyser.Advance_clock(static_cast<std::int32_t>(n));
    analyser.Analyse(buffer, pitch_analysis::Level(buffer));
  }
  int pitched = 0;
  for (const pitch_analysis::Hop& hop : hops) {
    if (hop.raw_pitch == 0) continue;
    ++pitched;
    EXPECT_GT(hop.amplitude, 300) << "at " << hop.time << " ms: " << hop.raw_pitch;
  }
  EXPECT_GT(pitched, 1000);
}

}  // namespace
}  // namespace lirko
