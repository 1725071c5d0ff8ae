// The BMP reader of the bitmap store: an input is the bytes of a skin bitmap file.
#include <cstddef>
#include <cstdint>

#include "fuzz/common/work_folder.hpp"
#include "skin/bitmaps.hpp"
#include "support/byte_io.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Enter_work_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr auto id = control_ids::Bitmap_id::MAIN_BACKGROUND_ID;
  try {
    bitmaps::Read_bitmap_bytes({data, size}, "picture.bmp", id);
    (void)bitmaps::Bitmap_width(id);
  } catch (const byte_io::FILE_ERROR&) {
    // The designed refusal: the box was recorded.
  }
  bitmaps::Free_bitmaps();
  fuzz::Reset_common_state();
  return 0;
}
