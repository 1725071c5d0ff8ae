#include "platform/system/registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/system/registry_text.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::platform {
namespace {

constexpr const char* LIRKO_KEY = "SOFTWARE\\\\Brevald\\\\Lirko";  // as the program spells it

class Registry_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    ::setenv("LIRKO_REGISTRY_DIR", Path("config").c_str(), 1);
    ::setenv("LIRKO_REGISTRY_DEFAULTS", Path("defaults.txt").c_str(), 1);
    Set_problem_reporter([this](std::string_view line) { problems_.emplace_back(line); });
  }
  void TearDown() override {
    Set_problem_reporter(nullptr);
    ::unsetenv("LIRKO_REGISTRY_DIR");
    ::unsetenv("LIRKO_REGISTRY_DEFAULTS");
    Temp_dir_test::TearDown();
  }

  HKEY Create(const char* sub_key = LIRKO_KEY) {
    HKEY key = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub_key, REG_OPTION_NON_VOLATILE, KEY_WRITE, &key, nullptr),
              0);
    return key;
  }
  LONG Open(HKEY* key, const char* sub_key = LIRKO_KEY) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub_key, 0, KEY_ALL_ACCESS, key);
  }
  static void Set_dword(HKEY key, const char* name, DWORD number) {
    ASSERT_EQ(RegSetValueExA(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), 0);
  }
  static void Set_text(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueExA(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              0);
  }
  // The value's type and bytes, read through a fresh handle.
  std::pair<DWORD, std::string> Read(const char* name, const char* sub_key = LIRKO_KEY) {
    HKEY key = 0;
    EXPECT_EQ(Open(&key, sub_key), 0);
    DWORD type = 99;
    BYTE data[4096] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, name, &type, data, &size), 0) << name;
    return {type, std::string(reinterpret_cast<char*>(data), size)};
  }

  std::vector<std::string> problems_;
};

TEST_F(Registry_test, Numbers_and_texts_of_any_bytes_come_back_with_their_types) {
  const HKEY key = Create();
  Set_dword(key, "Freq", 44100);
  Set_dword(key, "Big", 0xFFFFFFFFu);
  const std::string odd = std::string("a\"b\\c\n\r\t\x01\xFF\xE9 ") + '\0' + "after nul";
  Set_text(key, "MicroStr", odd);
  Set_text(key, "Skin", "");
  ASSERT_EQ(RegSetValueExA(key, "Blob", 3, reinterpret_cast<const BYTE*>("\0\x7F"), 2), 0);

  EXPECT_EQ(Read("Freq"), std::make_pair(REG_DWORD, std::string("\x44\xAC\0\0", 4)));
  EXPECT_EQ(Read("Big"), std::make_pair(REG_DWORD, std::string("\xFF\xFF\xFF\xFF")));
  EXPECT_EQ(Read("MicroStr"), std::make_pair(REG_SZ, odd + '\0'));
  EXPECT_EQ(Read("Skin"), std::make_pair(REG_SZ, std::string(1, '\0')));
  EXPECT_EQ(Read("Blob"), std::make_pair(DWORD{3}, std::string("\0\x7F", 2)));
  EXPECT_EQ(Read("freq").second, Read("Freq").second);  // value names ignore case
  EXPECT_TRUE(problems_.empty());
}

TEST_F(Registry_test, A_value_written_again_replaces_the_old_one_even_across_types) {
  const HKEY key = Create();
  Set_dword(key, "Freq", 11025);
  Set_text(key, "Freq", "22050");
  EXPECT_EQ(Read("Freq"), std::make_pair(REG_SZ, std::string("22050", 6)));
}

TEST_F(Registry_test, A_query_tells_the_type_and_size_and_asks_for_more_room) {
  Set_dword(Create(), "Freq", 22050);
  HKEY key = 0;
  ASSERT_EQ(Open(&key), 0);
  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Freq", &type, nullptr, &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);

  // A number read as a text: the type says so.
  char text[4096] = {};
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "Freq", &type, reinterpret_cast<BYTE*>(text), &size), 0);
  EXPECT_NE(type, REG_SZ);

  Set_text(Create(), "MidiStr", "FluidSynth");
  BYTE small[4] = {1, 2, 3, 4};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "MidiStr", &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

