/*
 * Tests the writer of log.txt in the working folder. The fixture replaces the clock with one fixed
 * moment, so every timestamp is known. The log starts with Open or with the first Timed_Line,
 * writes an opening line and a closing line, and drops trace items while it is not open. Lines
 * written from two threads stay whole. When log.txt cannot be created, Open and each Timed_Line
 * raise FILE_ERROR, and Exit_without_log ends the process with one line on standard error.
 */
#include "support/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/common/temp_dir.hpp"

namespace lirko {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class Log_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // 32701004 counts milliseconds since midnight: 32400000 + 300000 + 1000 + 4 gives
    // 09:05:01.004.
    log::Set_clock([] { return platform::Local_time{2009, 3, 7, 32701004}; });
  }
  void TearDown() override {
    // Clears the fixed clock set in SetUp, so later tests do not inherit it.
    log::Set_clock(nullptr);
    Temp_dir_test::TearDown();
  }
};

TEST(Log_image, Puts_a_blank_before_values_that_are_not_negative) {
  EXPECT_EQ(log::Image(0), " 0");
  EXPECT_EQ(log::Image(42), " 42");
  EXPECT_EQ(log::Image(-7), "-7");
  // The lowest 32-bit value keeps its minus sign and gets no extra blank.
  EXPECT_EQ(log::Image(-2147483648LL), "-2147483648");
}

TEST(Log_timestamp, Pads_every_field_with_leading_zeros) {
  struct Case {
    platform::Local_time time;
    const char* expected;
  };
  // 86399999 ms is the last millisecond of a day, 23:59:59.999. Year 1 is padded to four digits.
  const Case cases[] = {
      {{2009, 3, 7, 32701004}, "2009-03-07 09:05:01.004"},
      {{2026, 12, 31, 86399999}, "2026-12-31 23:59:59.999"},
      {{1, 1, 1, 0}, "0001-01-01 00:00:00.000"},
      {{2024, 10, 5, 45296005}, "2024-10-05 12:34:56.005"},
  };
  for (const auto& c : cases) EXPECT_EQ(log::Timestamp(c.time), c.expected);
}

TEST_F(Log_test, A_run_without_traces_writes_the_opening_and_closing_lines) {
  log::Open();
  log::Close();
  EXPECT_EQ(Read_file("log.txt"),
            "Log started at 2009-03-07 09:05:01.004\nLog closed at 2009-03-07 09:05:01.004\n");
}

TEST_F(Log_test, Open_truncates_an_old_log) {
  Write_file("log.txt", "old content of an earlier run\n");
  log::Open();
  log::Close();
  EXPECT_THAT(Read_file("log.txt"), ::testing::StartsWith("Log started at "));
}

// Each item is followed by a tab, including an empty one, which gives the double tab before the
// line end. Put_nul_terminated stops at the first NUL or at the end of the array. Separator writes
// 43 dashes on a line of their own.
TEST_F(Log_test, Trace_items_are_each_followed_by_a_tab) {
  log::Open();
  log::Put("Track header, size=");
  log::Put_integer(1234);
  log::Put_integer(-3);
  const char with_nul[] = {'a', 'b', '\0', 'z'};
  const char without_nul[] = {'x', 'y'};
  const char empty[] = {'\0', 'q'};
  log::Put_nul_terminated(with_nul);
  log::Put_nul_terminated(without_nul);
  log::Put_nul_terminated(empty);
  log::New_Line();
  log::Separator();
  log::Close();
  EXPECT_THAT(Read_file("log.txt"), HasSubstr("\nTrack header, size=\t 1234\t-3\tab\txy\t\t\n" +
                                              std::string(43, '-') + "\nLog closed"));
}

