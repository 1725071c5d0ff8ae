#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tests/common/temp_dir.hpp"
#include "voice/process_pkg.hpp"

namespace lirko {
namespace {

class Tool_pitch_test : public testing::Temp_dir_test {
 protected:
  struct Result {
    int status;
    std::vector<std::string> lines;
  };

  Result Run(const std::string& file) {
    const std::string command = std::string(LIRKO_TOOL) + " pitch '" + file + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    Result result{};
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) result.lines.emplace_back(line);
    result.status = WEXITSTATUS(::pclose(pipe));
    return result;
  }

  // A recording made by the program itself: `buffers` capture buffers of a tone.
  void Record(const std::string& base, int rate, int buffers, double frequency) {
    const int block_length = rate == 44100 ? 4096 : rate == 22050 ? 2048 : 1024;
    process_pkg::Init_analysis(rate, block_length);
    ASSERT_TRUE(process_pkg::Start_recording(Path(base)));
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < buffers * block_length / 2; ++i) {
      const auto v = static_cast<std::int16_t>(
          std::lround(10000 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
      bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    process_pkg::Save_wave_file(bytes);
    process_pkg::Termine_sauvegarde();
  }
};

// Reads a whole line of the given format; false when it does not match.
template <typename... Fields>
bool Scan(const std::string& line, const char* format, Fields*... fields) {
  int used = -1;
  const std::string with_end = std::string(format) + "\n%n";
  return std::sscanf(line.c_str(), with_end.c_str(), fields..., &used) == sizeof...(Fields) &&
         used == static_cast<int>(line.size());
}

TEST_F(Tool_pitch_test, Prints_the_hops_then_each_analysed_buffer) {
  Record("a4", 11025, 12, 440.0);
  const Result result = Run(Path("a4.wav"));
  ASSERT_EQ(result.status, 0);
  int expected_block = 1;  // buffer 0 only moves the clock
  int hops_before = 0;
  int previous_t = 0;
  for (const auto& line : result.lines) {
    int t, raw, smoothed, amplitude;
    if (Scan(line, R"({"t": %d, "raw": %d, "smoothed": %d, "amplitude": %d})", &t, &raw, &smoothed,
             &amplitude)) {
      EXPECT_GT(t, previous_t);
      previous_t = t;
      ++hops_before;
      continue;
    }
    int index, level, note, octave, highlight;
    double frequency;
    ASSERT_TRUE(Scan(line,
                     R"({"block": %d, "level": %d, "frequency": %lf, "note": %d, "octave": %d, "highlight": %d})",
                     &index, &level, &frequency, &note, &octave, &highlight))
        << line;
    EXPECT_EQ(index, expected_block++);
    EXPECT_GE(hops_before, 2) << line;  // 512 samples hold three hops of 165, give or take one
    EXPECT_LE(hops_before, 4) << line;
    hops_before = 0;
    EXPECT_EQ(level, 10000);
    if (index >= 4) {
      EXPECT_NEAR(frequency, 440.0, 2.0) << line;
      EXPECT_EQ(note, 9);
      EXPECT_EQ(octave, 3);
      EXPECT_EQ(highlight, 19);  // bin 20
    }
  }
  EXPECT_EQ(expected_block, 12);
}

TEST_F(Tool_pitch_test, Refuses_what_is_not_16_bit_mono_at_a_capture_rate) {
  Record("a4_48k", 48000, 2, 440.0);  // written with the analysis set to 48000 Hz
  Write_file("text.wav", "RIFF....WAVEjunk");
  for (const std::string name : {"a4_48k.wav", "text.wav", "missing.wav"}) {
    const Result result = Run(Path(name));
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_TRUE(result.lines.empty()) << name;
  }
}

}  // namespace
}  // namespace lirko
