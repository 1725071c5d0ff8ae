// debug.txt: an input is the debug switches file of the current directory.
#include <cstddef>
#include <cstdint>

#include "fuzz/common/input_file.hpp"
#include "support/debug_pkg.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reset_common_state();
  // To become the switches' bytes seam once it takes bytes; Read_Switches forgets the last file itself.
  fuzz::Input_file("debug.txt", data, size);
  debug_pkg::Read_Switches();
  (void)debug_pkg::Is_On("midifile");
  return 0;
}