TEST_F(Log_test, Traces_before_open_write_nothing_and_create_no_file) {
  log::Put("init");
  log::Put_integer(3);
  log::New_Line();
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// Timed_Line opens the log itself, so the opening line comes first.
TEST_F(Log_test, A_timed_line_before_open_opens_the_log_first) {
  log::Timed_Line("Error !\n\rFatal error");
  EXPECT_EQ(Read_file("log.txt"),  // on disk at once, before any close
            "Log started at 2009-03-07 09:05:01.004\n"
            "2009-03-07 09:05:01.004\tError !\n\rFatal error\n");
}

TEST_F(Log_test, Multimedia_errors_are_named_or_numbered) {
  log::Open();
  log::Multimedia_error_line(0);
  log::Multimedia_error_line(1);
  log::Multimedia_error_line(6);
  log::Multimedia_error_line(13);
  log::Multimedia_error_line(32);
  log::Close();
  const std::string stamp = "2009-03-07 09:05:01.004\t";
  EXPECT_EQ(Read_file("log.txt"), "Log started at 2009-03-07 09:05:01.004\n" + stamp + "MMSYSERR_ERROR\n" +
                                      stamp + "MMSYSERR_NODRIVER\n" + stamp + "MMSYSERR_INVALIDALIAS\n" +
                                      stamp + "MMSYSERR_??? 32\n" + "Log closed at 2009-03-07 09:05:01.004\n");
}

// Unlike a Timed_Line before any Open, a Timed_Line after Close does not open the log again.
TEST_F(Log_test, Writes_after_close_are_absorbed_without_recreating_the_file) {
  log::Open();
  log::Close();
  std::filesystem::remove("log.txt");
  log::Put("late");
  log::New_Line();
  log::Timed_Line("late error");
  log::Separator();
  log::Close();
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// A failed Open leaves the log closed, so Put is dropped and Close does nothing. Timed_Line then
// tries to create the file again and raises again, with the folder and the system's reason in the
// message.
TEST_F(Log_test, A_log_that_cannot_be_created_raises_again_at_each_timed_line) {
  std::filesystem::create_directory("log.txt");  // a folder stands where the file should go
  EXPECT_THROW(log::Open(), log::FILE_ERROR);
  log::Put("trace");
  log::Close();
  try {
    log::Timed_Line("Fatal error");
    ADD_FAILURE() << "the timed line should have tried to create the log";
  } catch (const log::FILE_ERROR& error) {
    EXPECT_EQ(error.Message(),
              "log.txt cannot be created in " + std::filesystem::current_path().string() + ": Is a directory");
  }
  std::filesystem::remove("log.txt");
  log::Timed_Line("Fatal error");  // the folder is gone: this time it is created
  EXPECT_EQ(Read_file("log.txt"),
            "Log started at 2009-03-07 09:05:01.004\n2009-03-07 09:05:01.004\tFatal error\n");
}

TEST_F(Log_test, Without_a_log_the_fatal_path_ends_with_one_line_on_standard_error) {
  std::filesystem::create_directory("log.txt");
  // Follows a fatal path: the timed line raises because log.txt is a folder, and Exit_without_log
  // then ends the process.
  const auto fatal_handler = [] {
    try {
      log::Timed_Line("Fatal error");
    } catch (const log::FILE_ERROR& error) {
      log::Exit_without_log(error);
    }
  };
  // EXPECT_EXIT runs the handler in a child process. The anchored regex requires all of standard
  // error to be that one line and the exit code to be EXIT_FAILURE.
  EXPECT_EXIT(fatal_handler(), ::testing::ExitedWithCode(EXIT_FAILURE),
              "^lirko: log\\.txt cannot be created in /[^\n]*: Is a directory\n$");
}

TEST_F(Log_test, Lines_from_two_threads_never_interleave) {
  log::Open();
  // Each thread writes 500 lines, all with the same fixed stamp.
  auto writer = [](const char* item) {
    for (int i = 0; i < 500; ++i) log::Timed_Line(item);
  };
  std::thread timer(writer, "timer");
  writer("main");
  timer.join();
  log::Close();
  const std::string content = Read_file("log.txt");
  std::size_t lines = 0;
  // Splits the content on '\n' and skips the opening and closing lines. Every other line must be
  // exactly one stamp and one item, so a line mixed from both threads fails the regex, and the
  // count of 1000 catches lost lines.
  for (std::size_t at = 0, end; (end = content.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = content.substr(at, end - at);
    if (line.starts_with("Log ")) continue;
    EXPECT_THAT(line, MatchesRegex("2009-03-07 09:05:01\\.004\t(timer|main)"));
    ++lines;
  }
  EXPECT_EQ(lines, 1000u);
}

}  // namespace
}  // namespace lirko
