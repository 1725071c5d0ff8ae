/*
 * Tests how debug_switches turns debug.txt in the working folder into switched-on categories.
 * Read_Switches reads the file, and Is_On matches a category by its exact text. Each line, with
 * blanks and tabs trimmed at both ends, switches on its text, and lines that begin with ';' after
 * trimming are skipped. Case, trailing comments and NUL bytes are kept, and a Windows "\r\n"
 * counts as a line end. Problems with the file are written to log.txt.
 */
#include "support/debug_switches.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko {
namespace {

class Debug_switches_test : public testing::Temp_dir_test {};

TEST_F(Debug_switches_test, Categories_follow_the_lines_of_debug_txt) {
  struct Case {
    std::string file;
    std::vector<const char*> on;
    std::vector<const char*> off;
  };
  const Case cases[] = {
      {"init\n  midifile  \n; pics\n", {"init", "midifile"}, {"pics", "  midifile  "}},
      {"\t init\t \n", {"init"}, {}},
      {"Init\nINIT\n", {"Init", "INIT"}, {"init"}},
      {"init ; comment\n", {"init ; comment"}, {"init"}},
      {"  ;init\n\t;data\n", {}, {"init", "data", ";init"}},
      {"", {}, {"init", ""}},
      {"\n   \n", {""}, {"init"}},
      {"config", {"config"}, {}},                             // no line end at the end of the file
      {"mixer\r\ndata\r\n", {"mixer", "data"}, {"mixer\r"}},  // written on Windows
      // A NUL byte is part of its line: none of these is "init".
      {std::string("init\0\n\0init\ninit\0config\nmidifile\n", 33), {"midifile"}, {"init", "config"}},
  };
  // Each case reads the file again. "init" is on after the second case but must be off in the
  // third, so a new read replaces the earlier set instead of adding to it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write_file("debug.txt", c.file);
    debug_switches::Read_Switches();
    for (const char* category : c.on) EXPECT_TRUE(debug_switches::Is_On(category)) << category;
    for (const char* category : c.off) EXPECT_FALSE(debug_switches::Is_On(category)) << category;
  }
}

TEST_F(Debug_switches_test, Without_debug_txt_everything_is_off_and_nothing_is_logged) {
  debug_switches::Read_Switches();
  EXPECT_FALSE(debug_switches::Is_On("init"));
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// A 1028-character line splits into a piece of 1024 'a's and a second piece, "init", and each
// piece is a category. A 1024-character line fills one piece exactly, so its line end is read
// alone as a further, empty line.
TEST_F(Debug_switches_test, Long_lines_are_read_in_pieces_of_1024_characters) {
  const std::string long_line = std::string(1024, 'a') + "init";
  Write_file("debug.txt", long_line + "\n" + std::string(1024, 'b') + "\n");
  debug_switches::Read_Switches();
  EXPECT_TRUE(debug_switches::Is_On(std::string(1024, 'a')));
  EXPECT_TRUE(debug_switches::Is_On("init"));
  EXPECT_TRUE(debug_switches::Is_On(std::string(1024, 'b')));
  EXPECT_TRUE(debug_switches::Is_On(""));  // the line end after a full piece is an empty line
}

TEST_F(Debug_switches_test, A_file_too_large_is_read_up_to_1_MiB_and_logged) {
  // The file holds 5 bytes for "init\n" and then 1 MiB of newlines, so the cut falls inside the
  // newlines and "data" lies beyond it.
  Write_file("debug.txt", "init\n" + std::string(1u << 20, '\n') + "data\n");
  debug_switches::Read_Switches();
  EXPECT_TRUE(debug_switches::Is_On("init"));
  EXPECT_FALSE(debug_switches::Is_On("data"));
  log::Close();
  EXPECT_THAT(
      Read_file("log.txt"),
      ::testing::HasSubstr("\tDEBUG_PKG.DEVICE_ERROR: debug.txt is too large: only its first 1 MiB is read\n"));
}

TEST_F(Debug_switches_test, A_read_error_is_logged_as_one_timed_line) {
  std::filesystem::create_directory("debug.txt");  // opens, but cannot be read
  debug_switches::Read_Switches();
  EXPECT_FALSE(debug_switches::Is_On("init"));
  log::Close();
  // The regex allows only the opening line, one error line (a 23-character timestamp and a tab)
  // and the closing line.
  EXPECT_THAT(Read_file("log.txt"),
              ::testing::MatchesRegex("Log started at [^\n]*\n[-0-9 :.]{23}\tDEBUG_PKG\\.DEVICE_ERROR: "
                                      "debug.txt could not be read\nLog closed at [^\n]*\n"));
}

}  // namespace
}  // namespace lirko
