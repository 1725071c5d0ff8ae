/*
 * Tests ShellExecuteA against fake programs on a PATH that holds only the test's "bin" folder.
 * Each fake program records the folder it ran in and its arguments, and Run_record waits for every
 * started program before reading that record. The cases cover failure codes for missing files and
 * verbs, handing documents and addresses to xdg-open, running programs in a given folder with
 * split parameters, descriptor inheritance, and the volume-control program name.
 */
#include "platform/system/shell.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/temp_dir.hpp"

namespace lirko::platform {
namespace {

// Runs with a PATH of our own fake programs, each writing the folder it ran in
// and its arguments, one a line, to NAME.out.
class Shell_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // PATH is saved here and restored in TearDown, because every test replaces it.
    path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    std::filesystem::create_directory("bin");
    ::setenv("PATH", Path("bin").c_str(), 1);
  }
  void TearDown() override {
    // Programs are waited for before the folder is removed, so none writes into a deleted folder.
    Wait_for_started_programs();
    ::setenv("PATH", path_.c_str(), 1);
    Temp_dir_test::TearDown();
  }

  void Fake_program(const std::string& name, const std::string& folder = "bin") {
    const std::string file = folder + "/" + name;
    // The record goes to an absolute path in the test folder, so it lands in the same place
    // whatever folder the program runs in; printf writes each argument on its own line.
    Write_file(file, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" + Path(name + ".out") + "'\n");
    std::filesystem::permissions(Path(file), std::filesystem::perms::owner_all);
  }
  // What the fake program wrote, once every started program has ended.
  std::string Run_record(const std::string& name) {
    // Programs start without being waited for, so their record may not exist until they end.
    Wait_for_started_programs();
    return Read_file(name + ".out");
  }

  static std::intptr_t Open(const std::string& file, const char* parameters = nullptr,
                            const char* directory = nullptr) {
    // Results above 32 mean success and smaller ones are error codes, as the expectations below
    // use them.
    return ShellExecuteA(nullptr, "open", file.c_str(), parameters, directory, SW_SHOWNORMAL);
  }

  std::string path_;
};

TEST_F(Shell_test, Missing_files_and_folders_and_unknown_verbs_fail_with_their_codes) {
  Fake_program("xdg-open");
  Write_file("plain.txt", "x");
  const struct {
    std::string file;
    const char* directory;
    std::intptr_t result;
  } cases[] = {
      {"help/index.htm", nullptr, SE_ERR_PNF},
      {Path("index.htm"), nullptr, SE_ERR_FNF},
      {"index.htm", nullptr, SE_ERR_FNF},
      {"index.htm", "/no/such/folder", SE_ERR_PNF},
      {"plain.txt/index.htm", nullptr, SE_ERR_PNF},
      {"no-such-program", nullptr, SE_ERR_FNF},
      {"", nullptr, SE_ERR_FNF},
  };
  // Missing folders along the path give SE_ERR_PNF and missing files give SE_ERR_FNF; a folder
  // given as the working folder counts as a path.
  for (const auto& c : cases) EXPECT_EQ(Open(c.file, nullptr, c.directory), c.result) << c.file;
  // An unknown verb fails with no association even for an existing file.
  EXPECT_EQ(ShellExecuteA(nullptr, "print", "plain.txt", nullptr, nullptr, 1), SE_ERR_NOASSOC);
  EXPECT_EQ(Read_file("xdg-open.out"), "");  // nothing was opened
}

TEST_F(Shell_test, Documents_and_addresses_go_to_xdg_open_as_one_argument) {
  Fake_program("xdg-open");
  std::filesystem::create_directories("help");
  Write_file("help/index.htm", "<html>");
  Write_file("-n.htm", "<html>");
  // Canonical, because pwd reports the resolved folder and the records are compared with it.
  const std::string here = std::filesystem::canonical(dir_).string();
  const struct {
    std::string file;
    const char* directory;
    std::string record;
  } cases[] = {
      {"help/index.htm", here.c_str(), here + "\n" + here + "/help/index.htm\n"},
      {"-n.htm", nullptr, here + "\n" + here + "/-n.htm\n"},  // never taken for an option
      {"https://example.org/?a=1;touch pwned&b=$(id)", nullptr,
       here + "\nhttps://example.org/?a=1;touch pwned&b=$(id)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_GT(Open(c.file, nullptr, c.directory), 32) << c.file;
    EXPECT_EQ(Run_record("xdg-open"), c.record);
  }
  // The address reached xdg-open as one unchanged argument, and no shell ran the command inside
  // it.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // A null verb acts as "open".
  EXPECT_GT(ShellExecuteA(nullptr, nullptr, "mailto:me@example.org", nullptr, nullptr, 1), 32);
  EXPECT_EQ(Run_record("xdg-open"), here + "\nmailto:me@example.org\n");
}

TEST_F(Shell_test, Without_xdg_open_nothing_can_open_a_document) {
  Write_file("index.htm", "<html>");
  // With no xdg-open on PATH, neither a document nor an address has anything to open it.
  EXPECT_EQ(Open("index.htm"), SE_ERR_NOASSOC);
  EXPECT_EQ(Open("https://example.org"), SE_ERR_NOASSOC);
}

TEST_F(Shell_test, Programs_run_in_their_folder_with_their_parameters) {
  std::filesystem::create_directory("work");
  Fake_program("tool", "work");
  const std::string work = std::filesystem::canonical(Path("work")).string();
  // Parameters are split as a command line: quotes group words, runs of spaces separate, and $HOME
  // is not expanded.
  EXPECT_GT(Open("tool", "a \"b c\"  $HOME", work.c_str()), 32);
  EXPECT_EQ(Run_record("tool"), work + "\na\nb c\n$HOME\n");

  Fake_program("found-in-path");
  EXPECT_GT(Open("found-in-path"), 32);
  // With no folder given, the program runs in the current folder; with no parameters, printf
  // writes one empty line.
  EXPECT_EQ(Run_record("found-in-path"), std::filesystem::canonical(dir_).string() + "\n\n");
}

TEST_F(Shell_test, A_started_program_inherits_none_of_our_open_files) {
  constexpr int ours = 50;  // the number the fake program looks at, far above its own
  // Opened without close-on-exec, so only the launcher itself can keep it from the child.
  const int fd = ::open(Path("log.txt").c_str(), O_WRONLY | O_CREAT, 0600);  // no close-on-exec
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, ours), ours);
  ::close(fd);
  // $$ is the script's own process, so the check looks at its own descriptor 50.
  Write_file("bin/peek", "#!/bin/sh\n{ [ -e /proc/$$/fd/50 ] && echo open || echo closed; } > '" +
                             Path("peek.out") + "'\n");
  std::filesystem::permissions(Path("bin/peek"), std::filesystem::perms::owner_all);
  EXPECT_GT(Open("peek"), 32);
  EXPECT_EQ(Run_record("peek"), "closed\n");
  ::close(ours);
}

TEST_F(Shell_test, The_sound_volume_program_is_the_desktops_volume_control) {
  // With neither fake control program on PATH, there is no association.
  EXPECT_EQ(Open("sndvol32.exe"), SE_ERR_NOASSOC);
  Fake_program("gnome-control-center");
  // The name matches whatever its case, and this program is started with a "sound" argument.
  EXPECT_GT(Open("SNDVOL32.EXE"), 32);
  EXPECT_NE(Run_record("gnome-control-center").find("\nsound\n"), std::string::npos);
  Fake_program("pavucontrol");
  // Once the second fake program is also on PATH, it is the one started.
  EXPECT_GT(Open("sndvol32.exe"), 32);
  EXPECT_NE(Run_record("pavucontrol"), "");
}

}  // namespace
}  // namespace lirko::platform
