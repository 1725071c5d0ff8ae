/*
 * Gives a Linux process Windows-style calls for its module handle and file name, priority class,
 * current directory and environment, plus the program's music and state folders. The program path
 * is read once from /proc/self/exe and cached, and both GetModuleFileNameA and Module_folder
 * derive from it. SetPriorityClass maps each class to a nice value and, when raising is refused,
 * settles for the floor RLIMIT_NICE allows. Enter_state_folder makes the state folder, changes
 * into it and only then makes the `help` link, which is a relative name and so lands in the new
 * current directory.
 */
#include "platform/system/process.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/base/files.hpp"

namespace lirko::platform {
namespace {

// The program's module handle points at this byte; nothing reads it.
char the_program = 0;
// The handle is just the address of a static byte, so it is unique in the process and only ever
// compared against.
const HINSTANCE program_handle = reinterpret_cast<HINSTANCE>(&the_program);

std::string Read_program_path() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink writes no NUL and returns -1 on failure, so the length trims the buffer, and a
  // failure leaves an empty path.
  path.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return path;
}

const std::string& Program_path() {
  // Initialised once on first use, and C++ makes that initialisation thread-safe.
  static const std::string path = Read_program_path();
  return path;
}

// Copies `text` and a NUL into `buffer` when it fits; true when it did.
bool Copy_with_nul(const std::string& text, char* buffer, DWORD size) {
  // The NUL needs a byte too: a 10-character path needs a size of at least 11.
  if (buffer == nullptr || text.size() >= size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// Nice values by priority class; a negative one needs the right to raise.
int Nice_of(DWORD priority_class) {
  switch (priority_class) {
    case IDLE_PRIORITY_CLASS: return 19;
    case BELOW_NORMAL_PRIORITY_CLASS: return 5;
    case NORMAL_PRIORITY_CLASS: return 0;
    case ABOVE_NORMAL_PRIORITY_CLASS: return -5;
    case HIGH_PRIORITY_CLASS: return -10;
    case REALTIME_PRIORITY_CLASS: return -20;
    // 100 lies outside the nice range of -20 to 19, so SetPriorityClass can recognise an unknown
    // class by it.
    default: return 100;
  }
}

// The lowest nice value this process may take: RLIMIT_NICE allows 20 - limit.
int Lowest_allowed_nice() {
  rlimit limit{};
  // A failed query or an unlimited limit counts as free to reach -20.
  if (::getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -20;
  // A limit of 25 gives 20 - 25 = -5; limits above 40 are clamped, so the floor is never below
  // -20.
  return 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
}

}  // namespace

HINSTANCE GetModuleHandleA(const char* name) {
  if (name != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return program_handle;
}

DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size) {
  if (module != nullptr && module != program_handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::string& path = Program_path();
  if (Copy_with_nul(path, buffer, size)) return static_cast<DWORD>(path.size());
  if (buffer != nullptr && size > 0) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  // Returns `size`, not the path length, to signal truncation.
  return size;
}

const char* Module_folder() {
  // "/usr/bin/lirko" gives "/usr/bin".
  static const std::string folder = Program_path().substr(0, Program_path().rfind('/'));
  return folder.c_str();
}

BOOL SetPriorityClass(DWORD priority_class) {
  const int wanted = Nice_of(priority_class);
  if (wanted == 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // getpriority may legitimately return -1, so only errno tells a failure apart; on failure the
  // priority is left unchanged and the call still succeeds.
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return TRUE;
  // Lowering needs no right; raising may be refused, then we take what the limit allows.
  if (::setpriority(PRIO_PROCESS, 0, wanted) != 0 && wanted < current) {
    // Wanting -10 from 0 under a limit of 25 settles at -5; a limit of 0 gives 20, which is not
    // below 0, so nothing changes.
    const int allowed = std::max(wanted, Lowest_allowed_nice());
    if (allowed < current) ::setpriority(PRIO_PROCESS, 0, allowed);
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) {
    SetLastError(Error_from_errno(errno));
    return 0;
  }
  path.resize(std::strlen(path.c_str()));
  if (Copy_with_nul(path, buffer, size)) return static_cast<DWORD>(path.size());
  // Nothing is copied; the size needed, including the NUL, is returned.
  return static_cast<DWORD>(path.size() + 1);
}

BOOL SetCurrentDirectoryA(const char* path) {
  if (path == nullptr || ::chdir(path) != 0) {
    SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : Error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

namespace {

// XDG_MUSIC_DIR of a user-dirs.dirs text, "$HOME" expanded; "" when it names none.
std::string Music_dir_of(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  constexpr std::string_view key = "XDG_MUSIC_DIR=\"";
  while (std::getline(lines, line)) {
    // The size check keeps the opening quote from also serving as the closing one.
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Music" becomes home + "/Music".
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    // The first matching line decides, even when its value is relative.
    return value.starts_with("/") ? value : std::string();
  }
  return {};
}

std::string State_folder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/lirko";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.local/state/lirko";
}

// Makes every missing folder of `path`, as mkdir -p.
bool Make_folders(const std::string& path) {
  // Searching from 1 skips the root slash: "/a/b" makes "/a", then "/a/b".
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Points the link `help` of the current folder at `target`, unless it does already
// or `help` is something else than a link.
void Link_help(const std::string& target) {
  std::array<char, 4096> current{};
  const ssize_t length = ::readlink("help", current.data(), current.size());
  if (length >= 0 && std::string_view(current.data(), static_cast<std::size_t>(length)) == target) return;
  if (length < 0 && errno != ENOENT) return;  // a folder or file of the user's
  // The old link must go before symlink can reuse the name; a failing symlink is ignored.
  if (length >= 0) ::unlink("help");
  (void)::symlink(target.c_str(), "help");
}

}  // namespace

std::string Music_folder() {
  const char* home_variable = std::getenv("HOME");
  if (home_variable == nullptr || home_variable[0] != '/') return {};
  const std::string home = home_variable;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config != nullptr && config[0] == '/' ? std::string(config) : home + "/.config") +
                           "/user-dirs.dirs";
  std::ifstream file(dirs);
  std::string text(16 * 1024, '\0');  // the file is a few lines; more is not read
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount gives the bytes actually read; a missing file leaves empty text.
  text.resize(static_cast<std::size_t>(file.gcount()));
  const std::string music = Music_dir_of(text, home);
  struct stat status {};
  // The music folder is used only when it exists as a folder.
  if (!music.empty() && ::stat(music.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return music + "/";
  return home + "/";
}

BOOL Enter_state_folder(const std::string& help_folder) {
  const std::string folder = State_folder();
  if (!Make_folders(folder)) {
    SetLastError(Error_from_errno(errno));
    return FALSE;
  }
  if (!SetCurrentDirectoryA(folder.c_str())) return FALSE;
  // Must follow the change of directory, because Link_help works on the relative name "help".
  if (!help_folder.empty()) Link_help(help_folder);
  return TRUE;
}

BOOL SetEnvironmentVariableA(const char* name, const char* value) {
  if (name != nullptr && value != nullptr && ::setenv(name, value, 1) == 0) return TRUE;
  SetLastError(Error_from_errno(errno));
  return FALSE;
}

// isatty returns 1 only for a terminal.
bool Standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace lirko::platform
