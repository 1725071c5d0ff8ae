// A small JSON writer for the reports of lirko-tool: objects, arrays, numbers,
// texts and null, written in order. Each key of the outer object goes
// on a line of its own; everything inside stays on that line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lirko::tools {

class Json_writer {
 public:
  Json_writer& Begin_object();
  Json_writer& End_object();
  Json_writer& Begin_array();
  Json_writer& End_array();
  // The key of the next value inside an object.
  Json_writer& Key(std::string_view key);
  Json_writer& Value(std::int64_t number);
  // UTF-8 text; bytes that are not UTF-8 become U+FFFD.
  Json_writer& Value(std::string_view text);
  Json_writer& Null();
  // A number with `places` digits after the point (none: a whole number).
  Json_writer& Decimal(double number, int places);

  // The document so far, ended by a line end once the outer value is closed.
  const std::string& Text() const { return out_; }

 private:
  void Before_value();
  Json_writer& Open(char bracket);
  Json_writer& Close(char bracket);

  std::string out_;
  std::vector<bool> empty_;  // one entry a level: nothing written in it yet
  bool after_key_ = false;
};

// The JSON string literal of UTF-8 text, quotes included.
std::string Json_string(std::string_view text);

}  // namespace lirko::tools
