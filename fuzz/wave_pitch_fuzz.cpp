// The WAVE reading of `lirko-tool pitch`: an input is the file it analyses. The
// samples of an accepted file must be whole 16-bit samples within the input, at
// a capture rate.
#include <cstddef>
#include <cstdint>

#include "tools/tool_pitch.hpp"

using namespace lirko;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tools::Wave_reading wave = tools::Read_wave({data, size});
  if (!wave.refusal.empty()) return 0;
  const std::uint8_t* first = wave.samples.data();
  const bool within = first >= data && first + wave.samples.size() <= data + size;
  const bool capture_rate = wave.rate == 11025 || wave.rate == 22050 || wave.rate == 44100;
  if (!within || wave.samples.size() % 2 != 0 || !capture_rate) __builtin_trap();
  return 0;
}
