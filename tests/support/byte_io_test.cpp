/*
 * Tests byte_io's file handles and its Byte_source reader, along with two text helpers from
 * conversions. Each test runs in the temporary folder that Temp_dir_test provides, and its Path,
 * Write_file and Read_file work inside that folder. Open gives a handle for reading, and Create
 * gives one for writing after emptying the file. A handle is used with Read, Write or a
 * Byte_source and is then passed to Close. Failing to get a handle raises FILE_NOT_FOUND, and a
 * failing read or write raises FILE_ERROR. A table of three ways of reading lets one loop check
 * that a handle, a source on a handle and a source on memory agree byte for byte and at the end.
 */
#include "support/byte_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "support/conversions.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko {
namespace {

// The fixture adds nothing to the temporary folder setup it inherits.
class Byte_io_test : public testing::Temp_dir_test {};

// The bytes include 0x00 and 0xFF, so neither a zero byte nor the top value can pass for an end.
// The fourth Read must throw instead of returning a marker value.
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

// Create empties the file even when nothing is written before Close.
TEST_F(Byte_io_test, Create_empties_an_existing_file) {
  Write_file("f.bin", "old content");
  byte_io::Close(byte_io::Create(Path("f.bin")));
  EXPECT_EQ(Read_file("f.bin"), "");
}

// Each way of failing to get a handle raises the same FILE_NOT_FOUND: a missing file, a missing
// parent folder, a name that is a folder, and a folder where files cannot be created.
TEST_F(Byte_io_test, Files_that_cannot_be_opened_or_created_are_not_found) {
  EXPECT_THROW(byte_io::Open(Path("missing.mid")), byte_io::FILE_NOT_FOUND);
  EXPECT_THROW(byte_io::Create(Path("no/such/folder/f.wav")), byte_io::FILE_NOT_FOUND);
  std::filesystem::create_directory("folder.mid");
  EXPECT_THROW(byte_io::Open(Path("folder.mid")), byte_io::FILE_NOT_FOUND);
  if (::geteuid() != 0) {  // root writes anywhere
    // The folder stays readable and searchable but becomes unwritable, so no new name can be added
    // to it.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(byte_io::Create(Path("f.wav")), byte_io::FILE_NOT_FOUND);
  }
}

// A handle from Open is for reading only, so Write on it throws FILE_ERROR.
TEST_F(Byte_io_test, Writing_to_a_read_handle_fails) {
  Write_file("f.bin", "x");
  auto in = byte_io::Open(Path("f.bin"));
  EXPECT_THROW(byte_io::Write(in, 1), byte_io::FILE_ERROR);
  byte_io::Close(in);
}

// Views the string's characters as unsigned bytes without copying them. The span is valid only
// while `bytes` lives.
std::span<const std::uint8_t> Span_of(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The three ways to read: a handle through Read, a Byte_source on a handle, and
// a Byte_source on bytes in memory. Each runs `use` on a reader of `bytes`.
using Reader = std::function<std::uint8_t()>;
// `name` labels failure messages. `run` owns setup and teardown, so the reader handed to `use` is
// valid only during that call.
struct Way {
  const char* name;
  std::function<void(const std::string& bytes, const std::function<void(const Reader&)>& use)> run;
};

// The two handle ways rewrite the file at `path` before opening it. The memory way never touches
// the file.
std::vector<Way> Ways(const std::string& path) {
  // The temporary ofstream is closed at the end of the statement, so the bytes are on disk before
  // Open runs.
  auto write = [path](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
  return {
      {"Read on a handle",
       [=](const std::string& bytes, const auto& use) {
         write(bytes);
         const auto file = byte_io::Open(path);
         // The lambda copies the handle value, so every read goes through the handle that is
         // closed once `use` returns.
         use([file] { return byte_io::Read(file); });
         byte_io::Close(file);
       }},
      {"a source on a handle",
       [=](const std::string& bytes, const auto& use) {
         write(bytes);
         const auto file = byte_io::Open(path);
         {
           // The inner block destroys the source before Close runs, so the source never outlives
           // its handle.
           byte_io::Byte_source source(file);
           use([&source] { return source.Read(); });
         }
         byte_io::Close(file);
       }},
      {"a source on memory",
       [](const std::string& bytes, const auto& use) {
         // `bytes` is the caller's string and lives for the whole run, so the span stays valid.
         byte_io::Byte_source source(Span_of(bytes));
         use([&source] { return source.Read(); });
       }},
  };
}

// The pattern does not repeat every 256 bytes. Because 7 is odd, i*7 passes through all 256 values
// every 256 positions, and i/251 shifts that cycle every 251 bytes. For example, index 1 gives 7
// and index 251 gives (1757 + 1) & 0xFF = 0xDE. A byte read from the wrong offset is therefore
// unlikely to match by chance.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Reads once more and returns the message of the FILE_ERROR thrown. If the read succeeds, it
// returns "a byte", so a missing end shows as a plain mismatch. Other exception types pass
// through.
std::string End_message(const Reader& read) {
  try {
    read();
  } catch (const byte_io::FILE_ERROR& e) {
    return e.Message();
  }
  return "a byte";
}

TEST_F(Byte_io_test, Every_way_of_reading_gives_the_bytes_in_order_then_the_end_as_an_error) {
  // Sizes around the read-ahead, so that the end falls before, on and after a refill.
  for (std::size_t size : {0u, 1u, 3u, 65535u, 65536u, 65537u, 200000u}) {
    const std::string bytes = Pattern(size);
    for (const Way& way : Ways(Path("f.bin"))) {
      way.run(bytes, [&](const Reader& read) {
        std::string got;
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing up to 200000 bytes of
        // both strings.
        for (std::size_t i = 0; i < size; ++i) got.push_back(static_cast<char>(read()));
        EXPECT_TRUE(got == bytes) << way.name << ", " << size << " bytes";
        EXPECT_EQ(End_message(read), "end of file") << way.name << ", " << size << " bytes";
        // A second read at the end must report the end again, so meeting the end leaves no state
        // that changes later reads.
        EXPECT_EQ(End_message(read), "end of file") << way.name << ", again";
      });
    }
  }
}

// Reading through a handle keeps the meanings that one call per byte would have. A wrong-mode
// handle fails differently from end of file, the end is not remembered, handles are independent,
// and a reused handle number carries no old state.
TEST_F(Byte_io_test, Reading_failures_keep_their_meaning) {
  Write_file("f.bin", "ab");
  // A handle that is not open for reading fails the call itself: not an end of file.
  const auto written = byte_io::Create(Path("w.bin"));
  EXPECT_NE(End_message([&] { return byte_io::Read(written); }), "end of file");
  EXPECT_NE(End_message([&] { return byte_io::Read(written); }), "end of file") << "again";
  byte_io::Close(written);

  // A byte written after the end was met is read next, as with one call per byte.
  const auto in = byte_io::Open(Path("f.bin"));
  EXPECT_EQ(byte_io::Read(in), 'a');
  EXPECT_EQ(byte_io::Read(in), 'b');
  EXPECT_EQ(End_message([&] { return byte_io::Read(in); }), "end of file");
  // The byte is appended by a separate stream after the end was reported. Anything read ahead must
  // therefore not remember the end.
  std::ofstream(Path("f.bin"), std::ios::binary | std::ios::app) << "c";
  EXPECT_EQ(byte_io::Read(in), 'c');

  // Two handles on one file keep their own places.
  const auto other = byte_io::Open(Path("f.bin"));
  EXPECT_EQ(byte_io::Read(other), 'a');
  // Reading `in` to its end in between must not move `other`, which goes on with 'b'.
  EXPECT_EQ(End_message([&] { return byte_io::Read(in); }), "end of file");
  EXPECT_EQ(byte_io::Read(other), 'b');
  byte_io::Close(other);
  byte_io::Close(in);

  // A handle number used again after Close starts afresh.
  Write_file("g.bin", "xyz");
  const auto again = byte_io::Open(Path("g.bin"));
  // After `in` was closed, Open hands out the same number again. Read must start at g.bin's 'x'
  // and not continue f.bin's buffered bytes.
  EXPECT_EQ(again, in);
  EXPECT_EQ(byte_io::Read(again), 'x');
  byte_io::Close(again);
}

// While a file is held, only an Open following an Open is allowed. Any pairing that involves
// Create is refused with FILE_NOT_FOUND, and it is allowed again once the first handle is closed.
TEST_F(Byte_io_test, Share_modes_hold_while_a_file_is_read_ahead) {
  enum Opening { open, create };
  struct Case {
    Opening held, second;
    bool allowed;
  };
  const Case cases[] = {
      {open, open, true}, {open, create, false}, {create, open, false}, {create, create, false}};
  for (const Case& c : cases) {
    Write_file("f.bin", "abc");
    auto opening = [this](Opening o) {
      return o == open ? byte_io::Open(Path("f.bin")) : byte_io::Create(Path("f.bin"));
    };
    const auto held = opening(c.held);
    // Reading one byte first puts the held handle into the read-ahead state under test.
    if (c.held == open) {
      EXPECT_EQ(byte_io::Read(held), 'a');
    }
    try {
      byte_io::Close(opening(c.second));
      // `held` and `second` print as the enum's numbers: 0 for open and 1 for create.
      EXPECT_TRUE(c.allowed) << c.held << " then " << c.second;
    } catch (const byte_io::FILE_NOT_FOUND&) {
      EXPECT_FALSE(c.allowed) << c.held << " then " << c.second;
    }
    if (c.held == open) {
      EXPECT_EQ(byte_io::Read(held), 'b') << "the refused opening changed nothing";
    }
    byte_io::Close(held);
    byte_io::Close(opening(c.second));  // allowed once the first is closed
  }
}

// Skip and Read_into must cross a read-ahead boundary in the same way on a handle source and on a
// memory source.
TEST_F(Byte_io_test, Runs_cross_the_read_ahead_and_grow_only_with_the_bytes_there) {
  const std::string bytes = Pattern(150000);
  Write_file("f.bin", bytes);
  const auto file = byte_io::Open(Path("f.bin"));
  byte_io::Byte_source on_file(file);
  byte_io::Byte_source in_memory(Span_of(bytes));
  for (byte_io::Byte_source* source : {&on_file, &in_memory}) {
    source->Skip(65000);
    std::string text;
    source->Read_into(text, 1000);
    EXPECT_TRUE(text == bytes.substr(65000, 1000));
    EXPECT_EQ(source->Position(), 66000);
    text.clear();
    // A count of 2^40 could never be allocated, so this passes only if `text` grows with the bytes
    // actually read. The 84000 bytes read before the end are kept, and Position ends at 150000.
    EXPECT_THROW(source->Read_into(text, std::int64_t{1} << 40), byte_io::FILE_ERROR);
    EXPECT_TRUE(text == bytes.substr(66000));
    EXPECT_EQ(source->Position(), 150000);
    EXPECT_THROW(source->Skip(1), byte_io::FILE_ERROR);
  }
  byte_io::Close(file);
}

// Create opens with O_WRONLY, so it works on files the user may write but not read.
TEST_F(Byte_io_test, Create_asks_for_write_access_only) {
  const auto file = byte_io::Create(Path("f.wav"));
  // The handle value is used here as a POSIX file descriptor, so fcntl can report its access mode.
  EXPECT_EQ(::fcntl(static_cast<int>(file), F_GETFL) & O_ACCMODE, O_WRONLY);
  byte_io::Close(file);

  Write_file("w.wav", "old");
  ::chmod(Path("w.wav").c_str(), 0200);  // write-only, as a recording folder may hold
  // With mode 0200, any opening that also asked for read access would fail. Create must still
  // empty the file and write to it.
  const auto over = byte_io::Create(Path("w.wav"));
  byte_io::Write(over, 'x');
  byte_io::Close(over);
  ::chmod(Path("w.wav").c_str(), 0600);
  EXPECT_EQ(Read_file("w.wav"), "x");
}

// To_Text takes a fixed char array up to its first NUL, or the whole array when it holds no NUL.
TEST(Conversions, To_text_stops_at_the_first_nul) {
  const char garbage[] = {'a', 'b', 'c', '\0', 'x', 'y'};
  const char full[] = {'a', 'b'};
  const char empty[] = {'\0', 'a'};
  EXPECT_EQ(conversions::To_Text(garbage), "abc");
  EXPECT_EQ(conversions::To_Text(full), "ab");
  EXPECT_EQ(conversions::To_Text(empty), "");
}

// Only bytes 'A' to 'Z' change. Neighbours such as '@' and '[', and every non-ASCII byte, are left
// as they are, so the result never depends on a code page.
TEST(Conversions, Lower_ascii_lowers_only_a_to_z) {
  EXPECT_EQ(conversions::Lower_Ascii("SKIN_\xC9\xE9"), "skin_\xC9\xE9");  // Windows-1252
  EXPECT_EQ(conversions::Lower_Ascii("SKIN_Éé"), "skin_Éé");              // UTF-8 bytes
  EXPECT_EQ(conversions::Lower_Ascii("AZ@[`{09az"), "az@[`{09az");
}

}  // namespace
}  // namespace lirko
