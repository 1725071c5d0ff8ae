#include "platform/system/registry.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/base/ascii_case.hpp"
#include "platform/base/files.hpp"
#include "platform/system/process.hpp"
#include "platform/system/registry_text.hpp"

namespace lirko::platform {
namespace {

using registry::Key;
using registry::Store;
using registry::Value;

struct Open_key {
  std::string path;
  REGSAM access;
};

constexpr std::size_t LARGEST_STORE = 16u << 20;
constexpr HKEY FIRST_HANDLE = 0x1000;

std::mutex mutex;
std::vector<Open_key> open_keys;  // interned: one handle per path and access
std::function<void(std::string_view)> reporter;
std::map<std::string, std::vector<std::string>> reported;  // the problems last reported for each file

// True when `path` is `key` or lies below it.
bool Is_within(std::string_view path, std::string_view key) {
  return Same_ignoring_case(path.substr(0, key.size()), key) &&
         (path.size() == key.size() || path[key.size()] == '\\');
}

const char* Root_name(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
  }
}

// Appends the components of `sub_key` to `path`; empty components
// ("SOFTWARE\\Brevald" written with doubled separators) are skipped.
std::string Join(std::string path, std::string_view sub_key) {
  std::size_t start = 0;
  while (start <= sub_key.size()) {
    const std::size_t end = std::min(sub_key.find('\\', start), sub_key.size());
    if (end > start) path += "\\" + std::string(sub_key.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

Key* Find_key(Store& store, std::string_view path) {
  for (Key& key : store.keys) {
    if (Same_ignoring_case(key.path, path)) return &key;
  }
  return nullptr;
}

const Value* Find_value(const Key& key, std::string_view name) {
  for (const Value& value : key.values) {
    if (Same_ignoring_case(value.name, name)) return &value;
  }
  return nullptr;
}

bool Has_key(const Store& store, std::string_view path) {
  return std::any_of(store.keys.begin(), store.keys.end(),
                     [&](const Key& key) { return Is_within(key.path, path); });
}

// ---------------------------------------------------------------- files

void Say(const std::string& problem) {
  if (reporter) {
    reporter(problem);
  } else {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
}

// Reports the problems found in the file at `path`, unless they are the ones
// reported last for it: every call reads the files again.
void Report(const std::string& path, const std::vector<std::string>& problems) {
  std::vector<std::string>& last = reported[path];
  if (problems == last) return;
  last = problems;
  for (const std::string& problem : problems) Say(problem);
}

std::string Store_folder() {
  if (const char* dir = std::getenv("LIRKO_REGISTRY_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/lirko";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config/lirko";
}

std::string Folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd), error_(fd < 0 ? errno : 0) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Fd() const { return fd_; }
  // The errno of a failed opening.
  int Error() const { return error_; }

 private:
  int fd_;
  int error_;
};

// The fault for `error` and its code.
DWORD Failure(int error, std::string& fault) {
  fault = std::generic_category().message(error);
  return Error_from_errno(error);
}

// Reads all of the file at `path` into `text`. Anything less than the whole file,
// as its size says, is a failure, with `fault` telling why.
DWORD Read_whole(const std::string& path, std::string& text, std::string& fault) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd() < 0) return Failure(file.Error(), fault);
  struct stat info {};
  if (::fstat(file.Fd(), &info) != 0) return Failure(errno, fault);
  if (!S_ISREG(info.st_mode)) {
    fault = "not a file";
    return ERROR_ACCESS_DENIED;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > LARGEST_STORE) {
    fault = "larger than a settings store can be";
    return ERROR_BADDB;
  }
  text.resize(size + 1);  // the byte more shows a file that grew
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(file.Fd(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure(errno, fault);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(std::min(done, size));
  if (done == size) return ERROR_SUCCESS;
  fault = done < size ? "read cut short at " + std::to_string(done) + " of " + std::to_string(size) + " bytes"
                      : "grew while it was read";
  return ERROR_BADDB;
}

// What reading a store file found.
enum class Found { MISSING, GOOD, DAMAGED, UNREADABLE };

struct Loaded {
  Found found = Found::MISSING;
  Store store;                  // the values that could be read
  std::string text;             // the file as it was read
  DWORD error = ERROR_SUCCESS;  // why it is UNREADABLE
};

// Reads the store file at `path` and reports what is wrong with it. A store read
// whole keeps the lines that parse (DAMAGED when some do not); one that cannot be
// read whole is UNREADABLE and taken as empty.
Loaded Load(const std::string& path) {
  Loaded loaded;
  std::string fault;
  loaded.error = Read_whole(path, loaded.text, fault);
  std::vector<std::string> problems;
  if (loaded.error == ERROR_FILE_NOT_FOUND) return loaded;
  if (loaded.error != ERROR_SUCCESS) {
    loaded.found = Found::UNREADABLE;
    problems.push_back("Settings store " + path + " unreadable (" + fault + "): taken as empty");
  } else {
    std::optional<Store> parsed = registry::Parse_store_text(loaded.text, [&](int line, std::string_view why) {
      problems.push_back("Settings store " + path + ", line " + std::to_string(line) + ": " + std::string(why) +
                         ": left out");
    });
    if (!parsed) problems = {"Settings store " + path + " unreadable (not a settings store): taken as empty"};
    loaded.found = problems.empty() ? Found::GOOD : Found::DAMAGED;
    if (parsed) loaded.store = std::move(*parsed);
  }
  Report(path, problems);
  return loaded;
}

struct Stores {
  Store user;
  Store defaults;
};

Stores Load_both() { return {Load(Registry_store_path()).store, Load(Registry_defaults_path()).store}; }

DWORD Write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Error_from_errno(errno);
    done += static_cast<std::size_t>(written);
  }
  return ::fsync(fd) == 0 ? ERROR_SUCCESS : Error_from_errno(errno);
}

// Creates the file at `path` (`how`: O_TRUNC or O_EXCL) holding `text`, flushed to
// the disk; a file that could not be written whole is removed.
DWORD Write_new_file(const std::string& path, int how, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | how, 0600);
  if (fd < 0) return Error_from_errno(errno);
  DWORD result = Write_all(fd, text);
  if (::close(fd) != 0 && result == ERROR_SUCCESS) result = Error_from_errno(errno);
  if (result != ERROR_SUCCESS) ::unlink(path.c_str());
  return result;
}

std::string Temporary_prefix(const std::string& path) { return path.substr(path.rfind('/') + 1) + "."; }

// Replaces the file at `path` by `text`: a crash at any point leaves the old
// file or the new one, never a part of it.
DWORD Replace_file(const std::string& path, const std::string& text) {
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  DWORD result = Write_new_file(temporary, O_TRUNC, text);
  if (result == ERROR_SUCCESS && ::rename(temporary.c_str(), path.c_str()) != 0) {
    result = Error_from_errno(errno);
    ::unlink(temporary.c_str());
  }
  if (result != ERROR_SUCCESS) return result;
  const Descriptor folder(::open(Folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Fd() >= 0) ::fsync(folder.Fd());  // makes the rename itself durable
  return ERROR_SUCCESS;
}

// Removes the temporary files that writers of `path` killed before their rename
// left behind. Only for a caller that holds the store's lock: no writer is busy.
void Remove_stale_temporaries(const std::string& path) {
  const std::string prefix = Temporary_prefix(path);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder_of(path), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const std::string_view pid = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
    if (!pid.empty() && std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      ::unlink(entry.path().c_str());
    }
  }
}

// Keeps `text`, the store at `path` as it was read, in the first free one of
// registry.txt.bad, registry.txt.bad.2, ...: an earlier copy is never overwritten.
DWORD Keep_copy(const std::string& path, const std::string& text) {
  for (int number = 1;; ++number) {
    const std::string copy = path + ".bad" + (number == 1 ? "" : "." + std::to_string(number));
    const DWORD written = Write_new_file(copy, O_EXCL, text);
    if (written == ERROR_FILE_EXISTS) continue;
    if (written == ERROR_SUCCESS) Say("Settings store " + path + " kept as " + copy + " before rewriting it");
    return written;
  }
}

DWORD Make_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Error_from_errno(errno);
    if (slash == std::string::npos) return ERROR_SUCCESS;
  }
}

