#include "fuzz/common/input_file.hpp"

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/base/message_box.hpp"
#include "support/log.hpp"

namespace lirko::fuzz {
namespace {

namespace fs = std::filesystem;

// Memory-backed when the system has it: ext4 flushes a file truncated and written
// again at its close, which would make every run wait for the disk.
fs::path Base_folder() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Folder {
  fs::path path;

  Folder() {
    std::random_device random;
    path = Base_folder() / ("lirko_fuzz_" + std::to_string(random()));
    fs::create_directories(path);
    fs::current_path(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(ignored), ignored);
    fs::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& Work_folder() {
  static const Folder folder;
  static const std::string text = folder.path.string();
  return text;
}

std::string Input_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = Work_folder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void Reset_common_state() {
  log::Reset_for_tests();
  platform::Take_recorded_boxes();
}

}  // namespace lirko::fuzz
