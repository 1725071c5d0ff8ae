/*
 * Checks the FindFirstFileA and FindNextFileA emulation and Find_case_blind against a skins folder
 * of sample entries. SetUp writes files of five bytes plus one folder whose name ends like a skin.
 * Names collects every match of a pattern until the search ends with ERROR_NO_MORE_FILES. The
 * tests cover wildcard matching that ignores case and returns names in case-blind order, entry
 * sizes and the folder bit, the error codes of failed searches and closed handles, and case-blind
 * lookup of a stored name.
 */
#include "platform/system/folders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/temp_dir.hpp"

namespace lirko::platform {
namespace {

class Folders_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // The folder is made relative to the current folder, and the tests reach it through Path, so
    // both must name the same place.
    std::filesystem::create_directories("skins/Folder.skn");
    for (const char* name :
         {"blue.skn", "Black.SKN", "default.skn", "notes.txt", "a.skn.bak", ".skn", "noext"}) {
      Write_file(std::string("skins/") + name, "12345");
    }
  }

  // Every name the search returns, in its order.
  static std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // A search with no match gives an empty list; Failures_give_their_codes checks the error it
    // sets.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    // The loop ends on any failure, so this check tells a normal end from an error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }
};

TEST_F(Folders_test, Patterns_match_names_without_regard_to_case_in_name_order) {
  using Names_list = std::vector<std::string>;
  // The order ignores case, so ".skn" comes first and Black.SKN precedes blue.skn. Folder.skn is a
  // folder yet matches like a file, and *.* also matches noext, which has no dot.
  const struct {
    const char* pattern;
    Names_list names;
  } cases[] = {
      {"skins/*.skn", {".skn", "Black.SKN", "blue.skn", "default.skn", "Folder.skn"}},
      {"skins\\b*.skn", {"Black.SKN", "blue.skn"}},
      {"skins/bl??.skn", {"blue.skn"}},
      {"skins/*.*",
       {".skn", "a.skn.bak", "Black.SKN", "blue.skn", "default.skn", "Folder.skn", "noext", "notes.txt"}},
      {"skins/*s*t*", {"notes.txt"}},
      {"skins/DEFAULT.SKN", {"default.skn"}},
      {"skins/*.wav", {}},
  };
  // Path roots each pattern in the test folder; the second pattern shows that a backslash also
  // works as a separator.
  for (const auto& c : cases) EXPECT_EQ(Names(Path(c.pattern)), c.names) << c.pattern;
  // Linux names may hold a '*': the pattern's star still stands for any run.
  std::filesystem::create_directories("odd");
  // The stored name itself holds a literal star.
  Write_file("odd/*star.skn", "1");
  EXPECT_EQ(Names(Path("odd/*.skn")), (Names_list{"*star.skn"}));
  // Changes the process's current folder, so the next relative pattern is looked up inside skins.
  std::filesystem::current_path("skins");
  EXPECT_EQ(Names("no*"), (Names_list{"noext", "notes.txt"}));  // relative to the current folder
}

TEST_F(Folders_test, Entries_tell_folders_and_sizes) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Path("skins/blue.skn").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // Five bytes, as SetUp wrote.
  EXPECT_EQ(found.nFileSizeLow, 5u);
  EXPECT_EQ(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(search);
  // The lower-case spelling still finds the folder stored as Folder.skn.
  search = FindFirstFileA(Path("skins/folder.skn").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_NE(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(search);
}

TEST_F(Folders_test, Failures_give_their_codes) {
  WIN32_FIND_DATAA found;
  const struct {
    std::string pattern;
    DWORD error;
  } cases[] = {
      {Path("skins/*.wav"), ERROR_FILE_NOT_FOUND},
      {Path("missing/*.skn"), ERROR_PATH_NOT_FOUND},
      {Path("skins/notes.txt/*"), ERROR_PATH_NOT_FOUND},
  };
  // A missing folder, or a file used as a folder, gives ERROR_PATH_NOT_FOUND; an existing folder
  // with no match gives ERROR_FILE_NOT_FOUND.
  for (const auto& c : cases) {
    EXPECT_EQ(FindFirstFileA(c.pattern.c_str(), &found), INVALID_HANDLE_VALUE) << c.pattern;
    EXPECT_EQ(GetLastError(), c.error) << c.pattern;
  }
  const HANDLE search = FindFirstFileA(Path("skins/*").c_str(), &found);
  EXPECT_TRUE(FindClose(search));
  // Once the handle is closed, both a second FindClose and a FindNextFileA on it are refused.
  EXPECT_FALSE(FindClose(search));
  EXPECT_FALSE(FindNextFileA(search, &found));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Folders_test, A_name_is_found_however_capitals_spell_it_on_disk) {
  Write_file("skins/CAF\xC3\x89 Noir.skn", "1");  // UTF-8 capital E acute
  Write_file("skins/\xC3\x97x.skn", "1");         // the multiplication sign has no lower case
  const struct {
    std::string name;
    std::string found;
  } cases[] = {
      {"blue.skn", "blue.skn"},                          // as spelled
      {"black.skn", "Black.SKN"},                        // A to Z
      {"folder.skn", "Folder.skn"},                      // folders too
      {"caf\xC3\xA9 noir.skn", "CAF\xC3\x89 Noir.skn"},  // accented capitals of Latin-1
      {"\xC3\xB7X.skn", "\xC3\xB7X.skn"},                // ... so it is not lowered into the division sign
      {"none.skn", "none.skn"},                          // nothing matches: the name as given
  };
  // The result is the name as stored on disk. When nothing matches, the name comes back as given,
  // even if the folder itself is missing.
  for (const auto& c : cases) EXPECT_EQ(Find_case_blind(Path("skins"), c.name), c.found) << c.name;
  EXPECT_EQ(Find_case_blind(Path("missing"), "Blue.skn"), "Blue.skn");
}

}  // namespace
}  // namespace lirko::platform
