// The dialog template parser of the dialog manager: an input is a template in memory.
#include <cstddef>
#include <cstdint>

#include "platform/system/dialog_template.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lirko::platform::Parse_dialog_template({data, size});
  return 0;
}
