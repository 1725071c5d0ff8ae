/*
 * Lists the entries of a folder that match a wildcard pattern, and resolves a name against a
 * folder regardless of case. FindFirstFileA reads, filters and sorts the whole folder into a
 * Search snapshot and stores it under a fresh handle in a mutex-guarded map. FindNextFileA then
 * walks that snapshot, and FindClose erases it.
 */
#include "platform/system/folders.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ascii_case.hpp"

namespace lirko::platform {
namespace {

// A snapshot of the matching entries, taken when the search began; `next` indexes the entry that
// FindNextFileA returns.
struct Search {
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};

// Search handles are numbered apart from file descriptors.
constexpr HANDLE FIRST_SEARCH = 0x40000000;

std::mutex mutex;
std::map<HANDLE, Search> searches;
// Shared by all threads under `mutex`; each new search takes the next number, and closed numbers
// are not handed out again.
HANDLE next_handle = FIRST_SEARCH;

// Wildcard match of a whole name; '*' backtracks to its last position.
bool Matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  // With pattern "*.skn" and name "a.skn", the star records p 0 and n 0. The '.' then fails
  // against 'a', so the star absorbs one character (n 1), and the rest matches up to p 5.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {  // first: a '*' in the name is no wildcard
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower_ascii(pattern[p]) == Lower_ascii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool Less_ignoring_case(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
  const std::string_view x = a.cFileName;
  const std::string_view y = b.cFileName;
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                      [](char l, char r) { return Lower_ascii(l) < Lower_ascii(r); });
}

// The entry's data, or false when its name does not fit or it vanished meanwhile.
bool Describe(const std::string& folder, std::string_view name, WIN32_FIND_DATAA& data) {
  struct stat info {};
  // A name of MAX_PATH bytes or more leaves no room for the NUL and is skipped; stat follows
  // links, so a link to a folder counts as a folder.
  if (name.size() >= MAX_PATH || ::stat((folder + "/" + std::string(name)).c_str(), &info) != 0) {
    return false;
  }
  data = {};
  data.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A 5 GiB file of 0x140000000 bytes gives high 1 and low 0x40000000.
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(data.cFileName, name.data(), name.size());
  return true;
}

// The matching entries of `folder`, sorted; false with the error when it cannot be read.
bool List(const std::string& folder, std::string_view pattern, std::vector<WIN32_FIND_DATAA>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // A missing folder gives ERROR_PATH_NOT_FOUND here, where Error_from_errno would give
    // ERROR_FILE_NOT_FOUND for ENOENT.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Error_from_errno(errno));
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    WIN32_FIND_DATAA data;
    if (name != "." && name != ".." && Matches(pattern, name) && Describe(folder, name, data)) {
      out.push_back(data);
    }
  }
  ::closedir(dir);
  // Sorted once fully read, since readdir returns entries in no set order.
  std::sort(out.begin(), out.end(), Less_ignoring_case);
  return true;
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found) {
  if (pattern == nullptr || found == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = pattern;
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
  std::string_view name_pattern = std::string_view(path).substr(slash + 1);
  if (name_pattern == "*.*") name_pattern = "*";  // on Windows it also takes names without a dot
  Search search;
  if (!List(folder, name_pattern, search.entries)) return INVALID_HANDLE_VALUE;
  if (search.entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *found = search.entries[0];
  search.next = 1;
  const std::lock_guard guard(mutex);
  const HANDLE handle = next_handle++;
  searches.emplace(handle, std::move(search));
  return handle;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* found) {
  const std::lock_guard guard(mutex);
  const auto search = searches.find(handle);
  if (search == searches.end() || found == nullptr) {
    SetLastError(found == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Search& s = search->second;
  if (s.next >= s.entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *found = s.entries[s.next++];
  return TRUE;
}

std::string Case_blind(std::string_view name) {
  std::string lower(name);
  for (std::size_t i = 0; i < lower.size(); ++i) {
    lower[i] = Lower_ascii(lower[i]);
    const auto lead = static_cast<unsigned char>(lower[i]);
    if (lead != 0xC3 || i + 1 == lower.size()) continue;
    const auto next = static_cast<unsigned char>(lower[i + 1]);
    // UTF-8 writes these Latin-1 capitals as 0xC3 followed by 0x80 to 0x9E; adding 0x20 gives the
    // small letter, so C3 89 becomes C3 A9, and 0x97 is left alone.
    if (next >= 0x80 && next <= 0x9E && next != 0x97) lower[i + 1] = static_cast<char>(next + 0x20);
  }
  return lower;
}

std::string Find_case_blind(const std::string& folder, const std::string& name) {
  struct stat info {};
  // A name that exists exactly is returned without reading the folder; an unreadable folder also
  // leaves `name` unchanged.
  if (::stat((folder + "/" + name).c_str(), &info) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return name;
  const std::string wanted = Case_blind(name);
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    // Among several case-blind matches the smallest by byte order wins, so the result does not
    // depend on the order readdir returns.
    if (Case_blind(entry_name) == wanted && (found.empty() || entry_name < found)) found = entry_name;
  }
  ::closedir(dir);
  return found.empty() ? name : found;
}

BOOL FindClose(HANDLE handle) {
  const std::lock_guard guard(mutex);
  if (searches.erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace lirko::platform
