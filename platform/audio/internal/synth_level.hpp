// The built-in synthesizer's loudness as a mixer volume, 0..65535, where 65535
// is FluidSynth's own default gain (the level its SoundFonts are made for, which
// does not clip). It applies to the synthesizer open now and to the next one.
//
// Threads: any thread.
#pragma once

#include "platform/base/types.hpp"

namespace lirko::platform::synth_level {

DWORD Get();
void Set(DWORD level);

}  // namespace lirko::platform::synth_level
