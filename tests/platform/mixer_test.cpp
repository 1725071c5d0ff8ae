/*
 * Tests the virtual mixer that goes with the virtual microphone, turned on by LIRKO_VIRTUAL_MIC
 * and LIRKO_VIRTUAL_MIXER, and the mixer of the built-in synthesizer. The fixture writes the
 * microphone file in SetUp, records each mixer opened through it so TearDown closes them, and
 * offers helpers that find the microphone volume the way the program does and read or write one
 * unsigned control value. Tests go from device caps to lines to controls, as the mixer API
 * requires, then check values, change notices posted to windows, and error codes.
 */
#include "platform/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/base/error_texts.hpp"
#include "platform/audio/backends/synth.hpp"
#include "platform/audio/wave_in.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// Window_test supplies the windows that change notices are posted to and the Seen record they are
// read from.
class Mixer_test : public Window_test {
 protected:
  void SetUp() override {
    Window_test::SetUp();
    mic_path_ = Own_temp_path("_mic.wav");
    // Writes the WAV data the virtual microphone reads before its variable is set.
    std::ofstream(mic_path_, std::ios::binary) << Wave_bytes(11025, Ramp(100));
    Audio_test::Set_env("LIRKO_VIRTUAL_MIC", mic_path_.c_str());
    Audio_test::Set_env("LIRKO_VIRTUAL_MIXER", "1");
    // Both devices must be listed before any test runs.
    ASSERT_GE(waveInGetNumDevs(), 1u);
    ASSERT_GE(mixerGetNumDevs(), 1u);
  }
  void TearDown() override {
    // Closes what the tests left open; a test that closes a mixer itself removes it from opened_
    // first so it is not closed twice.
    for (HMIXER mixer : opened_) mixerClose(mixer);
    Audio_test::Set_env("LIRKO_VIRTUAL_MIC", nullptr);
    Audio_test::Set_env("LIRKO_VIRTUAL_MIXER", nullptr);
    std::remove(mic_path_.c_str());
    Window_test::TearDown();
  }

  // The mixer of the virtual microphone (wave-in device 0).
  HMIXER Open_for_microphone(HWND window) {
    HMIXER mixer = nullptr;
    // With a window, MIXER_CALLBACK_WINDOW asks for change notices there; MIXER_OBJECTF_WAVEIN
    // makes id 0 name wave-in device 0, not mixer 0.
    EXPECT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(window), 0,
                        MIXER_OBJECTF_WAVEIN | (window != nullptr ? MIXER_CALLBACK_WINDOW : 0)),
              MMSYSERR_NOERROR);
    opened_.push_back(mixer);
    return mixer;
  }

  // The microphone volume control, found as the program looks for it: the
  // recording destination's microphone source, its first VOLUME control.
  static DWORD Find_microphone_volume(HMIXER mixer) {
    MIXERCAPSA caps{};
    // The open handle stands in for the device id here.
    EXPECT_EQ(mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps), MMSYSERR_NOERROR);
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
      MIXERLINEA destination{};
      destination.cbStruct = sizeof destination;
      destination.dwDestination = d;
      EXPECT_EQ(mixerGetLineInfoA(mixer, &destination, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
                MMSYSERR_NOERROR);
      // Only the destination that feeds wave-in recording is searched.
      if (destination.Target.dwType != MIXERLINE_TARGETTYPE_WAVEIN) continue;
      for (DWORD s = 0; s < destination.cConnections; ++s) {
        // Copying the destination keeps cbStruct and dwDestination set, which the source query
        // needs.
        MIXERLINEA source = destination;
        source.dwSource = s;
        EXPECT_EQ(mixerGetLineInfoA(mixer, &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
                  MMSYSERR_NOERROR);
        if (source.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) continue;
        std::vector<MIXERCONTROLA> controls(source.cControls);
        // The braced member is the union holding a control ID or type; MIXER_GETLINECONTROLSF_ALL
        // does not use it.
        MIXERLINECONTROLSA asked{sizeof asked,     source.dwLineID,       {0},
                                 source.cControls, sizeof(MIXERCONTROLA), controls.data()};
        EXPECT_EQ(mixerGetLineControlsA(mixer, &asked, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
        for (const auto& c : controls)
          if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) return c.dwControlID;
      }
    }
    // 0 means not found; the tests assert it is not returned.
    return 0;
  }

  static MMRESULT Set(HMIXER mixer, DWORD control, DWORD value) {
    // One channel, one unsigned value.
    MIXERCONTROLDETAILS_UNSIGNED detail{value};
    MIXERCONTROLDETAILS details{sizeof details, control, 1, {nullptr}, sizeof detail, &detail};
    return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE);
  }
  static DWORD Get(HMIXER mixer, DWORD control) {
    MIXERCONTROLDETAILS_UNSIGNED detail{12345};
    MIXERCONTROLDETAILS details{sizeof details, control, 1, {nullptr}, sizeof detail, &detail};
    EXPECT_EQ(mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
    return detail.dwValue;
  }

  // Path of the microphone WAV file, removed in TearDown.
  std::string mic_path_;
  // Handles opened through the fixture, closed in TearDown.
  std::vector<HMIXER> opened_;
};

