// What the program's own analysis hears of a voice against the melody of the
// loaded song: shared by the tests of rendered and sung demo tracks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "song/song.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::testing {

// The hops of 44100 Hz mono samples fed through the analysis in capture buffers
// of 2048, as the microphone delivers them; the first buffer only moves the
// clock, as after every start.
std::vector<pitch_analysis::Hop> Analyse_44100(std::span<const std::int16_t> samples);

struct Notes_heard {
  int notes = 0;  // melody notes of 300 ms or more
  int heard = 0;  // of them, those sung within 50 cents
};

// Compares the hops of a recording whose sample 0 is song time 0 with the
// melody of `loaded`: a note of 300 ms or more is heard when the median
// smoothed pitch of its hops, from 150 ms after its start to 60 ms before its
// end, is within 50 cents of it.
Notes_heard Notes_heard_in(const song::Loaded_song& loaded, std::span<const pitch_analysis::Hop> hops);

}  // namespace lirko::testing
