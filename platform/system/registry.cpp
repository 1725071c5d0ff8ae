#include "platform/system/registry.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/base/ascii_case.hpp"
#include "platform/base/files.hpp"
#include "platform/system/process.hpp"

namespace lirko::platform {
namespace {

// ---------------------------------------------------------------- the model

struct Value {
  std::string name;
  DWORD type;
  std::string bytes;
};

struct Key {
  std::string path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\Brevald\Lirko"
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;
};

struct Open_key {
  std::string path;
  REGSAM access;
};

constexpr std::string_view HEADER = "lirko-registry 1";
constexpr std::size_t LARGEST_STORE = 16u << 20;
constexpr HKEY FIRST_HANDLE = 0x1000;

std::mutex mutex;
std::vector<Open_key> open_keys;  // interned: one handle per path and access
std::function<void(std::string_view)> reporter;
std::string last_problem;  // reported once until it changes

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

// ---------------------------------------------------------------- text form
//
//   lirko-registry 1
//   key "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevald\\Lirko"
//   value "Freq" REG_DWORD 44100
//   value "Skin" REG_SZ "blue"            (the NUL is implied)
//   value "Blob" 3 "\x01\x02"             (any type by number: the bytes as they are)
//
// Quoted texts escape '"', '\' and every byte outside 0x20..0x7E (\xHH).

struct Type_name {
  DWORD type;
  const char* name;
};
constexpr Type_name TYPE_NAMES[] = {{REG_SZ, "REG_SZ"}, {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                                    {REG_DWORD, "REG_DWORD"}};

void Put_quoted(std::string& out, std::string_view bytes) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '"';
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b <= 0x7E) {
      out += c;
    } else {
      out += "\\x";
      out += HEX[b >> 4];
      out += HEX[b & 0xF];
    }
  }
  out += '"';
}

bool Is_text_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

void Put_value(std::string& out, const Value& value) {
  out += "value ";
  Put_quoted(out, value.name);
  out += ' ';
  if (value.type == REG_DWORD && value.bytes.size() == 4) {
    DWORD number = 0;
    std::memcpy(&number, value.bytes.data(), 4);  // stored little-endian, as the host
    out += "REG_DWORD " + std::to_string(number);
  } else if (Is_text_type(value.type) && !value.bytes.empty() && value.bytes.back() == '\0') {
    out += value.type == REG_SZ ? "REG_SZ " : "REG_EXPAND_SZ ";
    Put_quoted(out, std::string_view(value.bytes).substr(0, value.bytes.size() - 1));
  } else {
    out += std::to_string(value.type) + ' ';
    Put_quoted(out, value.bytes);
  }
  out += '\n';
}

std::string To_text(const Store& store) {
  std::string out = std::string(HEADER) + "\n";
  for (const Key& key : store.keys) {
    out += "key ";
    Put_quoted(out, key.path);
    out += '\n';
    for (const Value& value : key.values) Put_value(out, value);
  }
  return out;
}

// Reads one line of the text form; each Take_ call consumes what it matched.
class Line_reader {
 public:
  explicit Line_reader(std::string_view line) : rest_(line) {}

  bool Take_word(std::string& word) {
    Skip_blanks();
    const std::size_t end = std::min(rest_.find(' '), rest_.size());
    word = std::string(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return !word.empty();
  }

  bool Take_quoted(std::string& text) {
    Skip_blanks();
    if (rest_.empty() || rest_.front() != '"') return false;
    rest_.remove_prefix(1);
    text.clear();
    while (!rest_.empty() && rest_.front() != '"') {
      if (!Take_char(text)) return false;
    }
    if (rest_.empty()) return false;
    rest_.remove_prefix(1);
    return true;
  }

  bool At_end() {
    Skip_blanks();
    return rest_.empty();
  }

 private:
  void Skip_blanks() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
  }

  bool Take_char(std::string& text) {
    const char c = rest_.front();
    rest_.remove_prefix(1);
    if (c != '\\') {
      text += c;
      return true;
    }
    if (!rest_.empty() && (rest_.front() == '\\' || rest_.front() == '"')) {
      text += rest_.front();
      rest_.remove_prefix(1);
      return true;
    }
    unsigned byte = 0;
    if (rest_.size() < 3 || rest_[0] != 'x') return false;
    const auto [end, error] = std::from_chars(rest_.data() + 1, rest_.data() + 3, byte, 16);
    if (error != std::errc() || end != rest_.data() + 3) return false;
    text += static_cast<char>(byte);
    rest_.remove_prefix(3);
    return true;
  }

  std::string_view rest_;
};

std::optional<DWORD> Parse_type(const std::string& word) {
  for (const Type_name& known : TYPE_NAMES) {
    if (word == known.name) return known.type;
  }
  DWORD type = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), type);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return type;
}

bool Parse_data(Line_reader& reader, const std::string& type_word, DWORD type, std::string& bytes) {
  if (type_word == "REG_DWORD") {
    std::string digits;
    DWORD number = 0;
    if (!reader.Take_word(digits)) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    bytes.assign(4, '\0');
    std::memcpy(bytes.data(), &number, 4);
    return true;
  }
  if (!reader.Take_quoted(bytes)) return false;
  if (Is_text_type(type) && type_word != std::to_string(type)) bytes += '\0';
  return true;
}

