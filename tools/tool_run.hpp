// What the commands that run the program's parts on simulated time share: a
// temporary folder for the virtual devices' files, and a progress line.
//
// Threads: main thread.
#pragma once

#include <filesystem>
#include <string>

namespace lirko::tools {

// A folder of its own under the system's temporary folder, removed with everything
// in it at the end.
class Work_folder {
 public:
  explicit Work_folder(const char* prefix);
  ~Work_folder();
  Work_folder(const Work_folder&) = delete;
  Work_folder& operator=(const Work_folder&) = delete;
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// One line on the terminal that fills up as `done` goes from 0 to 1; nothing
// when standard error is not a terminal.
class Progress {
 public:
  explicit Progress(const char* what);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Show(double done);

 private:
  const char* what_;
  bool shown_;
  int percent_ = -1;
};

}  // namespace lirko::tools
