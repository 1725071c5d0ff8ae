/*
 * Gives audio tests a temporary folder in which every virtual-device environment switch is cleared
 * before and after each test, plus helpers that build WAVE bytes and sample series. SetUp calls
 * the base Temp_dir_test first and TearDown calls it last, so the folder exists while the switches
 * and the simulated clock are handled. Write_wave stores the bytes from Wave_bytes in the test
 * folder and returns their path. Own_temp_path names files in one folder shared by the whole
 * process.
 */
#include "tests/platform/audio_fixture.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "platform/audio/midi_out.hpp"
#include "tests/common/temp_dir.hpp"
#include "platform/audio/sim_clock.hpp"

namespace lirko::testing {
namespace {

// Each variable a test may set; SetUp and TearDown clear every one, so a value left by one test
// never reaches the next.
constexpr const char* switches[] = {
    "LIRKO_VIRTUAL_MIC",  "LIRKO_VIRTUAL_MIC_ONCE", "LIRKO_VIRTUAL_MIC_SYNC", "LIRKO_VIRTUAL_MIC_LOST_AFTER",
    "LIRKO_VIRTUAL_MIDI", "LIRKO_VIRTUAL_MIXER",    "LIRKO_SOUNDFONT"};

// Appends v with the low byte first: 0x12345678 is written as 78 56 34 12, the order the WAVE
// header fields use.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}

}  // namespace

void Audio_test::SetUp() {
  Temp_dir_test::SetUp();
  for (const char* name : switches) Set_env(name, nullptr);
}

void Audio_test::TearDown() {
  // Stops the simulated clock that a test may have started before its switches are cleared.
  platform::sim_clock::Stop();
  for (const char* name : switches) Set_env(name, nullptr);
  Temp_dir_test::TearDown();
}

void Audio_test::Set_env(const char* name, const char* value) {
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
}

std::string Audio_test::Write_wave(const std::string& name, int rate,
                                   const std::vector<std::int16_t>& samples) const {
  Write_file(name, Wave_bytes(rate, samples));
  return Path(name);
}

namespace {

// A folder of this process's own, removed at its end: two runs of the tests at
// the same time (two build folders) never share a file.
struct Process_folder {
  std::filesystem::path path = Make_unique_temp_dir("lirko_audio");
  ~Process_folder() {
    std::error_code ignored;
    // Errors are ignored, since a destructor run at the end of the process has no caller to report
    // them to.
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string Own_temp_path(const std::string& suffix) {
  // A function-local static, so the folder is made at the first call and removed when the process
  // ends.
  static const Process_folder folder;
  // current_test_info is null outside a running test, so this may only be called from inside one.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // For suite Foo, test Bar and suffix ".wav" this gives <folder>/lirko_Foo_Bar.wav.
  return (folder.path / (std::string("lirko_") + info->test_suite_name() + "_" + info->name() + suffix))
      .string();
}

std::string Wave_bytes(int rate, const std::vector<std::int16_t>& samples) {
  std::string bytes = "RIFF";
  // The RIFF size counts everything after this field, which is 36 header bytes plus the data: 100
  // samples give 236.
  Put32(bytes, static_cast<std::uint32_t>(36 + samples.size() * 2));
  bytes += "WAVEfmt ";
  Put32(bytes, 16);
  Put16(bytes, 1);  // PCM
  Put16(bytes, 1);  // mono
  Put32(bytes, static_cast<std::uint32_t>(rate));
  // Byte rate is one channel of two bytes per sample, so 11025 Hz gives 22050.
  Put32(bytes, static_cast<std::uint32_t>(rate * 2));
  Put16(bytes, 2);
  Put16(bytes, 16);
  bytes += "data";
  Put32(bytes, static_cast<std::uint32_t>(samples.size() * 2));
  // Negative samples keep their two's-complement bits through the unsigned cast, so -1 is written
  // FF FF.
  for (std::int16_t s : samples) Put16(bytes, static_cast<std::uint16_t>(s));
  return bytes;
}

std::vector<std::int16_t> Ramp(int count) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  // Values stay exact only while count is at most 32768, because larger indexes wrap in the int16
  // cast.
  for (int i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
  return samples;
}

std::vector<std::int16_t> Sine(int rate, double frequency, int count) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * frequency * i / rate)));
  return samples;
}

unsigned Virtual_midi_output() {
  // Matches by product name and returns the first index whose name fits.
  for (platform::UINT i = 0; i < platform::midiOutGetNumDevs(); ++i) {
    platform::MIDIOUTCAPSA caps{};
    platform::midiOutGetDevCapsA(i, &caps, sizeof caps);
    if (std::strcmp(caps.szPname, "Lirko virtual MIDI output") == 0) return i;
  }
  // ADD_FAILURE marks the test failed but lets it go on, so 0 is still returned as an index.
  ADD_FAILURE() << "no virtual MIDI output";
  return 0;
}

}  // namespace lirko::testing
