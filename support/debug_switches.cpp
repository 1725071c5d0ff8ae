#include "support/debug_switches.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/log.hpp"

namespace lirko::debug_switches {
namespace {

LIRKO_EXCEPTION(DEVICE_ERROR, "DEBUG_PKG.DEVICE_ERROR");

constexpr std::size_t piece_length = 1024;
// Far more than any list of categories; a larger file is read up to here.
constexpr std::size_t largest_file = 1u << 20;

std::vector<std::string>& Categories() {
  static std::vector<std::string> categories;
  return categories;
}

bool Is_blank(char c) { return c == ' ' || c == '\t'; }

// One line (or one piece of a long line) without its line end.
void Add_entry(std::string_view line) {
  const auto first = std::find_if_not(line.begin(), line.end(), Is_blank);
  if (first != line.end() && *first == ';') return;
  auto last = line.end();
  while (last != first && Is_blank(*(last - 1))) --last;
  Categories().emplace_back(first, last);
}

// Appends the bytes of `file` to `text`, up to the largest size.
void Read_bytes(std::FILE* file, std::string& text) {
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    const std::size_t room = largest_file - text.size();
    text.append(buffer, std::min(got, room));
    if (got > room) throw DEVICE_ERROR("debug.txt is too large: only its first 1 MiB is read");
  }
  if (std::ferror(file)) throw DEVICE_ERROR("debug.txt could not be read");
}

}  // namespace

void Read_Switches() {
  std::FILE* file = std::fopen("debug.txt", "rb");
  std::string text;
  std::string failure;
  if (file != nullptr) {
    try {
      Read_bytes(file, text);
    } catch (...) {
      failure = common_types::Exception_information(std::current_exception());
    }
    std::fclose(file);
  }
  Read_switches_from(text);  // what was read before a failure stays
  if (!failure.empty()) log::Timed_Line(failure);
}

void Read_switches_from(std::string_view bytes) {
  Categories().clear();  // called once by the program; tests read several files
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, piece_length);
    const std::size_t line_end = piece.find('\n');
    piece = piece.substr(0, line_end);
    bytes.remove_prefix(piece.size() + (line_end != std::string_view::npos ? 1 : 0));
    // A file written on Windows ends its lines with CR LF.
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    Add_entry(piece);
  }
}

bool Is_On(std::string_view category) {
  const auto& categories = Categories();
  return std::find(categories.begin(), categories.end(), category) != categories.end();
}

}  // namespace lirko::debug_switches