TEST_F(Registry_test, Missing_keys_values_and_bad_calls_give_their_codes) {
  HKEY key = 0;
  EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);  // first run: no store at all
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const HKEY written = Create();
  ASSERT_EQ(Open(&key), 0);
  DWORD size = 4;
  BYTE data[4];
  EXPECT_EQ(RegQueryValueExA(key, "Freq", nullptr, data, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(&key, "SOFTWARE\\Brevald\\Other"), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegQueryValueExA(written, "Freq", nullptr, data, &size), ERROR_ACCESS_DENIED);
  HKEY read_only = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, LIRKO_KEY, 0, KEY_READ, &read_only), 0);
  const DWORD number = 1;
  const auto* bytes = reinterpret_cast<const BYTE*>(&number);
  EXPECT_EQ(RegSetValueExA(read_only, "Freq", REG_DWORD, bytes, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExA(written, "Freq", REG_DWORD, bytes, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(0x1234567, "Freq", REG_DWORD, bytes, 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(0x1234567), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), 0);
}

TEST_F(Registry_test, Key_paths_ignore_case_and_doubled_separators) {
  DWORD disposition = 0;
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, LIRKO_KEY, 0, KEY_WRITE, &key, &disposition), 0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Set_text(key, "Skin", "blue");
  EXPECT_EQ(Read("Skin", "software\\brevald\\LIRKO").second, std::string("blue", 5));
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevald\\Lirko\\", 0, KEY_WRITE, &key, &disposition),
            0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  HKEY parent = 0;
  EXPECT_EQ(Open(&parent, "SOFTWARE\\Brevald"), 0);  // created with its child
  HKEY child = 0;
  EXPECT_EQ(RegOpenKeyExA(parent, "Lirko", 0, KEY_READ, &child), 0);
}

TEST_F(Registry_test, A_crash_between_writing_and_renaming_leaves_the_old_store) {
  Set_dword(Create(), "MicroNum", 1);
  const std::string store = Registry_store_path();
  // What a killed writer leaves: a half temporary file beside the intact store.
  std::ofstream(store + ".4242.tmp") << "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFT";
  std::ofstream(store + ".notes.tmp") << "not one of the store's own";

  EXPECT_EQ(Read("MicroNum").second, std::string("\1\0\0\0", 4));
  Set_dword(Create(), "MidiNum", 2);
  EXPECT_EQ(Read("MicroNum").second, std::string("\1\0\0\0", 4));
  EXPECT_EQ(Read("MidiNum").second, std::string("\2\0\0\0", 4));
  EXPECT_TRUE(problems_.empty());
  // The next writer clears the dead one's temporary file; its own is gone once renamed.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("config"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names,
              ::testing::UnorderedElementsAre("registry.txt", "registry.lock", "registry.txt.notes.tmp"));
}

constexpr const char* HEAD = "lirko-registry 1\n";
constexpr const char* LIRKO = "key \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n";

// "key path/value name" for each value of `store`, and the key paths of keys without values.
std::vector<std::string> Contents(const registry::Store& store) {
  std::vector<std::string> out;
  for (const registry::Key& key : store.keys) {
    if (key.values.empty()) out.push_back(key.path);
    for (const registry::Value& value : key.values) out.push_back(key.path + "/" + value.name);
  }
  return out;
}

