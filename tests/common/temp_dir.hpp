// A fresh, empty folder that becomes the current directory for one test and
// is removed afterwards, so log.txt, debug.txt and written files stay apart.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lirko::testing {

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
