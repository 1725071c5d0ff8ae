// Folder enumeration with a name pattern, as FindFirstFileA and FindNextFileA
// do it: "skins/*.skn" lists the entries of "skins" whose names match "*.skn";
// and finding a file whose name may differ in case.
//
// Threads: any thread; a search handle belongs to the thread that opened it.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/files.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform {

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01u;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
inline constexpr DWORD MAX_PATH = 260;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[MAX_PATH];  // the entry's name, NUL-terminated, without its folder
};

// The pattern's last component may hold "*" (any run of characters) and "?" (one
// character); letters match without regard to case, as on Windows. Entries come
// sorted by name (ignoring case) and never include "." and "..", nor names too
// long for cFileName. Folders use "/" (a "\" is taken as one too).
//
// Returns INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches and
// ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
BOOL FindClose(HANDLE search);

// Case-blind names, for files made on systems that ignore case: capitals are
// lowered from A to Z and among the accented capitals of Latin-1 as UTF-8 writes
// them (all but the sign x).
std::string Case_blind(std::string_view name);
// `name` in `folder` as the file system spells it: `name` itself when it exists or
// when no entry matches, else the first entry (by byte order) that is the same
// once made case-blind.
std::string Find_case_blind(const std::string& folder, const std::string& name);

}  // namespace lirko::platform
