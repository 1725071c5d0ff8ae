/*
 * Tests the registry emulation, which keeps keys and typed values in a text store file under
 * LIRKO_REGISTRY_DIR, with installation defaults read from LIRKO_REGISTRY_DEFAULTS. Each fixture
 * test runs in its own temporary folder and gathers problem lines through the reporter set in
 * SetUp. The tests write through the Reg* calls and read back through fresh handles, so every
 * check passes through the store file. The parser and writer are also tested directly on text,
 * then on damaged, special or unwritable store files, with notices taken once through
 * Take_store_notice.
 */
#include "platform/system/registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// The C++ literal keeps two backslashes between the parts, so every lookup made through this name
// also relies on doubled separators collapsing into one.
constexpr const char* LIRKO_KEY = "SOFTWARE\\\\Brevald\\\\Lirko";  // as the program spells it

class Registry_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    ::setenv("LIRKO_REGISTRY_DIR", Path("config").c_str(), 1);
    ::setenv("LIRKO_REGISTRY_DEFAULTS", Path("defaults.txt").c_str(), 1);
    // Problem lines are gathered so that tests can check that none were reported, or exactly which
    // ones.
    Set_problem_reporter([this](std::string_view line) { problems_.emplace_back(line); });
  }
  void TearDown() override {
    // Cleared before the fixture goes away, because the reporter captures this object.
    Set_problem_reporter(nullptr);
    ::unsetenv("LIRKO_REGISTRY_DIR");
    ::unsetenv("LIRKO_REGISTRY_DEFAULTS");
    Temp_dir_test::TearDown();
  }

  HKEY Create(const char* sub_key = LIRKO_KEY) {
    HKEY key = 0;
    // Returns 0 after a failed create, so the assertions that follow fail instead of using a stale
    // handle.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub_key, REG_OPTION_NON_VOLATILE, KEY_WRITE, &key, nullptr),
              0);
    return key;
  }
  LONG Open(HKEY* key, const char* sub_key = LIRKO_KEY) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub_key, 0, KEY_ALL_ACCESS, key);
  }
  static void Set_dword(HKEY key, const char* name, DWORD number) {
    // A DWORD is 4 bytes and is stored in host order, which the little-endian byte checks below
    // rely on.
    ASSERT_EQ(RegSetValueExA(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), 0);
  }
  static void Set_text(HKEY key, const char* name, const std::string& text) {
    // The size counts the terminating nul, so a read returns the text followed by one '\0'.
    ASSERT_EQ(RegSetValueExA(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              0);
  }
  // The value's type and bytes, read through a fresh handle.
  std::pair<DWORD, std::string> Read(const char* name, const char* sub_key = LIRKO_KEY) {
    HKEY key = 0;
    EXPECT_EQ(Open(&key, sub_key), 0);
    // Set to a value that the queries below never expect, so a query that leaves the type unset
    // shows up.
    DWORD type = 99;
    BYTE data[4096] = {};
    DWORD size = sizeof data;
    // A value larger than the 4096-byte buffer would fail here rather than being cut short.
    EXPECT_EQ(RegQueryValueExA(key, name, &type, data, &size), 0) << name;
    // After the query, size holds the value's byte count, so embedded nuls survive in the returned
    // string.
    return {type, std::string(reinterpret_cast<char*>(data), size)};
  }

  std::vector<std::string> problems_;
};

TEST_F(Registry_test, Numbers_and_texts_of_any_bytes_come_back_with_their_types) {
  const HKEY key = Create();
  Set_dword(key, "Freq", 44100);
  Set_dword(key, "Big", 0xFFFFFFFFu);
  // Quotes, a backslash, control and high bytes and an embedded nul all have to survive the
  // store's text form with their length intact.
  const std::string odd = std::string("a\"b\\c\n\r\t\x01\xFF\xE9 ") + '\0' + "after nul";
  Set_text(key, "MicroStr", odd);
  Set_text(key, "Skin", "");
  // A type given by number alone must be stored and returned as given, bytes included.
  ASSERT_EQ(RegSetValueExA(key, "Blob", 3, reinterpret_cast<const BYTE*>("\0\x7F"), 2), 0);

  // 44100 is 0xAC44, so the four bytes in little-endian order are 44 AC 00 00.
  EXPECT_EQ(Read("Freq"), std::make_pair(REG_DWORD, std::string("\x44\xAC\0\0", 4)));
  EXPECT_EQ(Read("Big"), std::make_pair(REG_DWORD, std::string("\xFF\xFF\xFF\xFF")));
  EXPECT_EQ(Read("MicroStr"), std::make_pair(REG_SZ, odd + '\0'));
  // An empty text is still stored with its nul, so it reads back as one byte.
  EXPECT_EQ(Read("Skin"), std::make_pair(REG_SZ, std::string(1, '\0')));
  EXPECT_EQ(Read("Blob"), std::make_pair(DWORD{3}, std::string("\0\x7F", 2)));
  // Name lookup ignores case, so "freq" finds the value written as "Freq".
  EXPECT_EQ(Read("freq").second, Read("Freq").second);  // value names ignore case
  EXPECT_TRUE(problems_.empty());
}

