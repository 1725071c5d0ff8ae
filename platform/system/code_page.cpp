/*
 * Maps Windows-1252 bytes to UTF-16 one unit per byte, looking up 0x80 to 0x9F in a table and
 * passing every other byte through; MultiByteToWideChar checks its arguments, then either sizes or
 * fills the output.
 */
#include "platform/system/code_page.hpp"

#include <cstring>

#include "platform/base/files.hpp"

namespace lirko::platform {
namespace {

// 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr char16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t Ansi_to_utf16(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  // Byte 0x85 reads HIGH_CONTROLS[5]; byte 0xE9 becomes 0x00E9.
  return b >= 0x80 && b <= 0x9F ? HIGH_CONTROLS[b - 0x80] : static_cast<char16_t>(b);
}

int MultiByteToWideChar(UINT code_page, DWORD /*flags*/, const char* text, int count, char16_t* out, int room) {
  if ((code_page != CP_ACP && code_page != CP_1252) || text == nullptr || count < -1 || room < 0 ||
      (room > 0 && out == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the NUL is counted, so "abc" needs 4 units.
  const int length = count == -1 ? static_cast<int>(std::strlen(text)) + 1 : count;
  if (room == 0) return length;
  for (int i = 0; i < length; ++i) {
    // The check comes before each write, so on failure the first `room` units are already filled.
    if (i == room) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    out[i] = Ansi_to_utf16(text[i]);
  }
  return length;
}

}  // namespace lirko::platform
