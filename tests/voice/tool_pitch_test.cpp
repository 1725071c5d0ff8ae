#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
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

TEST_F(Tool_pitch_test, Prints_the_hops_then_each_analysed_buffer) {
  Record("a4", 11025, 12, 440.0);
  const Result result = Run(Path("a4.wav"));
  ASSERT_EQ(result.status, 0);
  const std::regex hop(R"(\{"t": (\d+), "raw": (-?\d+), "smoothed": (-?\d+), "amplitude": (\d+)\}\n)");
  const std::regex block(
      R"(\{"block": (\d+), "level": (\d+), "frequency": ([\d.]+), "note": (\d+), "octave": (\d+), "highlight": (-?\d+)\}\n)");
  int expected_block = 1;  // buffer 0 only moves the clock
  int hops_before = 0;
  int previous_t = 0;
  std::smatch m;
  for (const auto& line : result.lines) {
    if (std::regex_match(line, m, hop)) {
      EXPECT_GT(std::stoi(m[1]), previous_t);
      previous_t = std::stoi(m[1]);
      ++hops_before;
      continue;
    }
    ASSERT_TRUE(std::regex_match(line, m, block)) << line;
    EXPECT_EQ(std::stoi(m[1]), expected_block++);
    EXPECT_GE(hops_before, 2) << line;  // 512 samples hold three hops of 165, give or take one
    EXPECT_LE(hops_before, 4) << line;
    hops_before = 0;
    EXPECT_EQ(std::stoi(m[2]), 10000);
    if (expected_block > 4) {
      EXPECT_NEAR(std::stod(m[3]), 440.0, 2.0) << line;
      EXPECT_EQ(m[4], "9");
      EXPECT_EQ(m[5], "3");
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
