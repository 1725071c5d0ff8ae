/*
 * Keeps one process-wide State, handed out by reference from App(), and moves device settings into
 * and out of it. Take_device_settings copies each in-range value on its own and reports whether
 * the whole configuration was usable; Current_device_settings packs the state back in the settings
 * store's order. Reset_for_tests restores the defaults.
 */
#include "app/app_state.hpp"

namespace lirko::app_state {
namespace {

State state;

bool Known_frequency(std::int32_t frequency) {
  return frequency == 11025 || frequency == 22050 || frequency == 44100;
}

// Both device numbers not negative, a sampling frequency the capture knows.
bool Is_usable(const settings::Device_settings& config) {
  return config.microphone_number >= 0 && config.midi_out_number >= 0 &&
         Known_frequency(config.sampling_frequency);
}

}  // namespace

State& App() { return state; }

bool Take_device_settings(const settings::Device_settings& config) {
  if (config.microphone_number >= 0) {
    state.devices.wave_in_number = config.microphone_number;
    state.devices.wave_in_name = config.microphone_name;
  }
  if (config.midi_out_number >= 0) {
    state.devices.midi_out_number = config.midi_out_number;
    state.devices.midi_out_name = config.midi_out_name;
  }
  if (Known_frequency(config.sampling_frequency)) state.sampling_frequency = config.sampling_frequency;
  // A configuration with microphone -1, MIDI-out 2 and 44100 Hz still takes the MIDI-out device
  // and the rate, yet returns false.
  return Is_usable(config);
}

settings::Device_settings Current_device_settings() {
  return {state.devices.wave_in_number, state.devices.wave_in_name, state.devices.midi_out_number,
          state.devices.midi_out_name, state.sampling_frequency};
}

void Reset_for_tests() { state = State{}; }

}  // namespace lirko::app_state
