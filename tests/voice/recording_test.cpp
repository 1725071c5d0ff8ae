#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/message_box.hpp"
#include "tests/common/temp_dir.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/wave_recorder.hpp"

namespace lirko {
namespace {

using namespace pitch_analysis;

class Recording_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    platform::Take_recorded_boxes();
  }
};

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The header as it must be, for a data length and a rate.
std::string Header(std::uint32_t length, std::uint32_t rate) {
  auto le32 = [](std::uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
  };
  return "RIFF" + le32(length + 36) + "WAVE" + "fmt " + le32(16) + Bytes({1, 0, 1, 0}) + le32(rate) +
         le32(rate * 2) + Bytes({2, 0, 16, 0}) + "data" + le32(length);
}

TEST_F(Recording_test, One_second_at_22050_hz_has_the_header_of_its_buffers) {
  const int rate = 22050;
  ASSERT_TRUE(Start_recording(Path("voice"), rate));
  EXPECT_TRUE(Is_recording());
  std::vector<std::uint8_t> buffer(2048);
  std::string samples;
  for (int b = 0; b < 21; ++b) {
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(b * 7 + i);
    Save_wave_file(buffer);
    samples.append(buffer.begin(), buffer.end());
  }
  Close_recording();
  EXPECT_FALSE(Is_recording());
  const std::string file = Read_file("voice.wav");
  ASSERT_EQ(file.size(), 44u + 21 * 2048);
  EXPECT_EQ(file.substr(0, 44), Header(21 * 2048, rate));
  EXPECT_EQ(file.substr(4, 4), Bytes({0x24, 0xA8, 0, 0}));  // 43008 + 36
  EXPECT_EQ(file.substr(44), samples);
}

// Killed while recording (a crash, kill -9, a power cut): the header already
// counts all but the last second of sound, so the file plays what it holds.
TEST_F(Recording_test, A_recording_killed_midway_keeps_a_true_header_but_for_its_last_second) {
  const int rate = 22050;
  const std::int32_t buffers = 40;  // 1.86 s of sound, 2048 bytes a buffer
  EXPECT_EXIT(
      {
        if (!Start_recording(Path("voice"), rate)) std::_Exit(1);
        const std::vector<std::uint8_t> buffer(2048, 0x22);
        for (int b = 0; b < buffers; ++b) Save_wave_file(buffer);
        std::raise(SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  const std::string file = Read_file("voice.wav");
  ASSERT_EQ(file.size(), 44u + buffers * 2048);
  const auto little_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
  };
  const std::uint32_t data_length = little_endian(40);
  EXPECT_EQ(data_length % 2048, 0u);
  EXPECT_GE(data_length + 2u * rate, buffers * 2048u);  // at most a second lost
  EXPECT_LE(data_length, buffers * 2048u);
  EXPECT_EQ(file.substr(0, 44), Header(static_cast<std::int32_t>(data_length), rate));
}

TEST_F(Recording_test, A_recording_stopped_at_once_is_a_valid_empty_file) {
  const int rate = 44100;
  Write_file("voice.wav", std::string(5000, 'x'));  // replaced
  ASSERT_TRUE(Start_recording(Path("voice"), rate));
  Close_recording();
  EXPECT_EQ(Read_file("voice.wav"), Header(0, rate));
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());
}

TEST_F(Recording_test, A_file_that_cannot_be_created_is_reported_and_nothing_records) {
  const int rate = 11025;
  const std::string base = Path("no_such_folder/voice");
  EXPECT_FALSE(Start_recording(base, rate));
  EXPECT_FALSE(Is_recording());
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_EQ(boxes[0].text, "\"" + base + ".wav\":\n\r\n\rUnable to create the file !\n\r\n\r" +
                               "Check if it is not used by another application.");
  EXPECT_EQ(boxes[0].type, platform::MB_OK | platform::MB_ICONWARNING);
}

// A file that may grow to `limit` bytes at most, as on a disk that fills up;
// the signal a larger write would raise is ignored, so the write fails instead.
class Size_limit {
 public:
  explicit Size_limit(rlim_t limit) : old_handler_(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~Size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit previous_{};
  void (*old_handler_)(int);
};

std::vector<std::string> told;  // what the recording failure receiver heard

// A write that fails ends the recording at once: the header counts only the whole
// samples the file holds, one line is logged, the receiver hears why, and later
// buffers are not written.
TEST_F(Recording_test, A_failed_write_ends_the_recording_with_a_true_header_and_says_so_once) {
  const int rate = 22050;
  told.clear();
  On_recording_failure([](const std::string& why) { told.push_back(why); });
  ASSERT_TRUE(Start_recording(Path("voice"), rate));
  {
    const Size_limit full(44 + 2999);  // room for one buffer and a half, and half a sample
    const std::vector<std::uint8_t> buffer(2048, 0x11);
    for (int b = 0; b < 4; ++b) Save_wave_file(buffer);
  }
  EXPECT_FALSE(Is_recording());
  Close_recording();  // as Stop does later: nothing more to do
  On_recording_failure(nullptr);
  const std::string file = Read_file("voice.wav");
  ASSERT_EQ(file.size(), 44u + 2999);
  EXPECT_EQ(file.substr(0, 44), Header(2998, rate));  // whole samples only
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0].empty());
  const std::string log = Read_file("log.txt");
  EXPECT_NE(log.find("in Save_wave_file: WriteFile"), std::string::npos);
  EXPECT_EQ(log.find("WriteFile"), log.rfind("WriteFile"));
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());  // the main window shows it
}

// No room even for the header: the recording does not start, the singer is told
// why, and no empty file is left.
TEST_F(Recording_test, A_recording_the_disk_cannot_hold_is_refused_and_leaves_no_file) {
  bool started = true;
  {
    const Size_limit full(10);
    started = Start_recording(Path("voice"), 44100);
  }
  EXPECT_FALSE(started);
  EXPECT_FALSE(Is_recording());
  EXPECT_FALSE(std::filesystem::exists(Path("voice.wav")));
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith("\"" + Path("voice") +
                                                   ".wav\":\n\r\n\rUnable to write the file !\n\r\n\r"));
}

}  // namespace
}  // namespace lirko
