// The settings store parser: an input is the text of a store file. A text that
// parses is written back and parsed again, which must give the same store.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system/registry_text.hpp"

using namespace lirko::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto ignore = [](int, std::string_view) {};
  const auto store = registry::Parse_store_text({reinterpret_cast<const char*>(data), size}, ignore);
  if (!store) return 0;
  const auto again = registry::Parse_store_text(registry::Store_text(*store), ignore);
  if (again != store) __builtin_trap();
  return 0;
}
