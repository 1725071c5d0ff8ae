#include "support/debug_pkg.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/log.hpp"

namespace lirko::debug_pkg {
namespace {

LIRKO_EXCEPTION(DEVICE_ERROR, "DEBUG_PKG.DEVICE_ERROR");

constexpr std::size_t piece_length = 1024;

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

void Read_lines(std::FILE* file) {
  char buffer[piece_length + 1];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string_view line(buffer, std::strlen(buffer));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    // A file written on Windows ends its lines with CR LF; text mode drops the CR there.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Add_entry(line);
  }
  if (std::ferror(file)) throw DEVICE_ERROR("debug.txt could not be read");
}

}  // namespace

void Read_Switches() {
  Categories().clear();  // called once by the program; tests read several files
  std::FILE* file = std::fopen("debug.txt", "r");
  if (file == nullptr) return;
  try {
    Read_lines(file);
  } catch (...) {
    log::Timed_Line(common_types::Exception_information(std::current_exception()));
  }
  std::fclose(file);
}

bool Is_On(std::string_view category) {
  const auto& categories = Categories();
  return std::find(categories.begin(), categories.end(), category) != categories.end();
}

}  // namespace lirko::debug_pkg
