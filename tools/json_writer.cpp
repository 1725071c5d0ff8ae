/*
 * Builds JSON text in one string as calls arrive, in document order. Json_string walks the text
 * one UTF-8 sequence at a time. It escapes quotes, backslashes and control characters and puts
 * U+FFFD in place of each byte that does not start a valid sequence. Json_writer keeps one flag
 * for each open level, telling whether anything has been written in it, to place commas. A
 * separate flag lets the value after a key go without one. Members of the outer level start on
 * their own line, indented by two spaces, and deeper levels stay on that line.
 */
#include "tools/json_writer.hpp"

#include <cstdio>
#include <string_view>

namespace lirko::tools {
namespace {

// The length of the UTF-8 sequence at the start of `text`, 0 when it is not one.
std::size_t Sequence_length(std::string_view text) {
  // Callers pass non-empty text, so the lead byte exists.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because their two-byte sequences would be overlong; leads above
  // 0xF4 would encode past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) return 0;
    code = code << 6 | (c & 0x3F);
  }
  // For example E0 80 80 decodes to 0, below 0x800, so it is overlong and refused.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string Json_string(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const std::size_t length = Sequence_length(text);
    const char c = text[0];
    if (length == 0) {
      // Only the bad lead byte is replaced; the move by one byte below lets the next byte be tried
      // as a new start.
      out += "\xEF\xBF\xBD";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return out + "\"";
}

void Json_writer::Before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  // A comma goes before every value of a level but its first; only members of the outer level get
  // a line end and indent.
  if (!empty_.back()) out_ += ',';
  if (empty_.size() == 1) out_ += "\n  ";
  empty_.back() = false;
}

Json_writer& Json_writer::Open(char bracket) {
  Before_value();
  out_ += bracket;
  empty_.push_back(true);
  return *this;
}

Json_writer& Json_writer::Close(char bracket) {
  const bool was_empty = empty_.back();
  empty_.pop_back();
  // A non-empty outer value gets its closing bracket on a line of its own.
  if (empty_.empty() && !was_empty) out_ += '\n';
  out_ += bracket;
  if (empty_.empty()) out_ += '\n';
  return *this;
}

Json_writer& Json_writer::Begin_object() { return Open('{'); }
Json_writer& Json_writer::End_object() { return Close('}'); }
Json_writer& Json_writer::Begin_array() { return Open('['); }
Json_writer& Json_writer::End_array() { return Close(']'); }

Json_writer& Json_writer::Key(std::string_view key) {
  Before_value();
  out_ += Json_string(key) + (empty_.size() == 1 ? ": " : ":");
  after_key_ = true;
  return *this;
}

Json_writer& Json_writer::Value(std::int64_t number) {
  Before_value();
  out_ += std::to_string(number);
  return *this;
}

Json_writer& Json_writer::Value(std::string_view text) {
  Before_value();
  out_ += Json_string(text);
  return *this;
}

Json_writer& Json_writer::Decimal(double number, int places) {
  Before_value();
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, number);
  // No "-0.0": what rounds to zero is written as zero (halves round to even, so
  // -0.5 rounds to zero too).
  const std::string_view written = text;
  // For example -0.04 with one place prints "-0.0"; all its characters are among "-0.", so the
  // minus sign is dropped, giving "0.0".
  const bool zero = written.find_first_not_of("-0.") == std::string_view::npos;
  out_ += zero && written.starts_with('-') ? written.substr(1) : written;
  return *this;
}

Json_writer& Json_writer::Null() {
  Before_value();
  out_ += "null";
  return *this;
}

}  // namespace lirko::tools
