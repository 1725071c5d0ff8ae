// The settings store, spoken to as the registry: keys under a root, typed
// values, Windows result codes.
//
// The user's store is one text file, registry.txt, in
// ${XDG_CONFIG_HOME:-~/.config}/lirko/ (LIRKO_REGISTRY_DIR moves the folder).
// It is rewritten whole through a temporary file, flushed and renamed, so a
// crash leaves either the old or the new store. The installation's read-only
// defaults, registry-defaults.txt (it holds Exedir) beside the program or, when
// installed, in share/lirko/ beside the program's folder, lie
// under it: a value of the user's store hides the default of the same name.
// Lines that do not parse are left out and reported, the others kept; before
// the first rewrite drops them, the file is copied to registry.txt.bad
// (registry.txt.bad.2, ... when that exists). No store file is opened in a way
// that could wait. One that cannot be used at all (a folder, a named pipe, a
// device, a link that leads nowhere, a file that cannot be read whole, one
// larger than a store may be (1 MiB), one that is no store) is taken as empty: a
// regular file is renamed aside the same way and a fresh store written in its
// place; anything else is left as it is. Problems are reported (see
// Set_problem_reporter) and the defaults file's only so. Where the store cannot
// be written, the changes are kept in memory for the rest of the run. Each of
// these is said once, in a notice for the user (Take_store_notice). A write that
// would make the store larger than a store may be fails. The text form is in
// registry_text.hpp.
//
// Threads: any thread; each call reads the files afresh (unless the store lives
// in memory), so every call sees what the last write left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/types.hpp"

namespace lirko::platform {

using HKEY = std::uintptr_t;
using REGSAM = DWORD;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001u;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002u;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004u;
inline constexpr REGSAM KEY_READ = 0x20019u;
inline constexpr REGSAM KEY_WRITE = 0x20006u;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003Fu;

// Options and dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Every call returns ERROR_SUCCESS (0) or a Windows error code, which is also
// left as the calling thread's last error: ERROR_FILE_NOT_FOUND (2) for a missing
// key or value, ERROR_ACCESS_DENIED (5) for a write through a key opened without
// KEY_SET_VALUE or a store that cannot be written, ERROR_INVALID_HANDLE (6),
// ERROR_INVALID_PARAMETER (87), ERROR_MORE_DATA (234) when the buffer is too small.

// Opens an existing key of `root`. Key paths use "\" and ignore case.
LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD options, REGSAM access, HKEY* result);
// Opens the key, creating it (and the keys above it) in the user's store when missing;
// `disposition`, when not null, tells which happened.
LONG RegCreateKeyExA(HKEY root, const char* sub_key, DWORD options, REGSAM access, HKEY* result,
                     DWORD* disposition);
// Reads a value's type and bytes. With `data` null, only the size is given. When the
// buffer is smaller than the value, ERROR_MORE_DATA and `size` set to the size needed.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
// Writes a value of any type; a REG_DWORD takes exactly 4 bytes.
LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);

// The store file and the defaults file as they are found now.
std::string Registry_store_path();
std::string Registry_defaults_path();

// What the user should be told about the store file, once: that it could not be
// used, what became of it, whether the settings of this run will be kept. Empty
// when there is nothing new.
std::string Take_store_notice();
// True once the changes of this run live in memory only.
bool Store_kept_in_memory();

// Receives one line for each problem of a store file (its path, the line and why),
// once until the problems of that file change, and one when a copy is kept.
// Without a reporter the line goes to the standard error stream.
void Set_problem_reporter(std::function<void(std::string_view)> reporter);

}  // namespace lirko::platform
