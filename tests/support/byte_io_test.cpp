#include "support/byte_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/conversions.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko {
namespace {

class Byte_io_test : public testing::Temp_dir_test {};

TEST_F(Byte_io_test, Bytes_written_are_read_back_and_the_end_is_an_error) {
  auto out = byte_io::Create(Path("f.bin"));
  for (int b : {0x4D, 0x00, 0xFF}) byte_io::Write(out, static_cast<std::uint8_t>(b));
  byte_io::Close(out);

  auto in = byte_io::Open(Path("f.bin"));
  EXPECT_EQ(byte_io::Read(in), 0x4D);
  EXPECT_EQ(byte_io::Read(in), 0x00);
  EXPECT_EQ(byte_io::Read(in), 0xFF);
  EXPECT_THROW(byte_io::Read(in), byte_io::FILE_ERROR);
  byte_io::Close(in);
}

TEST_F(Byte_io_test, Create_empties_an_existing_file) {
  Write_file("f.bin", "old content");
  byte_io::Close(byte_io::Create(Path("f.bin")));
  EXPECT_EQ(Read_file("f.bin"), "");
}

TEST_F(Byte_io_test, Files_that_cannot_be_opened_or_created_are_not_found) {
  EXPECT_THROW(byte_io::Open(Path("missing.mid")), byte_io::FILE_NOT_FOUND);
  EXPECT_THROW(byte_io::Create(Path("no/such/folder/f.wav")), byte_io::FILE_NOT_FOUND);
  std::filesystem::create_directory("folder.mid");
  EXPECT_THROW(byte_io::Open(Path("folder.mid")), byte_io::FILE_NOT_FOUND);
  if (::geteuid() != 0) {  // root writes anywhere
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
    EXPECT_THROW(byte_io::Create(Path("f.wav")), byte_io::FILE_NOT_FOUND);
  }
}

TEST_F(Byte_io_test, Writing_to_a_read_handle_fails) {
  Write_file("f.bin", "x");
  auto in = byte_io::Open(Path("f.bin"));
  EXPECT_THROW(byte_io::Write(in, 1), byte_io::FILE_ERROR);
  byte_io::Close(in);
}

TEST(Conversions, To_text_stops_at_the_first_nul) {
  const char garbage[] = {'a', 'b', 'c', '\0', 'x', 'y'};
  const char full[] = {'a', 'b'};
  const char empty[] = {'\0', 'a'};
  EXPECT_EQ(conversions::To_Text(garbage), "abc");
  EXPECT_EQ(conversions::To_Text(full), "ab");
  EXPECT_EQ(conversions::To_Text(empty), "");
}

TEST(Conversions, Lower_ascii_lowers_only_a_to_z) {
  EXPECT_EQ(conversions::Lower_Ascii("SKIN_\xC9\xE9"), "skin_\xC9\xE9");      // Windows-1252
  EXPECT_EQ(conversions::Lower_Ascii("SKIN_Éé"), "skin_Éé");                  // UTF-8 bytes
  EXPECT_EQ(conversions::Lower_Ascii("AZ@[`{09az"), "az@[`{09az");
}

}  // namespace
}  // namespace lirko