TEST_F(Mixer_test, The_virtual_microphone_has_a_volume_control_that_keeps_its_value) {
  HMIXER mixer = Open_for_microphone(nullptr);
  MIXERCAPSA caps{};
  ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko virtual mixer");
  const DWORD volume = Find_microphone_volume(mixer);
  ASSERT_NE(volume, 0u);

  MIXERCONTROLA control{};
  // Asks for one control by its ID, so no line ID is given.
  MIXERLINECONTROLSA asked{sizeof asked, 0, {volume}, 1, sizeof control, &control};
  ASSERT_EQ(mixerGetLineControlsA(mixer, &asked, MIXER_GETLINECONTROLSF_ONEBYID), MMSYSERR_NOERROR);
  EXPECT_EQ(control.Bounds.dwMinimum, 0u);
  EXPECT_EQ(control.Bounds.dwMaximum, 65535u);
  for (DWORD value : {0u, 45000u, 65535u}) {
    ASSERT_EQ(Set(mixer, volume, value), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(mixer, volume), value);
  }
  // One above the 65535 maximum is rejected.
  EXPECT_EQ(Set(mixer, volume, 65536), MIXERR_INVALVALUE);
}

TEST_F(Mixer_test, A_volume_set_by_one_client_posts_a_change_to_the_other_until_it_closes) {
  HWND first_window = Make_top(10, 10);
  HWND second_window = Make_top(10, 10);
  HMIXER first = Open_for_microphone(first_window);
  HMIXER second = Open_for_microphone(second_window);
  const DWORD volume = Find_microphone_volume(first);
  ASSERT_EQ(Set(first, volume, 30000), MMSYSERR_NOERROR);
  // The change notices are posted, so they are seen only once the queue is pumped.
  Pump();
  auto changes = Seen_of({MM_MIXM_CONTROL_CHANGE});
  ASSERT_EQ(changes.size(), 2u);  // each open mixer hears of it, the setter too
  bool second_told = false;
  for (const Seen& s : changes) {
    EXPECT_EQ(s.lparam, static_cast<LPARAM>(volume));
    if (s.window == second_window) {
      second_told = true;
      // wparam carries the receiving client's own handle; lparam, checked above, the control ID.
      EXPECT_EQ(s.wparam, reinterpret_cast<WPARAM>(second));
    }
  }
  EXPECT_TRUE(second_told);
  EXPECT_EQ(Get(second, volume), 30000u);

  ASSERT_EQ(mixerClose(second), MMSYSERR_NOERROR);
  // Already closed, so the fixture must not close it again.
  opened_.pop_back();
  // Forgets the earlier notices so only those from the next change count.
  seen.clear();
  Set(first, volume, 20000);
  Pump();
  changes = Seen_of({MM_MIXM_CONTROL_CHANGE});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].window, first_window);
}

