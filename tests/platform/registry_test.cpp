#include "platform/system/registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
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
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub_key, REG_OPTION_NON_VOLATILE, KEY_WRITE, &key,
                              nullptr),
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
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevald\\Lirko\\", 0, KEY_WRITE, &key,
                            &disposition),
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
  // What a write cut short leaves: a half temporary file beside the intact store.
  std::filesystem::path half = store + ".4242.tmp";
  std::ofstream(half) << "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFT";

  EXPECT_EQ(Read("MicroNum").second, std::string("\1\0\0\0", 4));
  Set_dword(Create(), "MidiNum", 2);
  EXPECT_EQ(Read("MicroNum").second, std::string("\1\0\0\0", 4));
  EXPECT_EQ(Read("MidiNum").second, std::string("\2\0\0\0", 4));
  EXPECT_TRUE(problems_.empty());
  // The store's own temporary file is gone once renamed.
  for (const auto& entry : std::filesystem::directory_iterator(Path("config"))) {
    EXPECT_THAT(entry.path().filename().string(),
                ::testing::AnyOf("registry.txt", "registry.lock", "registry.txt.4242.tmp"));
  }
}

TEST_F(Registry_test, A_corrupt_store_is_reported_read_as_empty_and_kept_aside) {
  const std::vector<std::string> corrupt = {
      "",
      "\x7F" "ELF\x02\x01\x01",
      "lirko-registry 1\nvalue \"Freq\" REG_DWORD 1\n",
      "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
      "value \"Freq\" REG_DWORD 44100x\n",
      "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
      "value \"Skin\" REG_SZ \"bl\\q\"\n",
      "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
      "value \"Skin\" REG_SZ \"blue\n",
      "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\n"
      "value \"Skin\" REG_WHAT \"blue\"\n",
  };
  std::filesystem::create_directories(Path("config"));
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text);
    problems_.clear();
    std::ofstream(Registry_store_path(), std::ios::binary) << text;
    HKEY key = 0;
    EXPECT_EQ(Open(&key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_THAT(problems_[0], ::testing::HasSubstr("registry.txt unreadable"));

    Set_text(Create(), "Skin", "blue");
    EXPECT_EQ(Read("Skin").second, std::string("blue", 5));
    EXPECT_EQ(Read_file("config/registry.txt.bad"), text);
  }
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
