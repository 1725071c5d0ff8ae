/*
 * Creates and removes the commands' temporary work folder, and draws their progress line on
 * standard error. The line is redrawn in place with a carriage return, and only while standard
 * error is a terminal.
 */
#include "tools/tool_run.hpp"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/system/process.hpp"

namespace lirko::tools {

Work_folder::Work_folder(const char* prefix) {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false for a name that already exists, so another random number is
  // tried.
  do {
    path_ = base / (std::string(prefix) + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
}

Work_folder::~Work_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Progress::Progress(const char* what) : what_(what), shown_(platform::Standard_error_is_terminal()) {}

Progress::~Progress() {
  if (shown_ && percent_ >= 0) std::fputc('\n', stderr);
}

void Progress::Show(double done) {
  const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
  // Draws only when the whole percent changes; e.g. done 0.505 gives 50, and 50 * 40 / 100 = 20
  // hash marks.
  if (!shown_ || percent == percent_) return;
  percent_ = percent;
  std::fprintf(stderr, "\r%-9s [%-40.*s] %3d%%", what_, percent * 40 / 100,
               "########################################", percent);
}

}  // namespace lirko::tools