TEST_F(Mixer_test, Playback_lines_show_their_volume_and_mute_controls) {
  HMIXER mixer = Open_for_microphone(nullptr);
  struct Case {
    DWORD component;
    DWORD query;
  };
  // The speakers destination is checked for mute (range 0..1), the synthesizer source for volume
  // (0..65535).
  for (const Case c : {Case{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_MUTE},
                       Case{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, MIXERCONTROL_CONTROLTYPE_VOLUME}}) {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = c.component;
    // Looked up by component type alone, with no destination or source index.
    ASSERT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA asked{sizeof asked, line.dwLineID, {c.query}, 1, sizeof control, &control};
    ASSERT_EQ(mixerGetLineControlsA(mixer, &asked, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    EXPECT_EQ(control.dwControlType, c.query);
    EXPECT_EQ(control.Bounds.dwMaximum, c.query == MIXERCONTROL_CONTROLTYPE_MUTE ? 1u : 65535u);
    // Writes the top of the range and reads it back.
    ASSERT_EQ(Set(mixer, control.dwControlID, control.Bounds.dwMaximum), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(mixer, control.dwControlID), control.Bounds.dwMaximum);
  }
}

TEST_F(Mixer_test, The_built_in_synthesizer_level_is_a_mixer_of_its_own_listed_last) {
  if (synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  // The synthesizer's mixer is the last device.
  const UINT last = mixerGetNumDevs() - 1;
  MIXERCAPSA caps{};
  ASSERT_EQ(mixerGetDevCapsA(last, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko built-in synthesizer");
  EXPECT_FALSE(Mixer_is_hardware(last));
  EXPECT_FALSE(Mixer_is_hardware(0));  // the virtual mixer

  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, last, 0, 0, 0), MMSYSERR_NOERROR);
  opened_.push_back(mixer);
  MIXERLINEA output{};
  output.cbStruct = sizeof output;
  // The zeroed struct asks for destination 0.
  ASSERT_EQ(mixerGetLineInfoA(mixer, &output, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_EQ(output.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  EXPECT_EQ(output.cControls, 0u);  // nothing of the desktop's own level
  MIXERLINEA line = output;
  // line keeps dwDestination and dwSource 0 from the copy, so this asks for the first source.
  ASSERT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER);
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA asked{sizeof asked,   line.dwLineID, {MIXERCONTROL_CONTROLTYPE_VOLUME}, 1,
                           sizeof control, &control};
  ASSERT_EQ(mixerGetLineControlsA(mixer, &asked, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
  // Starts at the top of the range.
  EXPECT_EQ(Get(mixer, control.dwControlID), 65535u);  // FluidSynth's own gain
  ASSERT_EQ(Set(mixer, control.dwControlID, 20000), MMSYSERR_NOERROR);
  EXPECT_EQ(Get(mixer, control.dwControlID), 20000u);
  // Puts the level back to full, as it was read above.
  ASSERT_EQ(Set(mixer, control.dwControlID, 65535), MMSYSERR_NOERROR);
}

TEST_F(Mixer_test, Bad_requests_get_their_result_codes) {
  HMIXER mixer = Open_for_microphone(nullptr);
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwDestination = 99;
  // There is no destination 99.
  EXPECT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_DESTINATION), MIXERR_INVALLINE);
  EXPECT_EQ(Set(mixer, 999, 1), MIXERR_INVALCONTROL);
  HMIXER other = nullptr;
  // 999 names no wave-in device.
  EXPECT_EQ(mixerOpen(&other, 999, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_BADDEVICEID);
  // One past the last mixer.
  EXPECT_EQ(mixerOpen(&other, mixerGetNumDevs(), 0, 0, 0), MMSYSERR_BADDEVICEID);
  ASSERT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
  // Already closed, so TearDown must not close it.
  opened_.clear();
  // The closed handle is refused by a line query and by a second close.
  EXPECT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
}

}  // namespace
}  // namespace lirko::testing
