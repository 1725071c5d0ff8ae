/*
 * Turns a settings store into its line-based text form and reads that text back. Store_text writes
 * the header, then each key line followed by its value lines, with Put_quoted escaping every name
 * and byte string. Parse_store_text splits the text into lines, checks the header, then gives each
 * line to Parse_line, which passes it to Parse_key or Parse_value through a Line_reader. A Parser
 * carries the store being built and whether the latest key line was readable, so each value lands
 * under the key read last. Each line left out is reported to the callback with its number and the
 * reason.
 */
#include "platform/system/registry_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/system/registry.hpp"

namespace lirko::platform::registry {
namespace {

// Store_text writes this first, and Parse_store_text gives up on any text whose first line differs
// from it.
constexpr std::string_view HEADER = "lirko-registry 1";

// ---------------------------------------------------------------- writing

struct Type_name {
  DWORD type;
  const char* name;
};
// Only these types are written and read by name; any other type goes by its decimal number, so "3"
// reads as REG_BINARY while "REG_BINARY" is an unknown type.
constexpr Type_name TYPE_NAMES[] = {{REG_SZ, "REG_SZ"},
                                    {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                                    {REG_DWORD, "REG_DWORD"}};

// Printable ASCII passes as it is, '"' and '\' get a backslash, and every other byte becomes \x
// with two uppercase hex digits, e.g. a line feed becomes \x0A, so a quoted text never holds a
// line end.
void Put_quoted(std::string& out, std::string_view bytes) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '"';
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b <= 0x7E) {
      out += c;
    } else {
      out += "\\x";
      out += HEX[b >> 4];
      out += HEX[b & 0xF];
    }
  }
  out += '"';
}

bool Is_text_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// Picks the form that reads back as the same bytes: a 4-byte REG_DWORD as a decimal number, a text
// type ending in NUL as its text without that NUL, anything else as the type's number and the raw
// bytes.
void Put_value(std::string& out, const Value& value) {
  out += "value ";
  Put_quoted(out, value.name);
  out += ' ';
  if (value.type == REG_DWORD && value.bytes.size() == 4) {
    DWORD number = 0;
    std::memcpy(&number, value.bytes.data(), 4);  // stored little-endian, as the host
    out += "REG_DWORD " + std::to_string(number);
  } else if (Is_text_type(value.type) && !value.bytes.empty() && value.bytes.back() == '\0') {
    out += value.type == REG_SZ ? "REG_SZ " : "REG_EXPAND_SZ ";
    Put_quoted(out, std::string_view(value.bytes).substr(0, value.bytes.size() - 1));
  } else {
    // Writing the number rather than the name keeps Parse_data from adding a NUL: REG_SZ bytes
    // "ab" without a NUL are written as 1 "ab" and read back as those two bytes.
    out += std::to_string(value.type) + ' ';
    Put_quoted(out, value.bytes);
  }
  out += '\n';
}

// ---------------------------------------------------------------- reading

// Reads one line of the text form; each Take_ call consumes what it matched.
class Line_reader {
 public:
  explicit Line_reader(std::string_view line) : rest_(line) {}

  // Only a space ends the word; a tab after the leading blanks stays inside it. Returns false when
  // nothing but blanks is left.
  bool Take_word(std::string& word) {
    Skip_blanks();
    const std::size_t end = std::min(rest_.find(' '), rest_.size());
    word = std::string(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return !word.empty();
  }

  // Undoes Put_quoted; false on a missing opening or closing quote or a bad escape, with the
  // reader left part-way, which every caller treats as a bad line.
  bool Take_quoted(std::string& text) {
    Skip_blanks();
    if (rest_.empty() || rest_.front() != '"') return false;
    rest_.remove_prefix(1);
    text.clear();
    while (!rest_.empty() && rest_.front() != '"') {
      if (!Take_char(text)) return false;
    }
    if (rest_.empty()) return false;
    rest_.remove_prefix(1);
    return true;
  }

  bool At_end() {
    Skip_blanks();
    return rest_.empty();
  }

 private:
  void Skip_blanks() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
  }

  // A backslash must be followed by '\', '"' or x and exactly two hex digits in either case, e.g.
  // \x4a gives the byte 0x4A; anything else fails the whole text.
  bool Take_char(std::string& text) {
    const char c = rest_.front();
    rest_.remove_prefix(1);
    if (c != '\\') {
      text += c;
      return true;
    }
    if (!rest_.empty() && (rest_.front() == '\\' || rest_.front() == '"')) {
      text += rest_.front();
      rest_.remove_prefix(1);
      return true;
    }
    unsigned byte = 0;
    // Needs the x and both digits still in the line.
    if (rest_.size() < 3 || rest_[0] != 'x') return false;
    const auto [end, error] = std::from_chars(rest_.data() + 1, rest_.data() + 3, byte, 16);
    if (error != std::errc() || end != rest_.data() + 3) return false;
    text += static_cast<char>(byte);
    rest_.remove_prefix(3);
    return true;
  }

