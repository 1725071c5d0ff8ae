// The "ANSI code page" of the program's texts, Windows-1252, and its
// conversion to UTF-16 as MultiByteToWideChar does it.
//
// Threads: any thread.
#pragma once

#include "platform/base/types.hpp"

namespace lirko::platform {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_1252 = 1252;

// The UTF-16 unit of one Windows-1252 byte (the five bytes 1252 leaves undefined
// keep their own value, as Windows maps them).
char16_t Ansi_to_utf16(char byte);

// Converts `count` bytes of `text` (-1: up to and with its NUL) into `out`, which
// has room for `room` units, and returns the number of units written. With
// `room` 0 nothing is written and the number needed is returned. Returns 0 with
// ERROR_INSUFFICIENT_BUFFER when the text does not fit (part of it may have
// been written) and ERROR_INVALID_PARAMETER for another code page or a null text.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int count, char16_t* out, int room);

}  // namespace lirko::platform
