/*
 * Checks the ANSI-to-UTF-16 conversion against the C library's iconv for each byte from 1 to 255.
 * It also checks how MultiByteToWideChar counts the NUL and reports the size it needs. Finally it
 * checks which last error it sets when the buffer is short or when code page 65001 is asked for.
 */
#include "platform/system/code_page.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/base/files.hpp"

namespace lirko::platform {
namespace {

// The C library's own Windows-1252 table, for every byte it defines.
char16_t Reference(unsigned char byte) {
  iconv_t converter = ::iconv_open("UTF-16LE", "WINDOWS-1252");
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* in_p = in;
  char* out_p = reinterpret_cast<char*>(out);
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  const bool ok = ::iconv(converter, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1);
  ::iconv_close(converter);
  return ok ? static_cast<char16_t>(out[0] | out[1] << 8) : static_cast<char16_t>(byte);
}

TEST(Code_page, Every_byte_converts_as_windows_1252) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(Ansi_to_utf16(static_cast<char>(byte)), Reference(static_cast<unsigned char>(byte))) << byte;
  }
}

TEST(Code_page, Conversion_counts_the_nul_and_refuses_what_does_not_fit) {
  char16_t out[8] = {};
  // A length of -1 converts through the terminating NUL, which is counted: three bytes plus the
  // NUL give 4.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab\x80", -1, out, 8), 4);
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"ab\u20AC\0", 4));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // size needed
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", 2, out, 8), 2);      // no NUL added
  // The call needs 5 units for abcd plus its NUL but gets only 4, so it converts nothing and
  // returns 0.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, out, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "abcd", -1, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace lirko::platform
