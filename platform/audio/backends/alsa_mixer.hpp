// The ALSA simple mixer of a sound card as a mixer device: playback
// destinations (Master/Speaker, Headphone) with the synthesizer and wave-out
// sources, and the recording destination with its microphone sources.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/backends/mixer_model.hpp"

namespace lirko::platform::alsa_mixer {

struct Card {
  int number;
  std::string name;  // at most 31 characters
};

// Any thread. The cards that have a mixer.
std::vector<Card> Cards();

// Any thread. Nothing when the card's mixer cannot be opened.
std::unique_ptr<mixer_model::Backend> Open(int card);

}  // namespace lirko::platform::alsa_mixer
