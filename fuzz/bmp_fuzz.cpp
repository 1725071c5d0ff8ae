// The BMP reader of the bitmap store: an input is read as a skin bitmap file.
#include <cstddef>
#include <cstdint>

#include "fuzz/common/input_file.hpp"
#include "skin/bitmap_pkg.hpp"
#include "support/byte_io.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reset_common_state();
  // To become the bitmap reader's bytes seam once it takes bytes.
  const std::string file = fuzz::Input_file("picture.bmp", data, size);
  try {
    bitmap_pkg::Load_bitmap_file(file, resources_pkg::Bitmap_id::MAIN_BACKGROUND_ID);
    (void)bitmap_pkg::Bitmap_width(resources_pkg::Bitmap_id::MAIN_BACKGROUND_ID);
  } catch (const byte_io::FILE_ERROR&) {
    // The designed refusal: the box was recorded.
  }
  bitmap_pkg::Free_bitmaps();  // the store's records would go at exit, leaving their pictures
  return 0;
}
