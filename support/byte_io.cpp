#include "support/byte_io.hpp"

#include <algorithm>

namespace lirko::byte_io {

using namespace platform;

File_type Create(const std::string& name) {
  const HANDLE file =
      CreateFileA(name.c_str(), FILE_GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) throw FILE_NOT_FOUND(name);
  return file;
}

File_type Open(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), FILE_GENERIC_READ, FILE_SHARE_READ,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) throw FILE_NOT_FOUND(name);
  return file;
}

std::uint8_t Read(File_type file) {
  std::uint8_t byte = 0;
  DWORD transferred = 0;
  if (!ReadFile(file, &byte, 1, &transferred)) throw FILE_ERROR();
  if (transferred != 1) throw FILE_ERROR("end of file");
  return byte;
}

std::vector<std::uint8_t> Read_up_to(File_type file, std::size_t count) {
  constexpr std::size_t block = 1 << 16;
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < count) {
    const std::size_t start = bytes.size();
    const std::size_t wanted = std::min(block, count - start);
    bytes.resize(start + wanted);
    DWORD transferred = 0;
    if (!ReadFile(file, bytes.data() + start, static_cast<DWORD>(wanted), &transferred)) throw FILE_ERROR();
    bytes.resize(start + transferred);
    if (transferred == 0) break;
  }
  return bytes;
}

void Write(File_type file, std::uint8_t byte) {
  DWORD transferred = 0;
  if (!WriteFile(file, &byte, 1, &transferred) || transferred != 1) throw FILE_ERROR();
}

void Close(File_type file) { CloseHandle(file); }

}  // namespace lirko::byte_io
