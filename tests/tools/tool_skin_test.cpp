/*
 * Runs the skin command inside this process on lists of words, with standard output captured, and
 * checks its status: 0 for a skin that loads, 1 for one refused, 2 for wrong arguments. A derived
 * fixture points the settings store and the defaults file at paths in the temporary folder and
 * makes the settings wait return at once, undoing this on teardown before the base teardown runs.
 * One test runs the built tool through a shell instead, to see it find its skins without --exedir.
 */
#include "tools/tool_skin.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/settings.hpp"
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
  // The resources folder fixed at build time, given as --exedir so that skins/ can be found.
  const std::string install_ = LIRKO_RESOURCES_DIR;
};

TEST_F(Skin_tool_test, A_complete_skin_is_OK_and_its_sheet_is_written) {
  std::string printed;
  EXPECT_EQ(Run({"amber", "--exedir", install_, "--sheet", "amber.png"}, printed), 0);
  EXPECT_EQ(printed, "OK\n");
  // Bytes 1 to 3 of a PNG signature spell "PNG".
  EXPECT_EQ(Read_file("amber.png").substr(1, 3), "PNG");
  // The built-in skin loads with no folder given.
  EXPECT_EQ(Run({"default"}, printed), 0);
}

TEST_F(Skin_tool_test, A_refused_skin_prints_the_programs_messages) {
  std::string printed;
  EXPECT_EQ(Run({"nope", "--exedir", install_}, printed), 1);
  EXPECT_EQ(printed, "Error during software initialization: Unable to open the skin file:\n" + install_ +
                         "/skins/nope.skn\n");
}

// No setting anywhere: an empty store, no defaults file, no waiting between tries.
class Skin_tool_without_settings_test : public Skin_tool_test {
 protected:
  void SetUp() override {
    Skin_tool_test::SetUp();
    ::setenv("LIRKO_REGISTRY_DIR", Path("config").c_str(), 1);
    ::setenv("LIRKO_REGISTRY_DEFAULTS", Path("defaults.txt").c_str(), 1);
    // A wait that does nothing, so that retries against the empty store do not sleep. TearDown
    // passes nullptr to Set_wait.
    settings::Set_wait([](int) {});
  }
  void TearDown() override {
    settings::Set_wait(nullptr);
    ::unsetenv("LIRKO_REGISTRY_DIR");
    ::unsetenv("LIRKO_REGISTRY_DEFAULTS");
    Skin_tool_test::TearDown();
  }
};

TEST_F(Skin_tool_without_settings_test, An_empty_Exedir_says_how_to_set_it) {
  std::string printed;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"amber"}, printed), 1);
  const std::string explained = ::testing::internal::GetCapturedStderr();
  // With Exedir empty, the skin path starts at the root: /skins/amber.skn.
  EXPECT_EQ(printed, "Error during software initialization: Unable to open the skin file:\n/skins/amber.skn\n");
  EXPECT_NE(explained.find("Give --exedir DIR, DIR being the folder that holds skins/, or set it in " +
                           Path("defaults.txt")),
            std::string::npos)
      << explained;
  EXPECT_NE(explained.find("    value \"Exedir\" REG_SZ \"DIR\"\n"), std::string::npos) << explained;
  EXPECT_EQ(Run({"default"}, printed), 0);  // the built-in skin needs no folder
}

// The build tree is an installation: the built tool finds the skins through the
// defaults file beside it, whatever the user's settings hold.
TEST_F(Skin_tool_test, The_built_tool_finds_amber_without_exedir) {
  // env -u clears the defaults variable so that the tool falls back on the defaults file beside
  // it, while LIRKO_REGISTRY_DIR points at an empty config folder. 2>&1 makes any error text break
  // the "OK\n" comparison.
  const std::string command = "env -u LIRKO_REGISTRY_DEFAULTS LIRKO_REGISTRY_DIR='" + Path("config") + "' " +
                              LIRKO_TOOL + " skin amber 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string printed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) printed += line;
  EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 0);
  EXPECT_EQ(printed, "OK\n");
}

TEST_F(Skin_tool_test, Wrong_arguments_give_status_2) {
  std::string printed;
  // No words, --exedir without its value, and two skin names where one is expected.
  for (const auto& words : std::vector<std::vector<std::string_view>>{{}, {"amber", "--exedir"}, {"a", "b"}}) {
    EXPECT_EQ(Run(words, printed), 2);
  }
}

}  // namespace
}  // namespace lirko::tools
