// The settings store's text form, apart from any file, so that the bytes of a
// store can be read (and tried with any input) in memory:
//
//   lirko-registry 1
//   key "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevald\\Lirko"
//   value "Freq" REG_DWORD 44100
//   value "Skin" REG_SZ "blue"            (the NUL is implied)
//   value "Blob" 3 "\x01\x02"             (any type by number: the bytes as they are)
//
// Quoted texts escape '"', '\' and every byte outside 0x20..0x7E (\xHH). Lines
// end in LF; CR LF is read too.
//
// Threads: any thread; nothing here is shared between calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.hpp"

namespace lirko::platform::registry {

struct Value {
  std::string name;
  DWORD type = 0;
  std::string bytes;
  bool operator==(const Value&) const = default;
};

struct Key {
  std::string path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\Brevald\Lirko"
  std::vector<Value> values;
  bool operator==(const Key&) const = default;
};

struct Store {
  std::vector<Key> keys;
  bool operator==(const Store&) const = default;
};

// Told about each line of a store text that is left out: its number (the first
// line is 1) and why.
using Problem_callback = std::function<void(int line_number, std::string_view why)>;

// The store that `bytes` hold. A line that cannot be read is left out and told to
// `problem`, and so are the values under a key line that cannot be read; the other
// lines are kept. Without the header line the text is no store at all: `problem`
// hears of line 1 and the answer is empty.
std::optional<Store> Parse_store_text(std::string_view bytes, const Problem_callback& problem);

// The text form of `store`, which Parse_store_text reads back as the same store.
std::string Store_text(const Store& store);

}  // namespace lirko::platform::registry
