#include "fuzz/common/work_folder.hpp"

#include <filesystem>
#include <random>

#include "platform/base/message_box.hpp"
#include "support/log.hpp"

namespace lirko::fuzz {
namespace {

namespace fs = std::filesystem;

// Memory-backed when the system has it: the log is created anew for each input,
// and ext4 would make every run wait for the disk.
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

void Enter_work_folder() { static const Folder folder; }

void Reset_common_state() {
  log::Reset_for_tests();
  platform::Take_recorded_boxes();
}

}  // namespace lirko::fuzz
