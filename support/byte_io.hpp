// Files read one byte at a time through a read-ahead buffer, and written one
// byte per system call. The MIDI reader and the bitmap reader read with it, the
// WAVE writer writes with it.
//
// Threads: any thread, one thread per handle and per Byte_source.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "support/common_types.hpp"

namespace lirko::byte_io {

LIRKO_EXCEPTION(FILE_NOT_FOUND, "BYTE_IO.FILE_NOT_FOUND");  // cannot be opened or created
LIRKO_EXCEPTION(FILE_ERROR, "BYTE_IO.FILE_ERROR");          // a read or write failed

using File_type = platform::HANDLE;

// Creates the file for writing only, truncating an existing one; nobody else may
// open it meanwhile.
File_type Create(const std::string& name);
// Opens an existing file for reading; others may read it too.
File_type Open(const std::string& name);
// Reads one byte. Reading past the end raises FILE_ERROR, so that a truncated
// file is reported rather than read as garbage. Reads ahead: a handle that is
// read here must be read only here, and closed with Close.
std::uint8_t Read(File_type file);
// Reads up to `count` bytes, fewer only at the end of the file, through the same
// read-ahead: the result grows with what the file holds, not with what was asked.
// A failing read raises FILE_ERROR.
std::vector<std::uint8_t> Read_up_to(File_type file, std::size_t count);
// Writes the byte at once (no buffer, so a failure is raised by this call).
void Write(File_type file, std::uint8_t byte);
// Closes the file and lets its read-ahead go; a failure is ignored.
void Close(File_type file);

// The bytes of a file, read ahead, or of a buffer in memory, handed out one at a
// time or in runs. Both kinds end and fail alike: past the last byte FILE_ERROR
// "end of file", a failing read FILE_ERROR.
class Byte_source {
 public:
  // Reads `bytes` in place; they must outlive the source.
  explicit Byte_source(std::span<const std::uint8_t> bytes);
  // Reads the open file from its current position; the file's own position then
  // runs ahead of the bytes handed out. The caller keeps and closes the handle.
  explicit Byte_source(File_type file);
  Byte_source(const Byte_source&) = delete;
  Byte_source& operator=(const Byte_source&) = delete;

  std::uint8_t Read() {
    if (next_ == end_) Refill();
    return *next_++;
  }
  // Appends the next `count` bytes to `text`, which grows only with the bytes
  // actually there: a count larger than the rest of the source costs no memory.
  void Read_into(std::string& text, std::int64_t count);
  // Passes over the next `count` bytes.
  void Skip(std::int64_t count);
  // The next `count` bytes, fewer only at the end of the source.
  std::vector<std::uint8_t> Read_up_to(std::size_t count);
  // The number of bytes handed out so far.
  std::int64_t Position() const { return start_position_ + (next_ - start_); }

 private:
  // Hands out up to `count` (> 0) bytes, at least one.
  std::span<const std::uint8_t> Next_run(std::int64_t count);
  // Makes at least one byte available or raises FILE_ERROR.
  void Refill();
  // Makes at least one byte available; false at the end of the source.
  bool Fill();

  File_type file_ = platform::INVALID_HANDLE_VALUE;  // none for bytes in memory
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* start_ = nullptr;  // the bytes at hand
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::int64_t start_position_ = 0;  // the position of start_
};

}  // namespace lirko::byte_io