// One line into the store; the text of the fault, or empty when the line is good.
std::string Parse_line(std::string_view line, Store& store) {
  Line_reader reader(line);
  std::string word;
  if (!reader.Take_word(word)) return {};
  if (word == "key") {
    Key key;
    if (!reader.Take_quoted(key.path) || !reader.At_end()) return "bad key line";
    store.keys.push_back(std::move(key));
    return {};
  }
  if (word != "value") return "unknown line";
  if (store.keys.empty()) return "value before any key";
  Value value;
  std::string type_word;
  if (!reader.Take_quoted(value.name) || !reader.Take_word(type_word)) return "bad value line";
  const std::optional<DWORD> type = Parse_type(type_word);
  if (!type) return "unknown value type";
  value.type = *type;
  if (!Parse_data(reader, type_word, value.type, value.bytes) || !reader.At_end()) {
    return "bad value data";
  }
  store.keys.back().values.push_back(std::move(value));
  return {};
}

// The store of `text`, or the fault that stops it being one.
std::optional<Store> Parse(const std::string& text, std::string& fault) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != HEADER) {
    fault = "not a settings store";
    return std::nullopt;
  }
  Store store;
  for (int number = 2; std::getline(lines, line); ++number) {
    fault = Parse_line(line, store);
    if (!fault.empty()) {
      fault = "line " + std::to_string(number) + ": " + fault;
      return std::nullopt;
    }
  }
  return store;
}

// ---------------------------------------------------------------- files

void Report(const std::string& problem) {
  if (problem == last_problem) return;
  last_problem = problem;
  if (reporter) {
    reporter(problem);
  } else {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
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

enum class Load_result { MISSING, GOOD, CORRUPT };

// The text of the store file at `path`, or the fault that keeps it from being read.
std::optional<std::string> Read_text(const std::string& path, const struct stat& info,
                                     std::string& fault) {
  fault = !S_ISREG(info.st_mode) ? "not a file" : "larger than a settings store can be";
  if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > LARGEST_STORE) {
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  fault = "cannot be opened";
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Reads the store file at `path` into `store` (left empty unless GOOD).
Load_result Load(const std::string& path, Store& store) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Load_result::MISSING;
  std::string fault;
  const std::optional<std::string> text = Read_text(path, info, fault);
  std::optional<Store> loaded;
  if (text) loaded = Parse(*text, fault);
  if (!loaded) {
    Report("Settings store " + path + " unreadable (" + fault + "): taken as empty");
    return Load_result::CORRUPT;
  }
  store = std::move(*loaded);
  return Load_result::GOOD;
}

struct Stores {
  Store user;
  Store defaults;
};

Stores Load_both() {
  Stores stores;
  Load(Registry_store_path(), stores.user);
  Load(Registry_defaults_path(), stores.defaults);
  return stores;
}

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

// Replaces the file at `path` by `text`: a crash at any point leaves the old
// file or the new one, never a part of it.
DWORD Replace_file(const std::string& path, const std::string& text) {
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Error_from_errno(errno);
  DWORD result = Write_all(fd, text);
  if (::close(fd) != 0 && result == ERROR_SUCCESS) result = Error_from_errno(errno);
  if (result == ERROR_SUCCESS && ::rename(temporary.c_str(), path.c_str()) != 0) {
    result = Error_from_errno(errno);
  }
  if (result != ERROR_SUCCESS) {
    ::unlink(temporary.c_str());
    return result;
  }
  const std::string folder = path.substr(0, path.rfind('/'));
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // makes the rename itself durable
    ::close(dir);
  }
  return ERROR_SUCCESS;
}

DWORD Make_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Error_from_errno(errno);
    if (slash == std::string::npos) return ERROR_SUCCESS;
  }
}

// Holds an exclusive lock on the store folder's lock file, so that two programs
// changing the store one after the other both keep their changes.
class Store_lock {
 public:
  explicit Store_lock(const std::string& folder)
      : fd_(::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~Store_lock() {
    if (fd_ >= 0) ::close(fd_);
  }
  Store_lock(const Store_lock&) = delete;
  Store_lock& operator=(const Store_lock&) = delete;

 private:
  int fd_;
};

// Reads the user's store, lets `change` edit it and writes it back. A store that
// could not be read is first put aside, so that no setting is lost for good.
template <typename Change>
DWORD Change_store(Change change) {
  const std::string path = Registry_store_path();
  const std::string folder = path.substr(0, path.rfind('/'));
  if (const DWORD made = Make_folder(folder); made != ERROR_SUCCESS) return made;
  Store_lock lock(folder);
  Store store;
  if (Load(path, store) == Load_result::CORRUPT) {
    ::rename(path.c_str(), (path + ".bad").c_str());
    last_problem.clear();
  }
  change(store);
  return Replace_file(path, To_text(store));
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
  return std::string(Module_folder()) + "/registry-defaults.txt";
}

void Set_problem_reporter(std::function<void(std::string_view)> new_reporter) {
  const std::lock_guard guard(mutex);
  reporter = std::move(new_reporter);
  last_problem.clear();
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