// An exclusive lock on the store folder's lock file, so that two programs
// changing the store one after the other both keep their changes.
class Store_lock {
 public:
  explicit Store_lock(const std::string& folder)
      : file_(::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    while (file_.Fd() >= 0 && ::flock(file_.Fd(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = Error_from_errno(errno);
        return;
      }
    }
    if (file_.Fd() < 0) error_ = Error_from_errno(file_.Error());
  }
  // ERROR_SUCCESS once the lock is held.
  DWORD Error() const { return error_; }

 private:
  Descriptor file_;
  DWORD error_ = ERROR_SUCCESS;
};

// Reads the user's store, lets `change` edit it and writes it back. A store that
// cannot be read whole is left as it is and the write fails; one that was read
// but has lines that do not parse is first copied aside, since the rewrite drops
// those lines.
template <typename Change>
DWORD Change_store(Change change) {
  const std::string path = Registry_store_path();
  if (const DWORD made = Make_folder(Folder_of(path)); made != ERROR_SUCCESS) return made;
  const Store_lock lock(Folder_of(path));
  if (lock.Error() != ERROR_SUCCESS) return lock.Error();
  Remove_stale_temporaries(path);
  Loaded loaded = Load(path);
  if (loaded.found == Found::UNREADABLE) return loaded.error;
  change(loaded.store);
  const std::string text = registry::Store_text(loaded.store);
  // The store could not be read back: the next run would lose every setting.
  if (text.size() > LARGEST_STORE) return ERROR_NOT_ENOUGH_MEMORY;
  if (loaded.found == Found::DAMAGED) {
    if (const DWORD kept = Keep_copy(path, loaded.text); kept != ERROR_SUCCESS) return kept;
  }
  return Replace_file(path, text);
}

// ---------------------------------------------------------------- handles

// The path and access of an open key, or null for a handle that is not one.
const Open_key* Find_handle(HKEY key) {
  if (key < FIRST_HANDLE || key - FIRST_HANDLE >= open_keys.size()) return nullptr;
  return &open_keys[key - FIRST_HANDLE];
}

HKEY Intern(const std::string& path, REGSAM access) {
  for (std::size_t i = 0; i < open_keys.size(); ++i) {
    if (open_keys[i].path == path && open_keys[i].access == access) return FIRST_HANDLE + i;
  }
  open_keys.push_back({path, access});
  return FIRST_HANDLE + open_keys.size() - 1;
}

// The full path of `sub_key` under a root or an open key; empty for a bad handle.
std::string Full_path(HKEY base, const char* sub_key) {
  std::string path;
  if (const char* root = Root_name(base)) {
    path = root;
  } else if (const Open_key* open = Find_handle(base)) {
    path = open->path;
  }
  return path.empty() ? path : Join(path, sub_key != nullptr ? sub_key : "");
}

LONG Finish(DWORD result) {
  if (result != ERROR_SUCCESS) SetLastError(result);
  return static_cast<LONG>(result);
}

}  // namespace

