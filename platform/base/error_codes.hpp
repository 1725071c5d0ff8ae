// Last-error codes, as GetLastError (files.hpp) gives them and FormatMessageA
// (error_texts.hpp) describes them.
#pragma once

#include "platform/base/types.hpp"

namespace lirko::platform {

// Last-error codes the layer reports (Windows numbering).
inline constexpr DWORD ERROR_SUCCESS = 0;
// Error_from_errno in files.cpp maps errno values onto some of these codes, and every code in this
// file has a sentence in system_texts in error_texts.cpp.
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
// Listed out of numeric order; the text lookup in error_texts.cpp matches by value, so the order
// here does not affect it.
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_BADDB = 1009;

// The window manager's.
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
// Window manager codes go through the same last-error value and get a sentence from FormatMessageA
// like the others.
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;

}  // namespace lirko::platform
