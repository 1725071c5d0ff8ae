/*
 * Tests the shared exception types and the checked helpers through one path: Information_of runs a
 * throwing function and returns the text that Exception_information gives for whatever was caught.
 * The program's own exceptions show as log name and message. Foreign exceptions show as
 * STORAGE_ERROR or PROGRAM_ERROR. Failed range, index, division and null checks raise
 * CONSTRAINT_ERROR, and a range failure names the source file.
 */
#include "support/common_types.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace lirko {
namespace {

using ::testing::MatchesRegex;

// `catch (...)` also catches non-std throws such as an int and passes them on as an exception_ptr.
// The "nothing raised" result turns a call that does not throw into a mismatch.
std::string Information_of(const std::function<void()>& raise) {
  try {
    raise();
  } catch (...) {
    return common_types::Exception_information(std::current_exception());
  }
  return "nothing raised";
}

TEST(Exceptions, Carry_their_log_name_and_message) {
  EXPECT_EQ(Information_of([] { throw common_types::FATAL_ERROR("no window"); }),
            "COMMON_TYPES.FATAL_ERROR: no window");
  // DIALOG_TEMPLATE_ERROR reports under the log name BANAL_ERROR, not under its own name.
  EXPECT_EQ(Information_of([] { throw common_types::DIALOG_TEMPLATE_ERROR("template"); }),
            "COMMON_TYPES.BANAL_ERROR: template");
}

TEST(Exceptions, Raised_without_a_text_carry_their_source_place) {
  // With no text, the message is the file and line where the exception was built, so the regex
  // fixes the path but not the number.
  EXPECT_THAT(Information_of([] { throw common_types::FATAL_ERROR(); }),
              MatchesRegex("COMMON_TYPES\\.FATAL_ERROR: tests/support/common_types_test\\.cpp:[0-9]+"));
}

TEST(Exceptions, Other_exceptions_are_described_too) {
  EXPECT_EQ(Information_of([] { throw std::bad_alloc(); }), "STORAGE_ERROR: std::bad_alloc");
  EXPECT_THAT(Information_of([] { throw std::runtime_error("boom"); }),
              MatchesRegex("PROGRAM_ERROR: .*runtime_error.*: boom"));
  // A thrown int has no description, so only a fixed text is given.
  EXPECT_EQ(Information_of([] { throw 3; }), "PROGRAM_ERROR: unknown exception");
}

TEST(Checked, Narrowing_keeps_values_in_range_and_raises_outside) {
  EXPECT_EQ(checked::To_int16(-32768), -32768);
  EXPECT_EQ(checked::To_int32(2147483647LL), 2147483647);
  EXPECT_EQ(checked::To_uint8(255), 255);
  for (const auto& narrow : std::vector<std::function<void()>>{
           [] { checked::To_int16(32768); }, [] { checked::To_int32(2147483648LL); },
           [] { checked::To_uint8(-1); }, [] { checked::To_uint8(256); }}) {
    EXPECT_THAT(Information_of(narrow),
                MatchesRegex("CONSTRAINT_ERROR: range check failed: .* at tests/support/.*"));
  }
}

TEST(Checked, Index_division_and_null_checks_raise) {
  EXPECT_EQ(checked::Index(2, 3), 2u);
  EXPECT_THROW(checked::Index(3, 3), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(checked::Index(-1, 3), common_types::CONSTRAINT_ERROR);
  EXPECT_EQ(checked::Divide(-7, 2), -3);  // truncates toward zero
  EXPECT_THROW(checked::Divide(1, 0), common_types::CONSTRAINT_ERROR);
  // The lowest int64 divided by -1 would overflow, so it must raise instead of wrapping.
  EXPECT_THROW(checked::Divide(std::numeric_limits<std::int64_t>::min(), -1), common_types::CONSTRAINT_ERROR);
  int value = 0;
  EXPECT_EQ(checked::Not_null(&value), &value);
  EXPECT_THROW(checked::Not_null<int>(nullptr), common_types::CONSTRAINT_ERROR);
}

}  // namespace
}  // namespace lirko