TEST(Registry_text, Keeps_the_lines_that_parse_and_tells_the_others_by_number) {
  struct Case {
    std::string text;
    std::vector<std::string> kept;
    std::vector<int> left_out;
  };
  const std::string lirko = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevald\\Lirko";
  const Case cases[] = {
      {std::string(HEAD) + LIRKO + "value \"Freq\" REG_DWORD 44100x\nvalue \"Skin\" REG_SZ \"blue\"\n",
       {lirko + "/Skin"},
       {3}},
      {std::string(HEAD) + "value \"Freq\" REG_DWORD 1\n" + LIRKO, {lirko}, {2}},
      {std::string(HEAD) + LIRKO + "value \"Skin\" REG_SZ \"bl\\q\"\n", {lirko}, {3}},
      {std::string(HEAD) + LIRKO + "value \"Skin\" REG_SZ \"blue\n", {lirko}, {3}},
      {std::string(HEAD) + LIRKO + "value \"Skin\" REG_WHAT \"blue\"\n", {lirko}, {3}},
      {std::string(HEAD) + LIRKO + "\n  \nvalu \"Skin\"\nvalue \"Freq\" 4 \"\\x01\\x02\\x03\\x04\"\n",
       {lirko + "/Freq"},
       {5}},
      // Values under a key line that cannot be read would land under the key before it.
      {std::string(HEAD) + LIRKO + "value \"A\" REG_DWORD 1\nkey \"HKEY_USERS\\\\x\nvalue \"B\" REG_DWORD 2\n" +
           "key \"HKEY_USERS\"\nvalue \"C\" REG_DWORD 3\n",
       {lirko + "/A", "HKEY_USERS/C"},
       {4, 5}},
      {std::string(HEAD) + LIRKO + std::string("value \"Skin\" REG_SZ \"a\0b\"\n", 26), {lirko + "/Skin"}, {}},
      // Edited where lines end in CR LF.
      {"lirko-registry 1\r\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\r\n"
       "value \"Skin\" REG_SZ \"blue\"\r\nvalue \"Freq\" REG_DWORD 22050\r\n",
       {lirko + "/Skin", lirko + "/Freq"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> left_out;
    const auto store =
        registry::Parse_store_text(c.text, [&](int line, std::string_view) { left_out.push_back(line); });
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(Contents(*store), c.kept);
    EXPECT_EQ(left_out, c.left_out);
    EXPECT_EQ(registry::Parse_store_text(registry::Store_text(*store), [](int, std::string_view) { FAIL(); }),
              store);
  }
}

TEST(Registry_text, A_text_without_the_header_is_no_store) {
  for (const std::string text : {"",
                                 "\x7F"
                                 "ELF\x02\x01\x01",
                                 "lirko-registry 2\n", "lirko-registry 1 \n", "\nlirko-registry 1\n"}) {
    std::vector<int> lines;
    EXPECT_EQ(registry::Parse_store_text(text, [&](int line, std::string_view) { lines.push_back(line); }),
              std::nullopt)
        << text;
    EXPECT_EQ(lines, std::vector<int>{1});
  }
}

TEST_F(Registry_test, A_store_with_bad_lines_keeps_the_others_and_is_copied_before_the_first_rewrite) {
  const std::string original = std::string(HEAD) + LIRKO +
                               "value \"MicroNum\" REG_DWORD 3\nvalue \"Freq\" REG_DWORD 4410O\n";
  std::filesystem::create_directories(Path("config"));
  Write_file("config/registry.txt", original);
  EXPECT_EQ(Read("MicroNum").second, std::string("\3\0\0\0", 4));
  EXPECT_EQ(Read("MicroNum").second, std::string("\3\0\0\0", 4));
  EXPECT_THAT(problems_,
              ::testing::ElementsAre(::testing::EndsWith("registry.txt, line 4: bad value data: left out")));

  Set_dword(Create(), "Freq", 44100);
  Set_dword(Create(), "MidiNum", 1);
  EXPECT_EQ(Read_file("config/registry.txt.bad"), original);
  EXPECT_FALSE(std::filesystem::exists(Path("config/registry.txt.bad.2")))
      << "only the first rewrite keeps a copy";
  EXPECT_EQ(Read("MicroNum").second, std::string("\3\0\0\0", 4));
  EXPECT_EQ(Read("Freq").second, std::string("\x44\xAC\0\0", 4));
  EXPECT_THAT(problems_,
              ::testing::ElementsAre(::testing::HasSubstr("line 4"),
                                     ::testing::HasSubstr("kept as " + Path("config/registry.txt.bad"))));
}

TEST_F(Registry_test, A_file_that_is_no_store_reads_as_empty_and_each_one_is_kept_aside) {
  std::filesystem::create_directories(Path("config"));
  const std::string first =
      "\x7F"
      "ELF\x02\x01\x01";
  const std::string second = "";
  for (const std::string& text : {first, second}) {
    problems_.clear();
    Write_file("config/registry.txt", text);
    HKEY key = 0;
    EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);
    EXPECT_THAT(problems_,
                ::testing::ElementsAre(::testing::HasSubstr("registry.txt unreadable (not a settings store)")));
    Set_text(Create(), "Skin", "blue");
    EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
  }
  EXPECT_EQ(Read_file("config/registry.txt.bad"), first);
  EXPECT_EQ(Read_file("config/registry.txt.bad.2"), second);
}

// Runs `prepare` then a write of "Skin" through `key` in a child process and
// returns the write's result (the child's exit status); 200 when `prepare` failed.
int Write_in_child(HKEY key, const std::function<bool()>& prepare) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!prepare()) ::_exit(200);
    ::_exit(static_cast<int>(RegSetValueExA(key, "Skin", REG_SZ, reinterpret_cast<const BYTE*>("red"), 4)));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves `more` file descriptors free above those in use.
