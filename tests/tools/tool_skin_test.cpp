#include "tools/tool_skin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/common/temp_dir.hpp"

namespace lirko::tools {
namespace {

class Skin_tool_test : public testing::Temp_dir_test {
 protected:
  int Run(std::vector<std::string_view> words, std::string& printed) {
    ::testing::internal::CaptureStdout();
    const int status = Skin(Arguments(words));
    printed = ::testing::internal::GetCapturedStdout();
    return status;
  }
  const std::string install_ = LIRKO_RESOURCES_DIR;
};

TEST_F(Skin_tool_test, A_complete_skin_is_OK_and_its_sheet_is_written) {
  std::string printed;
  EXPECT_EQ(Run({"amber", "--exedir", install_, "--sheet", "amber.png"}, printed), 0);
  EXPECT_EQ(printed, "OK\n");
  EXPECT_EQ(Read_file("amber.png").substr(1, 3), "PNG");
  EXPECT_EQ(Run({"default"}, printed), 0);
}

TEST_F(Skin_tool_test, A_refused_skin_prints_the_programs_messages) {
  std::string printed;
  EXPECT_EQ(Run({"nope", "--exedir", install_}, printed), 1);
  EXPECT_EQ(printed, "Error during software initialization: Unable to open the skin file:\n" + install_ +
                         "/skins/nope.skn\n");
}

TEST_F(Skin_tool_test, Wrong_arguments_give_status_2) {
  std::string printed;
  for (const auto& words : std::vector<std::vector<std::string_view>>{{}, {"amber", "--exedir"}, {"a", "b"}}) {
    EXPECT_EQ(Run(words, printed), 2);
  }
}

}  // namespace
}  // namespace lirko::tools
