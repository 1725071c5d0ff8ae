#include "app/app_state.hpp"

namespace lirko::app_state {
namespace {

State state;

bool Known_frequency(std::int32_t frequency) {
  return frequency == 11025 || frequency == 22050 || frequency == 44100;
}

// Both device numbers not negative, a sampling frequency the capture knows.
bool Is_usable(const settings::Device_config& config) {
  return config.micro_num >= 0 && config.midi_num >= 0 && Known_frequency(config.freq);
}

}  // namespace

State& App() { return state; }

bool Take_config(const settings::Device_config& config) {
  if (config.micro_num >= 0) {
    state.devices.wave_in_number = config.micro_num;
    state.devices.wave_in_name = config.micro_str;
  }
  if (config.midi_num >= 0) {
    state.devices.midi_out_number = config.midi_num;
    state.devices.midi_out_name = config.midi_str;
  }
  if (Known_frequency(config.freq)) state.sampling_frequency = config.freq;
  return Is_usable(config);
}

settings::Device_config Config() {
  return {state.devices.wave_in_number, state.devices.wave_in_name, state.devices.midi_out_number,
          state.devices.midi_out_name, state.sampling_frequency};
}

std::int32_t Block_length_for(std::int32_t sampling_frequency) {
  if (sampling_frequency == 44100) return 4096;
  if (sampling_frequency == 22050) return 2048;
  return 1024;
}

void Reset_for_tests() { state = State{}; }

}  // namespace lirko::app_state
