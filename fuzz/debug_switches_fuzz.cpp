// debug.txt: an input is the content of the debug switches file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/debug_switches.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  debug_switches::Read_switches_from({reinterpret_cast<const char*>(data), size});
  (void)debug_switches::Is_On("midifile");
  return 0;
}