TEST_F(Registry_test, A_value_written_again_replaces_the_old_one_even_across_types) {
  const HKEY key = Create();
  Set_dword(key, "Freq", 11025);
  Set_text(key, "Freq", "22050");
  // The type changes with the new write, and the size is 6: five digits plus the nul.
  EXPECT_EQ(Read("Freq"), std::make_pair(REG_SZ, std::string("22050", 6)));
}

TEST_F(Registry_test, A_query_tells_the_type_and_size_and_asks_for_more_room) {
  Set_dword(Create(), "Freq", 22050);
  HKEY key = 0;
  ASSERT_EQ(Open(&key), 0);
  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer makes the query report only the type and the needed size.
  EXPECT_EQ(RegQueryValueExA(key, "Freq", &type, nullptr, &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);

  // A number read as a text: the type says so.
  char text[4096] = {};
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "Freq", &type, reinterpret_cast<BYTE*>(text), &size), 0);
  // The query still succeeds, so a caller has to check the type before treating the bytes as text.
  EXPECT_NE(type, REG_SZ);

  Set_text(Create(), "MidiStr", "FluidSynth");
  BYTE small[4] = {1, 2, 3, 4};
  size = sizeof small;
  // The ten-character text needs 11 bytes with its nul, so a 4-byte buffer is too small; the
  // needed size is returned instead of the data.
  EXPECT_EQ(RegQueryValueExA(key, "MidiStr", &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  // The code is also left for GetLastError.
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

TEST_F(Registry_test, Missing_keys_values_and_bad_calls_give_their_codes) {
  HKEY key = 0;
  // The fresh temporary folder has no store file yet, which reads as a missing key.
  EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);  // first run: no store at all
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const HKEY written = Create();
  ASSERT_EQ(Open(&key), 0);
  DWORD size = 4;
  BYTE data[4];
  // The key exists but holds no such value.
  EXPECT_EQ(RegQueryValueExA(key, "Freq", nullptr, data, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(&key, "SOFTWARE\\Brevald\\Other"), ERROR_FILE_NOT_FOUND);

  // This handle was opened with KEY_WRITE only, so reading through it is denied, just as writing
  // through a KEY_READ handle is below.
  EXPECT_EQ(RegQueryValueExA(written, "Freq", nullptr, data, &size), ERROR_ACCESS_DENIED);
  HKEY read_only = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, LIRKO_KEY, 0, KEY_READ, &read_only), 0);
  const DWORD number = 1;
  const auto* bytes = reinterpret_cast<const BYTE*>(&number);
  EXPECT_EQ(RegSetValueExA(read_only, "Freq", REG_DWORD, bytes, 4), ERROR_ACCESS_DENIED);
  // A DWORD given 2 bytes instead of 4 is refused before anything is stored.
  EXPECT_EQ(RegSetValueExA(written, "Freq", REG_DWORD, bytes, 2), ERROR_INVALID_PARAMETER);
  // A number that did not come from an open or create call is refused by both writing and closing.
  EXPECT_EQ(RegSetValueExA(0x1234567, "Freq", REG_DWORD, bytes, 4), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(0x1234567), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), 0);
}

