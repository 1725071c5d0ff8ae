// The WAVE reading of `lirko-tool pitch`: an input is the recording it analyses.
// The JSON lines go to /dev/null; refusals still print their one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "fuzz/common/input_file.hpp"
#include "tools/tool_pitch.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return std::freopen("/dev/null", "w", stdout) == nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // To become the WAVE reading's bytes seam once it takes bytes.
  const std::string file = fuzz::Input_file("recording.wav", data, size);
  const std::string_view arguments[] = {file};
  tools::Pitch(arguments);
  return 0;
}
