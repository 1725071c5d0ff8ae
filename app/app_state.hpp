// The application state: the few process-wide variables that several units
// read. The main window handle lives in error_report (it owns every box), the
// back buffer in bitmaps and the skip-next-buffer flag in capture; this
// unit keeps the rest.
//
// Threads: written on the main thread only; read there too.
#pragma once

#include <cstdint>

#include "dialogs/settings.hpp"
#include "platform/base/types.hpp"
#include "voice/capture.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::app_state {

struct State {
  std::int32_t sampling_frequency = 44100;  // 11025, 22050 or 44100 Hz
  std::int32_t block_length = 1024;         // bytes of a capture buffer
  pitch_analysis::Method analysis_method = pitch_analysis::Method::precise;
  capture::Devices devices;  // numbers and names of wave-in and MIDI-out
  bool no_midi_device = true;
  platform::HINSTANCE instance = nullptr;
  platform::HDC window_dc = nullptr;  // the main window's own context
};

State& App();

// Copies into the state each value of a configuration that is in range (a device
// with its name when its number is not negative, a frequency the capture knows);
// the others stay as they were. True when all were taken.
bool Take_device_settings(const settings::Device_settings& config);
// The state's configuration, as the settings store keeps it.
settings::Device_settings Current_device_settings();

// Tests: the defaults of a fresh start.
void Reset_for_tests();

}  // namespace lirko::app_state
