/*
 * Byte files on system handles: Create and Open return raw handles, Write goes straight to
 * WriteFile, and reads go through one Byte_source per handle, kept in a locked map from the first
 * Read or Read_up_to until Close. A Byte_source walks a window start_..end_ that is either the
 * caller's memory or a read-ahead buffer, which it refills from the file when next_ reaches end_.
 */
#include "support/byte_io.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace lirko::byte_io {

using namespace platform;

namespace {

constexpr DWORD read_ahead = 64 * 1024;

// The read-ahead of every handle that Read has read, until Close.
std::mutex sources_mutex;
// unique_ptr keeps each source at a fixed address, so the reference Source_of returns stays valid
// when the map rehashes.
std::unordered_map<File_type, std::unique_ptr<Byte_source>> sources;

Byte_source& Source_of(File_type file) {
  const std::lock_guard guard(sources_mutex);
  auto& source = sources[file];
  if (!source) source = std::make_unique<Byte_source>(file);
  return *source;
}

}  // namespace

File_type Create(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), FILE_GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) throw FILE_NOT_FOUND(name);
  return file;
}

File_type Open(const std::string& name) {
  const HANDLE file =
      CreateFileA(name.c_str(), FILE_GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) throw FILE_NOT_FOUND(name);
  return file;
}

std::uint8_t Read(File_type file) { return Source_of(file).Read(); }

std::vector<std::uint8_t> Read_up_to(File_type file, std::size_t count) {
  return Source_of(file).Read_up_to(count);
}

void Write(File_type file, std::uint8_t byte) {
  DWORD transferred = 0;
  if (!WriteFile(file, &byte, 1, &transferred) || transferred != 1) throw FILE_ERROR();
}

void Close(File_type file) {
  {
    const std::lock_guard guard(sources_mutex);
    // Erased before CloseHandle, because the system may later reuse this handle value and the new
    // handle would otherwise find this file's leftover bytes.
    sources.erase(file);
  }
  CloseHandle(file);
}

Byte_source::Byte_source(std::span<const std::uint8_t> bytes)
    : start_(bytes.data()), next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

Byte_source::Byte_source(File_type file) : file_(file) {}

void Byte_source::Read_into(std::string& text, std::int64_t count) {
  while (count > 0) {
    const std::span<const std::uint8_t> run = Next_run(count);
    text.append(reinterpret_cast<const char*>(run.data()), run.size());
    count -= static_cast<std::int64_t>(run.size());
  }
}

void Byte_source::Skip(std::int64_t count) {
  while (count > 0) count -= static_cast<std::int64_t>(Next_run(count).size());
}

// A run never crosses the window's end: with 65,536 fresh bytes and count 100,000, one call
// returns 65,536 and the next refills and returns 34,464.
std::span<const std::uint8_t> Byte_source::Next_run(std::int64_t count) {
  if (next_ == end_) Refill();
  const auto run = static_cast<std::size_t>(std::min<std::int64_t>(count, end_ - next_));
  next_ += run;
  return {next_ - run, run};
}

std::vector<std::uint8_t> Byte_source::Read_up_to(std::size_t count) {
  std::vector<std::uint8_t> bytes;
  // Unlike Next_run, the end of the file stops the loop without raising: asking for 10 with 4 left
  // returns those 4.
  while (bytes.size() < count && (next_ != end_ || Fill())) {
    const auto run = std::min<std::size_t>(count - bytes.size(), static_cast<std::size_t>(end_ - next_));
    bytes.insert(bytes.end(), next_, next_ + run);
    next_ += run;
  }
  return bytes;
}

void Byte_source::Refill() {
  if (!Fill()) throw FILE_ERROR("end of file");
}

bool Byte_source::Fill() {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  // The buffer is allocated on the first fill, so a source over memory never holds one.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(read_ahead);
  DWORD transferred = 0;
  if (!ReadFile(file_, buffer_.get(), read_ahead, &transferred)) throw FILE_ERROR();
  // Zero bytes read means end of file, and the window stays as it was.
  if (transferred == 0) return false;
  // This is taken before the pointers move, while Position still counts the old window.
  start_position_ = Position();
  start_ = next_ = buffer_.get();
  end_ = start_ + transferred;
  return true;
}

}  // namespace lirko::byte_io
