// Files as the program knows them: handles from CreateFileA, one call per
// read or write, the calling thread's last error code.
#pragma once

#include <cstdint>

#include "platform/base/error_codes.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform {

using HANDLE = std::intptr_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_GENERIC_READ = 0x00120089u;
inline constexpr DWORD FILE_GENERIC_WRITE = 0x00120116u;
// Share modes.
inline constexpr DWORD FILE_SHARE_READ = 0x1u;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2u;
// Creation dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;

// Any thread. Returns INVALID_HANDLE_VALUE and sets the last error on failure.
// Share modes hold between the openings made by this program: an opening that an
// earlier one does not allow, or that does not allow an earlier one, fails with
// ERROR_SHARING_VIOLATION and leaves the file untouched (CREATE_ALWAYS included).
HANDLE CreateFileA(const char* name, DWORD access, DWORD share_mode, DWORD disposition, DWORD attributes);
// Any thread. `transferred` is set to the bytes moved; a read at the end of the
// file succeeds with 0 bytes, as on Windows.
bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* transferred);
bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* transferred);
// Writes at `offset` from the file's start without moving its position (as
// WriteFile with an OVERLAPPED offset does on a handle not opened for overlapped use).
bool WriteFileAt(HANDLE file, std::uint64_t offset, const void* buffer, DWORD count, DWORD* transferred);
bool CloseHandle(HANDLE file);

// The calling thread's last error code, set by the failing calls of the layer.
DWORD GetLastError();
void SetLastError(DWORD code);

// For the layer's own units: the last-error code that stands for an errno value.
DWORD Error_from_errno(int error);

}  // namespace lirko::platform
