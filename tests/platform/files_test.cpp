/*
 * Checks the CreateFileA emulation. A second opening of a file must succeed or fail according to
 * both openings' access and share flags, and a refusal must report ERROR_SHARING_VIOLATION. A
 * refused CREATE_ALWAYS must leave the content untouched, while an allowed one must empty the
 * file.
 */
#include "platform/base/files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/temp_dir.hpp"

namespace lirko::platform {
namespace {

class Files_test : public testing::Temp_dir_test {};

TEST_F(Files_test, Share_modes_decide_whether_a_second_opening_is_allowed) {
  constexpr DWORD R = FILE_GENERIC_READ;
  constexpr DWORD W = FILE_GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ;
  constexpr DWORD SW = FILE_SHARE_WRITE;
  // A second opening succeeds only when each side shares every access the other holds. In the
  // fourth row the reader shares writing, which the writer holds, and the writer shares reading;
  // in the fifth row the reader does not share writing.
  const struct {
    DWORD access1, share1, access2, share2;
    bool allowed;
  } cases[] = {
      {R, SR, R, SR, true},       // two readers sharing reading (Byte_IO.Open twice)
      {R, SR, W, 0, false},       // a reader that does not share writing
      {W, 0, R, SR, false},       // a file being written without sharing (Byte_IO.Create)
      {W, SR, R, SR | SW, true},  // the writer lets readers in who let it write
      {W, SR, R, SR, false},      // ... but not one that refuses the writer
      {R, SR | SW, W, SR, true}, {R | W, SR | SW, R | W, SR | SW, true},
  };
  Write_file("f.bin", "data");
  for (const auto& c : cases) {
    const HANDLE first = CreateFileA(Path("f.bin").c_str(), c.access1, c.share1, OPEN_EXISTING, 0);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    const HANDLE second = CreateFileA(Path("f.bin").c_str(), c.access2, c.share2, OPEN_EXISTING, 0);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed)
        << c.access1 << " " << c.share1 << " / " << c.access2 << " " << c.share2;
    if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Both handles are closed before the next row, so no row sees another row's openings.
    CloseHandle(first);
  }
}

TEST_F(Files_test, A_refused_creation_leaves_the_file_whole_and_closing_lifts_the_refusal) {
  Write_file("take.wav", "RIFF");
  const HANDLE reader = CreateFileA(Path("take.wav").c_str(), FILE_GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The open is refused because the reader does not share writing, and the truncation by
  // CREATE_ALWAYS must not happen before that check.
  EXPECT_EQ(CreateFileA(Path("take.wav").c_str(), FILE_GENERIC_WRITE, 0, CREATE_ALWAYS, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read_file("take.wav"), "RIFF");
  CloseHandle(reader);

  // With the reader closed, the same call now succeeds and empties the file.
  const HANDLE writer = CreateFileA(Path("take.wav").c_str(), FILE_GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read_file("take.wav"), "");
  CloseHandle(writer);
}

}  // namespace
}  // namespace lirko::platform