  std::string_view rest_;
};

// A whole word as a number, or nothing.
std::optional<DWORD> Number(const std::string& word) {
  DWORD number = 0;
  // The whole word must be decimal digits that fit 32 bits: "12a", "" and 4294967296 all give
  // nothing.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return number;
}

std::optional<DWORD> Parse_type(const std::string& word) {
  for (const Type_name& known : TYPE_NAMES) {
    if (word == known.name) return known.type;
  }
  return Number(word);
}

// Only the word REG_DWORD reads a bare decimal into 4 bytes. A text type gets a NUL appended only
// when named: REG_SZ "blue" gives five bytes, 1 "blue" four.
bool Parse_data(Line_reader& reader, const std::string& type_word, DWORD type, std::string& bytes) {
  if (type_word == "REG_DWORD") {
    std::string digits;
    std::optional<DWORD> number;
    if (!reader.Take_word(digits) || !(number = Number(digits))) return false;
    bytes.assign(4, '\0');
    // Copies the host's byte order, the same order Put_value reads it back in.
    std::memcpy(bytes.data(), &*number, 4);
    return true;
  }
  if (!reader.Take_quoted(bytes)) return false;
  if (Is_text_type(type) && type_word != std::to_string(type)) bytes += '\0';
  return true;
}

// Where the values of the next value line go.
enum class Current_key { NONE, GOOD, BAD };

struct Parser {
  Store store;
  // Starts at NONE so a value line before any key line is reported instead of reaching keys.back()
  // of an empty list.
  Current_key current = Current_key::NONE;
};

std::string_view Parse_key(Line_reader& reader, Parser& parser) {
  Key key;
  if (!reader.Take_quoted(key.path) || !reader.At_end()) {
    // Its values would land under the key before it: they are left out too.
    parser.current = Current_key::BAD;
    return "bad key line";
  }
  // A repeated key path becomes a second Key; nothing is merged.
  parser.store.keys.push_back(std::move(key));
  parser.current = Current_key::GOOD;
  return {};
}

std::string_view Parse_value(Line_reader& reader, Parser& parser) {
  if (parser.current == Current_key::NONE) return "value before any key";
  if (parser.current == Current_key::BAD) return "value under a bad key line";
  Value value;
  std::string type_word;
  if (!reader.Take_quoted(value.name) || !reader.Take_word(type_word)) return "bad value line";
  const std::optional<DWORD> type = Parse_type(type_word);
  if (!type) return "unknown value type";
  value.type = *type;
  // Words after the data make the line bad, e.g. REG_DWORD 1 2.
  if (!Parse_data(reader, type_word, value.type, value.bytes) || !reader.At_end()) {
    return "bad value data";
  }
  parser.store.keys.back().values.push_back(std::move(value));
  return {};
}

// One line into the store; why it was left out, or empty when it was kept.
std::string_view Parse_line(std::string_view line, Parser& parser) {
  Line_reader reader(line);
  std::string word;
  // A blank line, or one of blanks only, is kept silently: no word and an empty reason.
  if (!reader.Take_word(word)) return {};
  if (word == "key") return Parse_key(reader, parser);
  if (word == "value") return Parse_value(reader, parser);
  return "unknown line";
}

}  // namespace

std::optional<Store> Parse_store_text(std::string_view bytes, const Problem_callback& problem) {
  std::size_t start = 0;
  // The next line without its line end; a line may end in CR LF (a store edited elsewhere).
  const auto next_line = [&] {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    // Past the last line, with or without its LF, start reaches the size or goes beyond it, which
    // ends the loop below.
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  };
  // The comparison is exact, so any other byte before the header, or after it on that line, makes
  // the text no store.
  if (next_line() != HEADER) {
    problem(1, "not a settings store");
    return std::nullopt;
  }
  Parser parser;
  // Line numbers go on from 2 after the header; a text ending in LF yields no extra empty line.
  for (int number = 2; start < bytes.size(); ++number) {
    if (const std::string_view why = Parse_line(next_line(), parser); !why.empty()) problem(number, why);
  }
  return std::move(parser.store);
}

// Keys and values come out in the order the store holds them; nothing is sorted.
std::string Store_text(const Store& store) {
  std::string out = std::string(HEADER) + "\n";
  for (const Key& key : store.keys) {
    out += "key ";
    Put_quoted(out, key.path);
    out += '\n';
    for (const Value& value : key.values) Put_value(out, value);
  }
  return out;
}

}  // namespace lirko::platform::registry
