/*
 * Tests error_report's boxes and log lines against the platform layer's test doubles. Boxes are
 * recorded instead of shown, and Take_recorded_boxes hands over the record. Set_box_presenter
 * replaces the recorder with a callback, and SetLastError sets the code that a Windows error text
 * is built from. Log_lines closes the log before reading it, so a test sees the finished file.
 */
#include "support/error_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/error_texts.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class Error_reporting_test : public testing::Temp_dir_test {
 protected:
  // Throws away boxes recorded before the test, so each test counts only its own.
  void SetUp() override {
    Temp_dir_test::SetUp();
    platform::Take_recorded_boxes();
  }
  std::string Log_lines() {
    log::Close();
    return Read_file("log.txt");
  }
};

TEST_F(Error_reporting_test, Error_box_logs_after_the_box_was_closed) {
  bool box_was_shown_before_log = false;
  // The presenter runs while the box is up. If log.txt does not exist at that moment, the log line
  // is written only after the box returns.
  platform::Set_box_presenter([&](const platform::Message_box& box) {
    box_was_shown_before_log = !std::filesystem::exists("log.txt");
    EXPECT_EQ(box.caption, "Error !");
    EXPECT_EQ(box.text, "first line\n\rsecond line");
    EXPECT_EQ(box.type, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_EQ(box.owner, nullptr);  // no main window yet
    return platform::IDOK;
  });
  error_report::Error_box("Error !", "first line\n\rsecond line");
  platform::Set_box_presenter(nullptr);
  EXPECT_TRUE(box_was_shown_before_log);
  // The logged line is a 23-character timestamp and a tab, then the caption, "\n\r" and the text.
  EXPECT_THAT(Log_lines(), MatchesRegex("Log started at [^\n]*\n[-0-9 :.]{23}\tError !\n\r"
                                        "first line\n\rsecond line\nLog closed at [^\n]*\n"));
}

TEST_F(Error_reporting_test, Info_box_uses_the_information_icon_and_logs_nothing) {
  error_report::Info_box("Importante information", "The skin change will be effective at");
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, platform::MB_OK | platform::MB_ICONINFORMATION);
  EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

// Access denied has code 5. The box text is the object id line, the code with the failing call,
// and the system's text for the code. The first two end with "\n\r" and the last ends with "\n".
TEST_F(Error_reporting_test, Windows_error_shows_three_lines_and_raises_fatal_error) {
  platform::SetLastError(platform::ERROR_ACCESS_DENIED);
  EXPECT_THROW(error_report::Windows_error("SCORE_ID", "Create_window"), common_types::FATAL_ERROR);
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error during software initialization");
  EXPECT_EQ(boxes[0].text,
            "Error creating object Id=SCORE_ID\n\rcode 5 in Create_window\n\rAccess is denied.\n");
}

TEST_F(Error_reporting_test, Log_windows_error_writes_one_timed_line_without_a_box) {
  platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
  error_report::Log_windows_error("Registre_pkg.Store_config: RegCreateKeyEx");
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());
  // The number is written with a leading blank, the same form that log::Image gives to values that
  // are not negative.
  EXPECT_THAT(Log_lines(), HasSubstr("\tWindows error: code= 2 in Registre_pkg.Store_config: "
                                     "RegCreateKeyEx\n\rThe system cannot find the file specified.\n"));
}

TEST_F(Error_reporting_test, Device_error_reports_failures_and_ignores_success) {
  // MMSYSERR_NOERROR shows no box and raises nothing.
  error_report::Device_error(platform::MMSYSERR_NOERROR, "Win_Audio.Start_lecture: waveInOpen");
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());

  // A failure shows the "Error !" box with the call name and the device's error text, then raises
  // FATAL_ERROR.
  EXPECT_THROW(error_report::Device_error(platform::MMSYSERR_ALLOCATED, "waveInOpen"),
               common_types::FATAL_ERROR);
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_EQ(boxes[0].text, "waveInOpen\n\rThe device is already in use by another program.");
}

// Log_exception reads the exception being handled, so it is called inside the catch block. The
// fatal box names log.txt by its full path in the working folder.
TEST_F(Error_reporting_test, Boundary_handlers_log_the_exception_and_show_the_fatal_box) {
  try {
    throw common_types::FATAL_ERROR("timer");
  } catch (...) {
    error_report::Log_exception();
    error_report::Fatal_error_box();
  }
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Fatal error ! Please read the file 'log.txt'.\n\r" + Path("log.txt"));
  EXPECT_THAT(Log_lines(), HasSubstr("\tCOMMON_TYPES.FATAL_ERROR: timer\n"));
}

}  // namespace
}  // namespace lirko
