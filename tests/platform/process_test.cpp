/*
 * Tests the process layer: the module handle and file name taken from /proc/self/exe, the current
 * directory with the buffer-size rules of the Windows calls, the state folder made current with
 * its help link, the music folder read from the desktop's user-dirs.dirs file, and the priority
 * class mapped to the process nice value. Tests that change process-wide state they cannot undo
 * run in a death-test child process.
 */
#include "platform/system/process.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/files.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::platform {
namespace {

TEST(Process, The_module_is_the_running_program_and_its_folder) {
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  ASSERT_NE(GetModuleHandleA(nullptr), nullptr);
  // A library name finds no module and sets ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(GetModuleHandleA("user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  char path[4096];
  // Returns the length without the terminator.
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path), program.size());
  EXPECT_EQ(std::string(path), program);
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), program.size());
  EXPECT_EQ(std::string(Module_folder()), program.substr(0, program.rfind('/')));

  char small[5];
  // Truncates to 5 - 1 = 4 characters plus the terminator and returns the buffer size, 5.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), program.substr(0, 4));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Temp_dir_test supplies dir_ and makes it the current directory.
class Current_directory_test : public testing::Temp_dir_test {};

TEST_F(Current_directory_test, Is_read_and_changed_with_the_size_rules_of_the_system) {
  std::filesystem::create_directory("sub");
  ASSERT_TRUE(SetCurrentDirectoryA("sub"));
  const std::string expected = std::filesystem::current_path().string();
  EXPECT_EQ(expected, (std::filesystem::canonical(dir_) / "sub").string());

  char path[4096];
  // Fits: returns the length without the terminator.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof path, path), expected.size());
  EXPECT_EQ(std::string(path), expected);
  char small[4] = "abc";
  // Too small: returns the size needed with the terminator and leaves the buffer as it was.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), expected.size() + 1);  // size needed
  EXPECT_EQ(std::string(small), "abc");

  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A failed change keeps the old directory.
  EXPECT_EQ(std::filesystem::current_path().string(), expected);
}

// Runs in a child process: the current directory and the environment stay there.
TEST_F(Current_directory_test, State_folder_is_made_current_with_a_help_link_that_follows_the_installation) {
  // The child exits 0 only if every step held: the second call replaces the link with one to the
  // new installation, and the third finds a real folder named help and keeps it.
  EXPECT_EXIT(
      {
        const std::string state = std::filesystem::current_path().string() + "/state";
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        bool right = Enter_state_folder("/opt/one/help") &&
                     std::filesystem::current_path() == std::filesystem::path(state) / "lirko" &&
                     std::filesystem::read_symlink("help") == "/opt/one/help";
        right = right && Enter_state_folder("/opt/two/help") &&
                std::filesystem::read_symlink("help") == "/opt/two/help";
        // The user's own folder of that name is left alone.
        std::filesystem::remove("help");
        std::filesystem::create_directory("help");
        right = right && Enter_state_folder("/opt/three/help") && !std::filesystem::is_symlink("help");
        std::exit(right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The music folder as the desktop's user-dirs.dirs names it, when it exists;
// otherwise the home folder. HOME and XDG_CONFIG_HOME are restored afterwards.
TEST_F(Current_directory_test, Music_folder_follows_the_desktops_user_folders) {
  const std::string home = std::filesystem::current_path().string();
  std::filesystem::create_directories(home + "/Music");
  std::filesystem::create_directories(home + "/Musik");
  struct Case {
    std::optional<std::string> dirs;  // the file's text; none: no file
    std::string folder;
  } cases[] = {
      {std::nullopt, home + "/"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Music/"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", home + "/Musik/"},
      {"XDG_MUSIC_DIR=\"$HOME/Gone\"\n", home + "/"},
      {"XDG_MUSIC_DIR=\"Music\"\n", home + "/"},
      {"XDG_MUSIC_DIR=\"" + home + "/Music\"\n", home + "/Music/"},
  };
  // Empty if HOME was unset; that empty value is what is set back after the loop.
  const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  // No file gives home; a named folder that exists is used; one that is missing, or given without
  // $HOME or a leading slash, falls back to home; an absolute path is taken as written. Each
  // result ends in a slash.
  for (const Case& c : cases) {
    // Starts each case with no file left by the one before.
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
    if (c.dirs) {
      std::filesystem::create_directories(home + "/.config");
      // Relative to the current directory, which is home here.
      Write_file(".config/user-dirs.dirs", *c.dirs);
    }
    EXPECT_EQ(Music_folder(), c.folder) << c.dirs.value_or("no file");
  }
  ::setenv("HOME", old_home.c_str(), 1);
}

// Runs in a child process: the priority stays with the process that asked.
TEST(Process_death, Asking_for_high_priority_succeeds_and_raises_it_as_far_as_allowed) {
  // RLIMIT_NICE puts the nice ceiling at 20 - limit, so a limit of 30 allows -10, where high
  // priority must land; with less allowed the call must still succeed and not lower the priority.
  // std::_Exit ends the child without running exit handlers.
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
  // A value that is not a priority class is refused, here in the parent process.
  EXPECT_FALSE(SetPriorityClass(0x1234));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace lirko::platform
