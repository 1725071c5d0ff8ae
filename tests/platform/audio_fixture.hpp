// A temporary folder with the virtual devices' switches cleared before and
// after each test, simulated time stopped afterwards, and a WAVE writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/temp_dir.hpp"

namespace lirko::testing {

class Audio_test : public Temp_dir_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets (or, with nullptr, clears) an environment variable.

 public:
  static void Set_env(const char* name, const char* value);

 protected:
  // Writes a 16-bit mono PCM WAVE file and returns its path.
  std::string Write_wave(const std::string& name, int rate, const std::vector<std::int16_t>& samples) const;
};

// A file name in the temporary folder that is this test's own (tests may run
// side by side).
std::string Own_temp_path(const std::string& suffix);
// The bytes of a 16-bit mono PCM WAVE file.
std::string Wave_bytes(int rate, const std::vector<std::int16_t>& samples);
// Samples 0, 1, 2 ... count - 1: each one tells where it was in the file.
std::vector<std::int16_t> Ramp(int count);
// A sine of `frequency` Hz, amplitude 10000.
std::vector<std::int16_t> Sine(int rate, double frequency, int count);
// The number of the virtual MIDI output (LIRKO_VIRTUAL_MIDI set); a failure when none.
unsigned Virtual_midi_output();

}  // namespace lirko::testing
