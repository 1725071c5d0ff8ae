// A fresh, empty folder that becomes the current directory for one test and
// is removed afterwards, so log.txt, debug.txt and written files stay apart.
// Its name is unique (mkdtemp), so runs of the tests at the same time (two
// build folders, two checkouts) never share one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lirko::testing {

// Creates a new folder of its own in the temporary folder, named `prefix` and a
// unique suffix, and returns its path. The caller removes it.
std::filesystem::path Make_unique_temp_dir(const std::string& prefix);

class Temp_dir_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The path of `name` inside the folder.
  std::string Path(const std::string& name) const;
  // Writes `bytes` to `name` inside the folder.
  void Write_file(const std::string& name, const std::string& bytes) const;
  // The whole content of `name` inside the folder ("" when missing).
  std::string Read_file(const std::string& name) const;

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace lirko::testing
