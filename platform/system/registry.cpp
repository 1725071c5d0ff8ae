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
#include <utility>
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

constexpr std::size_t LARGEST_STORE = 1u << 20;  // a real store holds a few KB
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

std::string Describe(int error) { return std::generic_category().message(error); }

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

// What reading a store file found. An UNUSABLE file is taken as empty.
enum class Found { MISSING, GOOD, DAMAGED, UNUSABLE };

struct Loaded {
  Found found = Found::MISSING;
  Store store;                        // the values that could be read
  std::string text;                   // the file as it was read
  std::vector<std::string> problems;  // the lines left out of a DAMAGED store
  std::string fault;                  // why it is UNUSABLE
  bool replaceable = false;           // an UNUSABLE regular file, at fault itself
};

bool Fail(Loaded& loaded, std::string fault, bool replaceable) {
  loaded.found = Found::UNUSABLE;
  loaded.fault = std::move(fault);
  loaded.replaceable = replaceable;
  return false;
}

// Why a file of this kind cannot be a store; empty for a regular file.
std::string Kind_fault(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  return "it is not a file";
}

// Failures of this process, not of the file: the file itself may be good.
bool Is_passing(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == EINTR; }

// Reads all of the file at `path` into `loaded.text`; false when it is missing
// or cannot be read whole (`loaded` tells why). The kind of file is looked at
// before it is opened, and it is opened without waiting, so that a named pipe
// or a device never holds the program.
bool Read_whole(const std::string& path, Loaded& loaded) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    // A link that leads nowhere is someone's, not a missing store: a write would replace it.
    if (error == ENOENT && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      return Fail(loaded, "it is a link to a file that does not exist", false);
    return error == ENOENT || error == ENOTDIR ? false : Fail(loaded, Describe(error), false);
  }
  if (std::string kind = Kind_fault(info.st_mode); !kind.empty()) return Fail(loaded, std::move(kind), false);
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Fd() < 0) return Fail(loaded, Describe(file.Error()), !Is_passing(file.Error()));
  if (::fstat(file.Fd(), &info) != 0) return Fail(loaded, Describe(errno), false);
  // It may have been swapped for something else since it was looked at.
  if (std::string kind = Kind_fault(info.st_mode); !kind.empty()) return Fail(loaded, std::move(kind), false);
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > LARGEST_STORE) return Fail(loaded, "it is larger than a settings file can be", true);
  std::string& text = loaded.text;
  text.resize(size + 1);  // the byte more shows a file that grew
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(file.Fd(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(loaded, Describe(errno), !Is_passing(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(std::min(done, size));
  if (done == size) return true;
  return Fail(loaded,
              done < size
                  ? "read cut short at " + std::to_string(done) + " of " + std::to_string(size) + " bytes"
                  : "it grew while it was read",
              true);
}

// Reads the store file at `path`. A store read whole keeps the lines that parse
// (DAMAGED when some do not, each told in `problems`).
Loaded Load(const std::string& path) {
  Loaded loaded;
  if (!Read_whole(path, loaded)) return loaded;
  std::optional<Store> parsed = registry::Parse_store_text(loaded.text, [&](int line, std::string_view why) {
    loaded.problems.push_back("Settings store " + path + ", line " + std::to_string(line) + ": " +
                              std::string(why) + ": left out");
  });
  if (!parsed) {
    loaded.problems.clear();
    Fail(loaded, "it is not a settings file", true);
    return loaded;
  }
  loaded.found = loaded.problems.empty() ? Found::GOOD : Found::DAMAGED;
  loaded.store = std::move(*parsed);
  return loaded;
}

// The installation's defaults; what is wrong with them is only reported.
Store Load_defaults() {
  const std::string path = Registry_defaults_path();
  Loaded loaded = Load(path);
  if (loaded.found == Found::UNUSABLE) {
    loaded.problems.push_back("Settings store " + path + " unreadable (" + loaded.fault + "): taken as empty");
  }
  Report(path, loaded.problems);
  return std::move(loaded.store);
}

int Write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    done += static_cast<std::size_t>(written);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Creates the file at `path` (`how`: O_TRUNC or O_EXCL) holding `text`, flushed to
// the disk; a file that could not be written whole is removed. Returns the errno
// of a failure, 0 on success, as the other writers below.
int Write_new_file(const std::string& path, int how, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | how, 0600);
  if (fd < 0) return errno;
  int error = Write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

std::string Temporary_prefix(const std::string& path) { return path.substr(path.rfind('/') + 1) + "."; }

// Replaces the file at `path` by `text`: a crash at any point leaves the old
// file or the new one, never a part of it.
int Replace_file(const std::string& path, const std::string& text) {
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  int error = Write_new_file(temporary, O_TRUNC, text);
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
  }
  if (error != 0) return error;
  const Descriptor folder(::open(Folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Fd() >= 0) ::fsync(folder.Fd());  // makes the rename itself durable
  return 0;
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

// Puts the store at `path` aside with `put`, under the first free one of
// registry.txt.bad, registry.txt.bad.2, ... (`aside` tells which, empty when
// it failed): an earlier one is never overwritten. `put` answers EEXIST for a
// name that is taken.
template <typename Put>
int Put_aside(const std::string& path, std::string& aside, Put put) {
  for (int number = 1;; ++number) {
    aside = path + ".bad" + (number == 1 ? "" : "." + std::to_string(number));
    const int error = put(aside);
    if (error == EEXIST) continue;
    if (error != 0) aside.clear();
    return error;
  }
}

// Keeps `text`, the store at `path` as it was read, aside.
int Keep_copy(const std::string& path, const std::string& text) {
  std::string copy;
  const int error =
      Put_aside(path, copy, [&](const std::string& name) { return Write_new_file(name, O_EXCL, text); });
  if (error == 0) Say("Settings store " + path + " kept as " + copy + " before rewriting it");
  return error;
}

// Renames `from` to `to` unless `to` exists (EEXIST then).
int Rename_unless_taken(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot refuse to replace: look first.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int Make_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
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
        error_ = errno;
        return;
      }
    }
    if (file_.Fd() < 0) error_ = file_.Error();
  }
  // 0 once the lock is held.
  int Error() const { return error_; }

 private:
  Descriptor file_;
  int error_ = 0;
};

// What this run knows of the user's store file: the settings kept in memory
// once the file cannot be written, and what the user has not been told yet.
struct Session {
  std::string path;
  std::optional<Store> memory;
  std::string notice;
};

Session session;

Session& Current_session() {
  if (std::string path = Registry_store_path(); path != session.path) {
    session = Session{std::move(path), {}, {}};
  }
  return session;
}

void Tell(Session& current, const std::string& notice) {
  current.notice += (current.notice.empty() ? "" : " ") + notice;
}

void Keep_in_memory(Session& current, Store store, const std::string& notice) {
  current.memory = std::move(store);
  Tell(current, notice);
}

// Moves the unusable file at `path` aside and writes an empty store in its place.
int Renew(const std::string& path, std::string& aside) {
  const Store_lock lock(Folder_of(path));
  if (lock.Error() != 0) return lock.Error();
  if (const int error =
          Put_aside(path, aside, [&](const std::string& name) { return Rename_unless_taken(path, name); });
      error != 0) {
    return error;
  }
  return Replace_file(path, registry::Store_text({}));
}

// The store file cannot be used: the run starts from an empty store. A regular
// file is set aside and a fresh store written in its place; anything else is
// left as it is, and so is a file that cannot be replaced: the settings of this
// run are then kept in memory.
void Give_up_file(Session& current, const Loaded& loaded) {
  std::string notice = "The settings file " + current.path + " cannot be used (" + loaded.fault + ").";
  std::string aside;
  const bool renewed = loaded.replaceable && Renew(current.path, aside) == 0;
  if (!aside.empty()) notice += " It is kept as " + aside + ".";
  if (renewed) {
    Tell(current, notice + " The default settings are used.");
  } else {
    Keep_in_memory(current, {},
                   notice + " The default settings are used, and the settings of this run will not be kept.");
  }
}

// The user's store as this run has it.
Store User_store(Session& current) {
  if (current.memory) return *current.memory;
  Loaded loaded = Load(current.path);
  Report(current.path, loaded.problems);
  if (loaded.found == Found::UNUSABLE) Give_up_file(current, loaded);
  return std::move(loaded.store);
}

struct Stores {
  Store user;
  Store defaults;
};

Stores Load_both() { return {User_store(Current_session()), Load_defaults()}; }

// What a rewrite of the store file did.
struct Rewrite {
  Store store;             // the store as changed
  std::string fault;       // why the file could not be written; empty when it was
  bool too_large = false;  // the store could not be read back: nothing was written
};

// Writes `text`, the store `loaded` as changed, to the file at `path`. A store
// that was read but has lines that do not parse is first copied aside, since the
// rewrite drops those lines. Returns the errno of a failure, 0 on success.
int Write_store(const std::string& path, const Loaded& loaded, const std::string& text) {
  if (loaded.found == Found::DAMAGED) {
    if (const int error = Keep_copy(path, loaded.text); error != 0) return error;
  }
  return Replace_file(path, text);
}

// Reads the user's store, lets `change` edit it and writes it back. A store file
// that cannot be used now is left as it is.
template <typename Change>
Rewrite Rewrite_file(const std::string& path, Change change) {
  const std::string folder = Folder_of(path);
  int error = Make_folder(folder);
  const Store_lock lock(folder);
  if (error == 0) error = lock.Error();
  if (error == 0) Remove_stale_temporaries(path);
  // Read under the lock when it is held; otherwise only for the changes kept in memory.
  Loaded loaded = Load(path);
  Report(path, loaded.problems);
  change(loaded.store);
  const std::string text = registry::Store_text(loaded.store);
  Rewrite rewrite{std::move(loaded.store), {}, false};
  if (error != 0) {
    rewrite.fault = Describe(error);
  } else if (loaded.found == Found::UNUSABLE) {
    rewrite.fault = loaded.fault;
  } else if (text.size() > LARGEST_STORE) {
    rewrite.too_large = true;  // the next run would lose every setting
  } else if (const int written = Write_store(path, loaded, text); written != 0) {
    rewrite.fault = Describe(written);
  }
  return rewrite;
}

// Changes the user's store with `change`. Where the file cannot be written, the
// change is kept in memory for the rest of the run, and the user told so once.
template <typename Change>
DWORD Change_store(Change change) {
  Session& current = Current_session();
  if (current.memory) {
    change(*current.memory);
    return ERROR_SUCCESS;
  }
  Rewrite rewrite = Rewrite_file(current.path, change);
  if (rewrite.too_large) return ERROR_NOT_ENOUGH_MEMORY;
  if (!rewrite.fault.empty()) {
    Keep_in_memory(current, std::move(rewrite.store),
                   "The settings file " + current.path + " cannot be written (" + rewrite.fault +
                       "). The settings of this run will not be kept.");
  }
  return ERROR_SUCCESS;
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

std::string Take_store_notice() {
  const std::lock_guard guard(mutex);
  return std::exchange(Current_session().notice, {});
}

bool Store_kept_in_memory() {
  const std::lock_guard guard(mutex);
  return Current_session().memory.has_value();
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
