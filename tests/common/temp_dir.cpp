/*
 * Gives each test its own new folder in the temporary folder and makes that folder the current
 * directory. Afterwards it returns to the former directory and deletes the folder; Path,
 * Write_file and Read_file resolve names inside it.
 */
#include "tests/common/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/log.hpp"

namespace lirko::testing {

std::filesystem::path Make_unique_temp_dir(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  // mkdtemp replaces the six X's inside the string itself, so name then holds the created path; a
  // failure is thrown with errno as its code.
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::filesystem::filesystem_error("mkdtemp", name, std::error_code(errno, std::generic_category()));
  }
  return name;
}

void Temp_dir_test::SetUp() {
  previous_ = std::filesystem::current_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterised test names hold '/', which would turn the name into a path into subfolders.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  dir_ = Make_unique_temp_dir("lirko_test_" + name);
  std::filesystem::current_path(dir_);
}

void Temp_dir_test::TearDown() {
  log::Reset_for_tests();  // the next test starts with a log never opened
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // Owner rights are added back first so that a test which took them away does not stop
  // remove_all; errors are ignored.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::string Temp_dir_test::Path(const std::string& name) const { return (dir_ / name).string(); }

void Temp_dir_test::Write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

std::string Temp_dir_test::Read_file(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace lirko::testing