TEST_F(Registry_test, Key_paths_ignore_case_and_doubled_separators) {
  DWORD disposition = 0;
  HKEY key = 0;
  // The disposition tells whether the key was created now or already existed.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, LIRKO_KEY, 0, KEY_WRITE, &key, &disposition), 0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Set_text(key, "Skin", "blue");
  // A lower-case spelling with single separators finds the same key; "blue" comes back with its
  // nul, 5 bytes.
  EXPECT_EQ(Read("Skin", "software\\brevald\\LIRKO").second, std::string("blue", 5));
  // A trailing separator and different case still name the existing key.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevald\\Lirko\\", 0, KEY_WRITE, &key, &disposition),
            0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  HKEY parent = 0;
  // Creating the nested key also created its parent, which can be opened on its own.
  EXPECT_EQ(Open(&parent, "SOFTWARE\\Brevald"), 0);  // created with its child
  HKEY child = 0;
  // A sub-key path can be opened relative to a parent handle as well as from the root.
  EXPECT_EQ(RegOpenKeyExA(parent, "Lirko", 0, KEY_READ, &child), 0);
}

TEST_F(Registry_test, A_crash_between_writing_and_renaming_leaves_the_old_store) {
  Set_dword(Create(), "MicroNum", 1);
  // The store path is derived from LIRKO_REGISTRY_DIR, which SetUp pointed at the "config" folder.
  const std::string store = Registry_store_path();
  // What a killed writer leaves: a half temporary file beside the intact store.
  std::ofstream(store + ".4242.tmp") << "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFT";
  // This temporary name has no number between the store's name and ".tmp", and the listing below
  // expects it to be left in place.
  std::ofstream(store + ".notes.tmp") << "not one of the store's own";

  // The half-written temporary file is ignored; reading uses only the renamed store.
  EXPECT_EQ(Read("MicroNum").second, std::string("\1\0\0\0", 4));
  // This write clears the numbered temporary file and renames its own over the store.
  Set_dword(Create(), "MidiNum", 2);
  EXPECT_EQ(Read("MicroNum").second, std::string("\1\0\0\0", 4));
  EXPECT_EQ(Read("MidiNum").second, std::string("\2\0\0\0", 4));
  EXPECT_TRUE(problems_.empty());
  // The next writer clears the dead one's temporary file; its own is gone once renamed.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("config"))) {
    names.push_back(entry.path().filename().string());
  }
  // The lock file stays beside the store after the write.
  EXPECT_THAT(names,
              ::testing::UnorderedElementsAre("registry.txt", "registry.lock", "registry.txt.notes.tmp"));
}

// The exact first line that every store text must begin with.
constexpr const char* HEAD = "lirko-registry 1\n";
// Backslashes inside quoted key paths are written doubled in the store text.
constexpr const char* LIRKO = "key \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n";

// "key path/value name" for each value of `store`, and the key paths of keys without values.
std::vector<std::string> Contents(const registry::Store& store) {
  std::vector<std::string> out;
  for (const registry::Key& key : store.keys) {
    // Keys without values still show up once, so an empty key kept by the parser is checked too.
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
    // Bad lines never make the whole parse fail once the header is right.
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(Contents(*store), c.kept);
    EXPECT_EQ(left_out, c.left_out);
    // Writing the parsed store back out and parsing it again must give an equal store with no
    // reports; FAIL in the reporter makes any reported line a test failure.
    EXPECT_EQ(registry::Parse_store_text(registry::Store_text(*store), [](int, std::string_view) { FAIL(); }),
              store);
  }
}

TEST(Registry_text, A_text_without_the_header_is_no_store) {
  // Empty text, a run of raw bytes, another version, a trailing space and a leading blank line
  // each fail the header check.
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
  // The second read adds no report; the expectation below allows only one.
  EXPECT_EQ(Read("MicroNum").second, std::string("\3\0\0\0", 4));
  EXPECT_THAT(problems_,
              ::testing::ElementsAre(::testing::EndsWith("registry.txt, line 4: bad value data: left out")));

  // The first rewrite drops the bad line for good, so the untouched file is copied to ".bad"
  // first.
  Set_dword(Create(), "Freq", 44100);
  Set_dword(Create(), "MidiNum", 1);
  EXPECT_EQ(Read_file("config/registry.txt.bad"), original);
  // A second rewrite makes no further copy, because the store it reads no longer has bad lines.
  EXPECT_FALSE(std::filesystem::exists(Path("config/registry.txt.bad.2")))
      << "only the first rewrite keeps a copy";
  EXPECT_EQ(Read("MicroNum").second, std::string("\3\0\0\0", 4));
  EXPECT_EQ(Read("Freq").second, std::string("\x44\xAC\0\0", 4));
  // The second problem line tells where the original was kept.
  EXPECT_THAT(problems_,
              ::testing::ElementsAre(::testing::HasSubstr("line 4"),
                                     ::testing::HasSubstr("kept as " + Path("config/registry.txt.bad"))));
}

