#include "platform/system/process.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/files.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::platform {
namespace {

TEST(Process, The_module_is_the_running_program_and_its_folder) {
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  ASSERT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  char path[4096];
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path), program.size());
  EXPECT_EQ(std::string(path), program);
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), program.size());
  EXPECT_EQ(std::string(Module_folder()), program.substr(0, program.rfind('/')));

  char small[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), program.substr(0, 4));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

class Current_directory_test : public testing::Temp_dir_test {};

TEST_F(Current_directory_test, Is_read_and_changed_with_the_size_rules_of_the_system) {
  std::filesystem::create_directory("sub");
  ASSERT_TRUE(SetCurrentDirectoryA("sub"));
  const std::string expected = std::filesystem::current_path().string();
  EXPECT_EQ(expected, (std::filesystem::canonical(dir_) / "sub").string());

  char path[4096];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof path, path), expected.size());
  EXPECT_EQ(std::string(path), expected);
  char small[4] = "abc";
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), expected.size() + 1);  // size needed
  EXPECT_EQ(std::string(small), "abc");

  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(std::filesystem::current_path().string(), expected);
}

// Runs in a child process: the current directory and the environment stay there.
TEST_F(Current_directory_test, State_folder_is_made_current_with_a_help_link_that_follows_the_installation) {
  EXPECT_EXIT(
      {
        const std::string state = std::filesystem::current_path().string() + "/state";
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        bool right = Enter_state_folder("/opt/one/help") &&
                     std::filesystem::current_path() == std::filesystem::path(state) / "lirko" &&
                     std::filesystem::read_symlink("help") == "/opt/one/help";
        right = right && Enter_state_folder("/opt/two/help") && std::filesystem::read_symlink("help") == "/opt/two/help";
        // The user's own folder of that name is left alone.
        std::filesystem::remove("help");
        std::filesystem::create_directory("help");
        right = right && Enter_state_folder("/opt/three/help") && !std::filesystem::is_symlink("help");
        std::exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Runs in a child process: the priority stays with the process that asked.
TEST(Process_death, Asking_for_high_priority_succeeds_and_raises_it_as_far_as_allowed) {
  EXPECT_EXIT(
      {
        rlimit limit{};
        ::getrlimit(RLIMIT_NICE, &limit);
        const bool limit_allows = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 30;
        const int before = ::getpriority(PRIO_PROCESS, 0);
        const bool ok = SetPriorityClass(HIGH_PRIORITY_CLASS) == TRUE;
        const int after = ::getpriority(PRIO_PROCESS, 0);
        const bool raised = after <= before && (!limit_allows || after == -10);
        std::_Exit(ok && raised ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(SetPriorityClass(0x1234));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace lirko::platform
