// The skin file reader: an input is the text of a .skn file. Its bitmaps are not
// loaded; the bmp target reads bitmaps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/common/work_folder.hpp"
#include "skin/skin_file.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Enter_work_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)skin_file::Parse_skin_text({reinterpret_cast<const char*>(data), size});
  fuzz::Reset_common_state();
  return 0;
}