// Root reads and writes every file whatever its modes say; without these two
// rights of the calling thread it goes by the modes as any user does.
bool Override_file_modes(bool on) {
  // Version 3 uses two 32-bit data words; pid 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  // Returns false without changes when the current rights cannot be read.
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const unsigned right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // Both rights are numbered below 32, so only the first word is touched. Only the effective set
    // changes and the permitted set stays as it was, so a later call can switch them back on.
    data[0].effective = on ? data[0].effective | (1u << right) : data[0].effective & ~(1u << right);
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Each case makes the store path into something that cannot be read as a store. Regular files are
// renamed aside and replaced by a fresh store; any other kind is left untouched and the run keeps
// its settings in memory only. The notice text is checked for the path, the fault and what
// happened to the file.
TEST_F(Registry_test, A_store_file_that_cannot_be_used_starts_empty_is_told_once_and_holds_nothing_up) {
  struct Case {
    const char* what;
    std::function<void(const std::string& store)> make;
    std::string fault;
    // An empty aside means that the file is left where it is.
    std::string aside;  // for a regular file: renamed aside and a fresh store written
  };
  const std::string garbage =
      "\x7F"
      "ELF\x02\x01\x01 and more";
  const Case cases[] = {
      {"a folder", [](const std::string& store) { std::filesystem::create_directory(store); }, "it is a folder",
       ""},
      {"a link to itself",
       [](const std::string& store) { std::filesystem::create_symlink("registry.txt", store); },
       "Too many levels of symbolic links", ""},
      {"a link to a device",
       [](const std::string& store) { std::filesystem::create_symlink("/dev/zero", store); }, "it is a device",
       ""},
      {"a named pipe", [](const std::string& store) { ::mkfifo(store.c_str(), 0600); }, "it is a named pipe",
       ""},
      {"garbage, with an earlier one aside",
       [&](const std::string& store) {
         std::ofstream(store) << garbage;
         // An earlier ".bad" already exists, so this store has to go aside as ".bad.2" without
         // overwriting it.
         std::ofstream(store + ".bad") << "earlier";
       },
       "it is not a settings file", ".bad.2"},
      {"50 MB",
       [](const std::string& store) {
         std::ofstream(store) << HEAD;
         // 50 << 20 is 52,428,800 bytes: the header followed by zeros.
         std::filesystem::resize_file(store, 50u << 20);
       },
       "it is larger than a settings file can be", ".bad"},
      {"a file that grows as it is read",
       [](const std::string& store) { std::filesystem::create_symlink("/proc/self/status", store); },
       "it grew while it was read", ".bad"},
      {"unreadable",
       [](const std::string& store) {
         // The content is valid; only the mode bits stop the read.
         std::ofstream(store) << HEAD << LIRKO;
         ::chmod(store.c_str(), 0);
         // Without this, a test run as root would read the file anyway.
         Override_file_modes(false);
       },
       "Permission denied", ".bad"},
      {"a link to nothing",
       [](const std::string& store) { std::filesystem::create_symlink("elsewhere/registry.txt", store); },
       "it is a link to a file that does not exist", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index in the array names its folder, config-0 up to config-8; the garbage case is
    // config-4.
    const std::string folder = "config-" + std::to_string(&c - cases);
    ::setenv("LIRKO_REGISTRY_DIR", Path(folder).c_str(), 1);
    std::filesystem::create_directories(Path(folder));
    const std::string store = Path(folder + "/registry.txt");
    // lstat records the path itself, not what a link points to, so the inode check below also
    // works for links.
    c.make(store);
    struct stat before {};
    ::lstat(store.c_str(), &before);
    ::alarm(10);  // a store that holds the program up ends the test instead

    HKEY key = 0;
    // A store that cannot be used looks like a first run: the key is missing.
    EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);
    // Taking the notice consumes it; a second call returns empty text.
    const std::string notice = Take_store_notice();
    EXPECT_THAT(notice, ::testing::HasSubstr(store + " cannot be used (" + c.fault + ")."));
    Set_text(Create(), "Skin", "blue");
    EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
    EXPECT_EQ(Take_store_notice(), "") << "told once";
    // True exactly for the cases that left the file in place and keep this run's settings only in
    // memory.
    EXPECT_EQ(Store_kept_in_memory(), c.aside.empty());

    ::alarm(0);
    // Restored before anything else is read, because the unreadable case dropped these rights.
    Override_file_modes(true);
    struct stat after {};
    ::lstat(store.c_str(), &after);
    if (!c.aside.empty()) {
      EXPECT_THAT(notice, ::testing::HasSubstr("It is kept as " + store + c.aside + "."));
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_THAT(Read_file(folder + "/registry.txt"), ::testing::HasSubstr("\"Skin\" REG_SZ \"blue\""));
      struct stat aside {};
      EXPECT_EQ(::lstat((store + c.aside).c_str(), &aside), 0);
      // The same inode shows that the file was renamed, not copied.
      EXPECT_EQ(aside.st_ino, before.st_ino) << "the very file, renamed";
    } else {
      EXPECT_THAT(notice, ::testing::HasSubstr("the settings of this run will not be kept"));
      EXPECT_EQ(after.st_ino, before.st_ino) << "left as it is";
      // symlink_status also sees a dangling link named ".bad", which exists() alone would not.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(store + ".bad")));
    }
  }
  EXPECT_EQ(Read_file("config-4/registry.txt.bad"), "earlier");
  EXPECT_EQ(Read_file("config-4/registry.txt.bad.2"), garbage);
  // Problems with the store file go through the notice, not through the problem reporter.
  EXPECT_TRUE(problems_.empty());
}

// Runs `prepare` then a write of "Skin" through `key` and a read of it in a
// child process. Returns 0 when the write was kept for this run and the user
// told so, 200 when `prepare` failed, another number for what went wrong.
int Write_in_child(HKEY key, const std::function<bool()>& prepare) {
  // The child takes the limit, mode and rights changes of `prepare`, so the test process keeps its
  // own. The child ends with _exit to skip the test framework's exit work, and each failing step
  // exits with its own number.
  const pid_t child = ::fork();
  if (child == 0) {
    if (!prepare()) ::_exit(200);
    // "red" plus its nul is 4 bytes.
    if (RegSetValueExA(key, "Skin", REG_SZ, reinterpret_cast<const BYTE*>("red"), 4) != 0) ::_exit(1);
    HKEY reading = 0;
    char text[8] = {};
    DWORD size = sizeof text;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LIRKO_KEY, 0, KEY_READ, &reading) != 0 ||
        RegQueryValueExA(reading, "Skin", nullptr, reinterpret_cast<BYTE*>(text), &size) != 0 ||
        std::string(text) != "red") {
      ::_exit(2);
    }
    // The write had to fall back to keeping the store in memory rather than failing.
    if (!Store_kept_in_memory()) ::_exit(3);
    const std::string notice = Take_store_notice();
    ::_exit(notice.find("cannot be written") != std::string::npos && notice.ends_with("will not be kept.") ? 0
                                                                                                           : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // -1 when the child was ended by a signal instead of exiting.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves `more` file descriptors free above those in use.
bool Limit_open_files(int more) {
  // dup returns the lowest free descriptor; it is closed again at once. For example, with 0 to 4
  // in use this gives 5, and more = 1 sets the limit to 6, leaving only descriptor 5 free.
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  // The soft and hard limits are both set, so the child cannot raise them back.
  const rlimit limit{static_cast<rlim_t>(lowest_free + more), static_cast<rlim_t>(lowest_free + more)};
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST_F(Registry_test, A_store_that_cannot_be_written_keeps_the_changes_for_this_run_and_the_file_as_it_is) {
  struct Case {
    const char* what;
    std::function<bool()> prepare;
  };
  const std::string folder = Path("config");
  const Case cases[] = {
      {"too many open files for the store", [] { return Limit_open_files(1); }},
      {"too many open files for the lock", [] { return Limit_open_files(0); }},
      {"a read-only folder", [&] { return ::chmod(folder.c_str(), 0500) == 0 && Override_file_modes(false); }},
  };
  const HKEY key = Create();
  Set_text(key, "Skin", "blue");
  // The store written before the cases; every failed write has to leave it byte for byte.
  const std::string before = Read_file("config/registry.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int result = Write_in_child(key, c.prepare);
    // Skipping ends the whole test, so later cases do not run either.
    if (result == 200) GTEST_SKIP() << "cannot set up: " << c.what;
    EXPECT_EQ(result, 0);
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(Read_file("config/registry.txt"), before);
    EXPECT_FALSE(std::filesystem::exists(folder + "/registry.txt.bad"));
  }
}

TEST_F(Registry_test, A_file_whose_size_does_not_match_what_was_read_is_not_taken) {
  struct Case {
    // A file shorter than its stated size and one that grows while read are both refused.
    const char* file;  // kernel files whose size says nothing of their content
    const char* fault;
  };
  const Case cases[] = {
      {"/sys/devices/system/cpu/online", "read cut short at "},
      {"/proc/self/status", "grew while it was read"},
  };
  for (const Case& c : cases) {
    // Cases whose kernel file is absent here are passed over.
    if (!std::filesystem::exists(c.file)) continue;
    // Cleared per case so that exactly one report belongs to each file.
    problems_.clear();
    ::setenv("LIRKO_REGISTRY_DEFAULTS", c.file, 1);
    HKEY key = 0;
    // With the defaults refused and no user store, the key is missing.
    EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);
    EXPECT_THAT(problems_, ::testing::ElementsAre(::testing::HasSubstr(c.fault))) << c.file;
  }
}

TEST_F(Registry_test, A_write_that_would_make_the_store_unreadable_is_refused) {
  const HKEY key = Create();
  Set_text(key, "Skin", "blue");
  const std::string before = Read_file("config/registry.txt");
  // 1 MiB plus one byte, which with its nul is 1,048,578 bytes, is refused.
  const std::string huge((1u << 20) + 1, 'a');
  EXPECT_EQ(RegSetValueExA(key, "MidiDir", REG_SZ, reinterpret_cast<const BYTE*>(huge.c_str()),
                           static_cast<DWORD>(huge.size() + 1)),
            ERROR_NOT_ENOUGH_MEMORY);
  // The refused write leaves the store file unchanged.
  EXPECT_EQ(Read_file("config/registry.txt"), before);
}

TEST_F(Registry_test, Installation_defaults_lie_under_the_users_values_and_stay_unwritten) {
  const std::string defaults =
      "lirko-registry 1\n"
      "key \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
      "value \"Exedir\" REG_SZ \"/opt/lirko\"\n"
      "value \"Skin\" REG_SZ \"default\"\n";
  Write_file("defaults.txt", defaults);
  // Defaults are readable before the user has written anything; "/opt/lirko" is 10 characters plus
  // the nul.
  EXPECT_EQ(Read("Exedir"), std::make_pair(REG_SZ, std::string("/opt/lirko", 11)));
  Set_text(Create(), "Skin", "blue");
  // The user's value takes precedence over the default with the same name.
  EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
  EXPECT_EQ(Read("Exedir").second, std::string("/opt/lirko", 11));
  // Writes go to the user store only; the defaults file is never rewritten.
  EXPECT_EQ(Read_file("defaults.txt"), defaults);
}

// Another run of the same test at the same time (a second build folder, a second checkout).
struct Same_test_elsewhere : testing::Temp_dir_test {
  // An empty body is needed because the test base class leaves TestBody pure.
  void TestBody() override {}
  using Temp_dir_test::dir_;
  using Temp_dir_test::SetUp;
  using Temp_dir_test::TearDown;
};

TEST_F(Registry_test, Two_runs_of_a_test_at_once_have_folders_of_their_own) {
  Set_text(Create(), "Skin", "blue");
  {
    Same_test_elsewhere other;
    // A second fixture set up while this one is live must get a folder of its own.
    other.SetUp();
    EXPECT_NE(other.dir_, dir_);
    other.TearDown();
  }
  // After the other fixture's TearDown, the current folder is again this test's folder.
  EXPECT_EQ(std::filesystem::current_path(), dir_);
  EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
}

TEST_F(Registry_test, The_store_lives_under_the_users_config_folder) {
  // HOME is saved so it can be restored, because the test changes it.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::unsetenv("LIRKO_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // An absolute XDG_CONFIG_HOME is used directly, with "lirko/registry.txt" below it.
  EXPECT_EQ(Registry_store_path(), "/cfg/lirko/registry.txt");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", Path("home").c_str(), 1);
  // With XDG_CONFIG_HOME not absolute, the path falls back to HOME followed by ".config".
  EXPECT_EQ(Registry_store_path(), Path("home") + "/.config/lirko/registry.txt");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace lirko::platform