std::string Registry_store_path() { return Store_folder() + "/registry.txt"; }

std::string Registry_defaults_path() {
  if (const char* file = std::getenv("LIRKO_REGISTRY_DEFAULTS"); file != nullptr && *file != '\0') {
    return file;
  }
  // The build tree keeps it beside the program; an installation in share/lirko/
  // beside the program's bin/.
  const std::string program_folder = Module_folder();
  const std::string beside = program_folder + "/registry-defaults.txt";
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  return program_folder.substr(0, program_folder.rfind('/')) + "/share/lirko/registry-defaults.txt";
}

void Set_problem_reporter(std::function<void(std::string_view)> new_reporter) {
  const std::lock_guard guard(mutex);
  reporter = std::move(new_reporter);
  reported.clear();
}

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD /*options*/, REGSAM access, HKEY* result) {
  const std::lock_guard guard(mutex);
  if (result == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  const std::string path = Full_path(root, sub_key);
  if (path.empty()) return Finish(ERROR_INVALID_HANDLE);
  const Stores stores = Load_both();
  const bool is_root = path.find('\\') == std::string::npos;
  if (!is_root && !Has_key(stores.user, path) && !Has_key(stores.defaults, path)) {
    return Finish(ERROR_FILE_NOT_FOUND);
  }
  *result = Intern(path, access);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, const char* sub_key, DWORD /*options*/, REGSAM access, HKEY* result,
                     DWORD* disposition) {
  const std::lock_guard guard(mutex);
  if (result == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  const std::string path = Full_path(root, sub_key);
  if (path.empty()) return Finish(ERROR_INVALID_HANDLE);
  const Stores stores = Load_both();
  const bool exists = path.find('\\') == std::string::npos || Has_key(stores.user, path) ||
                      Has_key(stores.defaults, path);
  if (!exists) {
    const DWORD written = Change_store([&](Store& store) {
      if (!Has_key(store, path)) store.keys.push_back({path, {}});
    });
    if (written != ERROR_SUCCESS) return Finish(written);
  }
  if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = Intern(path, access);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
  const std::lock_guard guard(mutex);
  const Open_key* open = Find_handle(key);
  if (open == nullptr) return Finish(ERROR_INVALID_HANDLE);
  if ((open->access & KEY_QUERY_VALUE) == 0) return Finish(ERROR_ACCESS_DENIED);
  if (data != nullptr && size == nullptr) return Finish(ERROR_INVALID_PARAMETER);
  Stores stores = Load_both();
  const Value* value = nullptr;
  for (Store* store : {&stores.user, &stores.defaults}) {
    const Key* found = Find_key(*store, open->path);
    if (value == nullptr && found != nullptr) value = Find_value(*found, name != nullptr ? name : "");
  }
  if (value == nullptr) return Finish(ERROR_FILE_NOT_FOUND);
  if (type != nullptr) *type = value->type;
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD available = *size;
  *size = static_cast<DWORD>(value->bytes.size());
  if (data == nullptr) return ERROR_SUCCESS;
  if (available < value->bytes.size()) return Finish(ERROR_MORE_DATA);
  std::memcpy(data, value->bytes.data(), value->bytes.size());
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  const std::lock_guard guard(mutex);
  const Open_key* open = Find_handle(key);
  if (open == nullptr) return Finish(ERROR_INVALID_HANDLE);
  if ((open->access & KEY_SET_VALUE) == 0) return Finish(ERROR_ACCESS_DENIED);
  if ((data == nullptr && size > 0) || (type == REG_DWORD && size != 4)) {
    return Finish(ERROR_INVALID_PARAMETER);
  }
  Value value{name != nullptr ? name : "", type, {}};
  if (data != nullptr) value.bytes.assign(reinterpret_cast<const char*>(data), size);
  const std::string path = open->path;
  return Finish(Change_store([&](Store& store) {
    Key* found = Find_key(store, path);
    if (found == nullptr) found = &store.keys.emplace_back(Key{path, {}});
    auto old = std::find_if(found->values.begin(), found->values.end(),
                            [&](const Value& v) { return Same_ignoring_case(v.name, value.name); });
    if (old != found->values.end()) {
      *old = std::move(value);
    } else {
      found->values.push_back(std::move(value));
    }
  }));
}

LONG RegCloseKey(HKEY key) {
  const std::lock_guard guard(mutex);
  return Find_handle(key) != nullptr ? ERROR_SUCCESS : Finish(ERROR_INVALID_HANDLE);
}

}  // namespace lirko::platform
