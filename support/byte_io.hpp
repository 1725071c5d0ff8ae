// Files read and written one byte per system call. The MIDI reader and the
// bitmap reader read with it, the WAVE writer writes with it.
//
// Threads: any thread, one thread per handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "support/common_types.hpp"

namespace lirko::byte_io {

LIRKO_EXCEPTION(FILE_NOT_FOUND, "BYTE_IO.FILE_NOT_FOUND");  // cannot be opened or created
LIRKO_EXCEPTION(FILE_ERROR, "BYTE_IO.FILE_ERROR");          // a read or write failed

using File_type = platform::HANDLE;

// Creates the file for writing, truncating an existing one.
File_type Create(const std::string& name);
// Opens an existing file for reading.
File_type Open(const std::string& name);
// Reads one byte. Reading past the end raises FILE_ERROR, so that a truncated
// file is reported rather than read as garbage.
std::uint8_t Read(File_type file);
// Reads up to `count` bytes, fewer only at the end of the file, in blocks: the
// result grows with what the file holds, not with what was asked. A failing
// read raises FILE_ERROR.
std::vector<std::uint8_t> Read_up_to(File_type file, std::size_t count);
void Write(File_type file, std::uint8_t byte);
// Closes the file; a failure is ignored.
void Close(File_type file);

}  // namespace lirko::byte_io
