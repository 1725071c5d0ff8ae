// A device closed (and opened again) by one thread while another one keeps
// using it, as the program closes the MIDI output at a stop while the tick
// still sends. Run under the sanitizers, these find uses of a freed device.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/audio/midi_out.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/audio/wave_in.hpp"
#include "platform/base/error_texts.hpp"
#include "tests/platform/audio_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

struct Device_kind {
  const char* name;
  std::function<void*()> open;
  std::function<MMRESULT(void*)> use;
  std::function<MMRESULT(void*)> close;
};

struct Counts {
  int used = 0;
  int refused = 0;
  int other = 0;
};

constexpr int rounds = 100;

// Uses whatever handle is current on another thread, over and over, while
// this thread opens and closes the device: each close comes while a use may run.
Counts Use_while_closing(const Device_kind& kind) {
  std::atomic<void*> current{nullptr};
  std::atomic<int> uses{0};
  std::atomic<bool> done{false};
  Counts counts;
  std::thread user([&] {
    while (!done) {
      void* handle = current.load();
      if (handle == nullptr) continue;
      const MMRESULT result = kind.use(handle);
      (result == MMSYSERR_NOERROR       ? counts.used
       : result == MMSYSERR_INVALHANDLE ? counts.refused
                                        : counts.other)++;
      ++uses;
    }
  });
  for (int round = 0; round < rounds; ++round) {
    void* handle = kind.open();
    if (handle == nullptr) break;
    current = handle;
    for (const int seen = uses; uses < seen + 2;) std::this_thread::yield();
    EXPECT_EQ(kind.close(handle), MMSYSERR_NOERROR);
  }
  done = true;
  user.join();
  return counts;
}

class Device_close_test : public Audio_test {
 protected:
  void SetUp() override {
    Audio_test::SetUp();
    Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
    Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
    Set_env("LIRKO_VIRTUAL_MIC", Write_wave("mic.wav", 11025, Ramp(100)).c_str());
    Set_env("LIRKO_VIRTUAL_MIXER", "1");
    // Devices are listed again when counted: the virtual ones come first.
    ASSERT_GE(midiOutGetNumDevs(), 1u);
    ASSERT_GE(waveInGetNumDevs(), 1u);
    ASSERT_GE(mixerGetNumDevs(), 1u);
    sim_clock::Start();
  }
};

TEST_F(Device_close_test, A_device_closed_while_another_thread_uses_it_refuses_the_later_uses) {
  static WAVEHDR header{};
  static char buffer[64];
  header = WAVEHDR{buffer, sizeof buffer, 0, 0, 0, 0, nullptr, 0};
  const Device_kind kinds[] = {
      {"MIDI output",
       [] {
         HMIDIOUT device = nullptr;
         return midiOutOpen(&device, 0, 0, 0, 0) == MMSYSERR_NOERROR ? device : nullptr;
       },
       [](void* device) { return midiOutShortMsg(static_cast<HMIDIOUT>(device), 0x00643C90); },
       [](void* device) { return midiOutClose(static_cast<HMIDIOUT>(device)); }},
      {"wave-in",
       [] {
         HWAVEIN device = nullptr;
         const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
         return waveInOpen(&device, 0, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR ? device : nullptr;
       },
       [](void* device) {
         const auto wave_in = static_cast<HWAVEIN>(device);
         const MMRESULT result = waveInPrepareHeader(wave_in, &header, sizeof header);
         return result != MMSYSERR_NOERROR ? result : waveInUnprepareHeader(wave_in, &header, sizeof header);
       },
       [](void* device) { return waveInClose(static_cast<HWAVEIN>(device)); }},
      {"mixer",
       [] {
         HMIXER mixer = nullptr;
         return mixerOpen(&mixer, 0, 0, 0, 0) == MMSYSERR_NOERROR ? mixer : nullptr;
       },
       [](void* mixer) {
         MIXERLINEA line{};
         line.cbStruct = sizeof line;
         return mixerGetLineInfoA(static_cast<HMIXER>(mixer), &line,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION);
       },
       [](void* mixer) { return mixerClose(static_cast<HMIXER>(mixer)); }},
  };
  int midi_sent = 0;
  for (const Device_kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const Counts counts = Use_while_closing(kind);
    EXPECT_GE(counts.used, rounds);
    EXPECT_EQ(counts.other, 0);
    if (&kind == &kinds[0]) midi_sent = counts.used;
  }
  // Every message the output took is in the recording, each on a line of its own.
  std::istringstream lines(Read_file("midi.txt"));
  std::string line;
  int recorded = 0;
  while (std::getline(lines, line) && line == "0 90 3C 64") ++recorded;
  EXPECT_TRUE(lines.eof()) << "mixed or cut line: " << line;
  EXPECT_EQ(recorded, midi_sent);
}

}  // namespace
}  // namespace lirko::testing