bool Limit_open_files(int more) {
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  const rlimit limit{static_cast<rlim_t>(lowest_free + more), static_cast<rlim_t>(lowest_free + more)};
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST_F(Registry_test, A_store_that_cannot_be_opened_is_kept_and_the_write_fails) {
  struct Case {
    const char* what;
    std::function<bool()> prepare;
  };
  const std::string store = Path("config/registry.txt");
  const Case cases[] = {
      {"too many open files for the store", [] { return Limit_open_files(1); }},
      {"too many open files for the lock", [] { return Limit_open_files(0); }},
      {"no read permission",
       [&] {
         ::chmod(store.c_str(), 0);
         if (::geteuid() != 0) return true;
         // Root reads any file: the write runs as nobody, who may use the folder but not the store.
         for (const char* path : {"", "config"}) ::chmod(Path(path).c_str(), 0777);
         ::chmod(Path("config/registry.lock").c_str(), 0666);
         return ::setgid(65534) == 0 && ::setuid(65534) == 0;
       }},
  };
  const HKEY key = Create();
  Set_text(key, "Skin", "blue");
  const std::string before = Read_file("config/registry.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int result = Write_in_child(key, c.prepare);
    if (result == 200) GTEST_SKIP() << "cannot set up: " << c.what;
    EXPECT_NE(result, 0);
    ::chmod(store.c_str(), 0600);
    EXPECT_EQ(Read_file("config/registry.txt"), before);
    EXPECT_FALSE(std::filesystem::exists(store + ".bad"));
  }
}

TEST_F(Registry_test, A_store_that_is_no_file_is_left_alone) {
  std::filesystem::create_directories(Path("config/registry.txt"));
  HKEY key = 0;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, LIRKO_KEY, 0, KEY_WRITE, &key, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_THAT(problems_, ::testing::ElementsAre(::testing::HasSubstr("registry.txt unreadable (not a file)")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("config/registry.txt")));
  EXPECT_FALSE(std::filesystem::exists(Path("config/registry.txt.bad")));
}

TEST_F(Registry_test, A_file_whose_size_does_not_match_what_was_read_is_not_taken) {
  struct Case {
    const char* file;  // kernel files whose size says nothing of their content
    const char* fault;
  };
  const Case cases[] = {
      {"/sys/devices/system/cpu/online", "read cut short at "},
      {"/proc/self/status", "grew while it was read"},
  };
  for (const Case& c : cases) {
    if (!std::filesystem::exists(c.file)) continue;
    problems_.clear();
    ::setenv("LIRKO_REGISTRY_DEFAULTS", c.file, 1);
    HKEY key = 0;
    EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);
    EXPECT_THAT(problems_, ::testing::ElementsAre(::testing::HasSubstr(c.fault))) << c.file;
  }
}

TEST_F(Registry_test, A_write_that_would_make_the_store_unreadable_is_refused) {
  const HKEY key = Create();
  Set_text(key, "Skin", "blue");
  const std::string before = Read_file("config/registry.txt");
  const std::string huge((16u << 20) + 1, 'a');
  EXPECT_EQ(RegSetValueExA(key, "MidiDir", REG_SZ, reinterpret_cast<const BYTE*>(huge.c_str()),
                           static_cast<DWORD>(huge.size() + 1)),
            ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(Read_file("config/registry.txt"), before);
}

TEST_F(Registry_test, Installation_defaults_lie_under_the_users_values_and_stay_unwritten) {
  const std::string defaults =
      "lirko-registry 1\n"
      "key \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
      "value \"Exedir\" REG_SZ \"/opt/lirko\"\n"
      "value \"Skin\" REG_SZ \"default\"\n";
  Write_file("defaults.txt", defaults);
  EXPECT_EQ(Read("Exedir"), std::make_pair(REG_SZ, std::string("/opt/lirko", 11)));
  Set_text(Create(), "Skin", "blue");
  EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
  EXPECT_EQ(Read("Exedir").second, std::string("/opt/lirko", 11));
  EXPECT_EQ(Read_file("defaults.txt"), defaults);
}

// Another run of the same test at the same time (a second build folder, a second checkout).
struct Same_test_elsewhere : testing::Temp_dir_test {
  void TestBody() override {}
  using Temp_dir_test::dir_;
  using Temp_dir_test::SetUp;
  using Temp_dir_test::TearDown;
};

TEST_F(Registry_test, Two_runs_of_a_test_at_once_have_folders_of_their_own) {
  Set_text(Create(), "Skin", "blue");
  {
    Same_test_elsewhere other;
    other.SetUp();
    EXPECT_NE(other.dir_, dir_);
    other.TearDown();
  }
  EXPECT_EQ(std::filesystem::current_path(), dir_);
  EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
}

TEST_F(Registry_test, The_store_lives_under_the_users_config_folder) {
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::unsetenv("LIRKO_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(Registry_store_path(), "/cfg/lirko/registry.txt");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", Path("home").c_str(), 1);
  EXPECT_EQ(Registry_store_path(), Path("home") + "/.config/lirko/registry.txt");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace lirko::platform
