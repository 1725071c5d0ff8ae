// The skin file reader: an input is read as skins/fuzz.skn of an installation
// folder whose skins/fuzz/ holds the amber skin's bitmaps, so entries that name
// them load real pictures.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/common/input_file.hpp"
#include "skin/bitmap_pkg.hpp"
#include "skin/skins_pkg.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path bitmaps = fs::path(fuzz::Work_folder()) / "skins" / "fuzz";
  fs::create_directories(bitmaps);
  fs::copy(fs::path(LIRKO_SOURCE_DIR) / "resources/skins/amber", bitmaps,
           fs::copy_options::overwrite_existing);
  bitmap_pkg::Free_bitmaps();  // the store's records would go at exit, leaving their pictures
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reset_common_state();
  // To become the skin reader's bytes seam (bitmaps still from the folder) once it takes bytes.
  fuzz::Input_file("skins/fuzz.skn", data, size);
  skins_pkg::Load_skin("fuzz", fuzz::Work_folder());
  bitmap_pkg::Free_bitmaps();  // the store's records would go at exit, leaving their pictures
  return 0;
}
