/*
 * Tests mic_volume against the virtual mixer, reading and setting controls through a separate
 * mixer handle. The fixture points the virtual microphone at a short ramp and picks a mixer layout
 * by environment variable. It finds a control by asking for a line by component type and then for
 * one control of a given type on it. TearDown closes both the module's mixer and the fixture's
 * handle, then checks that no mixer is left open. Cases cover which control is taken as the
 * microphone volume, reopening, automatic lowering on clipping, broken or absent mixers, raising
 * playback lines, traces under the mixer switch, and window notices of changes.
 */
#include "voice/mic_volume.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/audio/backends/synth.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/base/message_box.hpp"
#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko {
namespace {

using namespace platform;

// A mixer line picked by its component type, and one of its controls by type.
struct Control_ref {
  // Mixer line component type used to find the line.
  DWORD component;
  // Control type looked up on that line.
  DWORD type;
};

// The volume on the microphone source line.
constexpr Control_ref microphone_source{MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
                                        MIXERCONTROL_CONTROLTYPE_VOLUME};
// The volume on the wave-in destination line, the recording line as a whole.
constexpr Control_ref recording_line{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERCONTROL_CONTROLTYPE_VOLUME};

// The virtual microphone (wave-in device 0) and its virtual mixer, looked at
// and set from outside as another program would.
class Mixer_volume_test : public testing::Audio_test {
 protected:
  void SetUp() override {
    Audio_test::SetUp();
    Set_env("LIRKO_VIRTUAL_MIC", Write_wave("mic.wav", 11025, testing::Ramp(100)).c_str());
    Set_env("LIRKO_VIRTUAL_MIXER", "1");
    Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
    log::Open();
    // Discards boxes from setup, so tests check only their own.
    Take_recorded_boxes();
  }
  void TearDown() override {
    mic_volume::Close_Mixer();
    if (outside_ != nullptr) mixerClose(outside_);
    // Both closes above must leave no mixer open.
    EXPECT_EQ(Open_mixer_count(), 0u);
    log::Reset_for_tests();
    debug_switches::Read_switches_from("");
    Audio_test::TearDown();
  }

  // Only the virtual devices: tests never touch a real sound card.
  bool Sound_cards_present() const { return mixerGetNumDevs() != (virtual_on_ ? 1u : 0u); }
  void Virtual_mixer(const char* layout) {
    Set_env("LIRKO_VIRTUAL_MIXER", layout);
    // Lets Sound_cards_present know whether one mixer or none is expected when no real card
    // exists.
    virtual_on_ = layout != nullptr;
  }

  // Opens on first use only; `device` matters for that first call, and later calls return the same
  // handle.
  HMIXER Outside(UINT device = 0) {
    if (outside_ == nullptr) {
      EXPECT_EQ(mixerOpen(&outside_, device, 0, 0, 0), MMSYSERR_NOERROR);
    }
    return outside_;
  }
  DWORD Control_id(Control_ref ref) {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwComponentType = ref.component;
    // A failed query is reported but not fatal: the zero-initialised control id is then returned.
    EXPECT_EQ(mixerGetLineInfoA(Outside(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLA control{};
    // Asks for exactly one control of `ref.type` on that line, written into `control`.
    MIXERLINECONTROLSA asked{sizeof asked, line.dwLineID, {ref.type}, 1, sizeof control, &control};
    EXPECT_EQ(mixerGetLineControlsA(Outside(), &asked, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    return control.dwControlID;
  }
  void Set(Control_ref ref, DWORD value) {
    MIXERCONTROLDETAILS_UNSIGNED detail{value};
    // One channel, one unsigned detail, no owner window.
    MIXERCONTROLDETAILS details{sizeof details, Control_id(ref), 1, {nullptr}, sizeof detail, &detail};
    ASSERT_EQ(mixerSetControlDetails(Outside(), &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  }
  DWORD Get(Control_ref ref) {
    // Preset so that a failed read shows as 12345 as well as an EXPECT failure.
    MIXERCONTROLDETAILS_UNSIGNED detail{12345};
    MIXERCONTROLDETAILS details{sizeof details, Control_id(ref), 1, {nullptr}, sizeof detail, &detail};
    EXPECT_EQ(mixerGetControlDetailsA(Outside(), &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
    return detail.dwValue;
  }
  std::string Log() {
    // The log is closed before the file is read; tests that trace again reopen it.
    log::Close();
    return Read_file("log.txt");
  }

  HMIXER outside_ = nullptr;
  bool virtual_on_ = true;
};

TEST_F(Mixer_volume_test, The_microphone_source_wins_over_the_recording_line_volume) {
  struct Case {
    const char* layout;
    Control_ref used;
    DWORD recording_after;  // the recording line's volume, set to 40000 before
  };
  // Layout "1" has a microphone source, which is used and leaves the recording line at 40000.
  // "no-microphone" has none, so the recording line is used and ends at 12345.
  for (const Case c : {Case{"1", microphone_source, 40000}, Case{"no-microphone", recording_line, 12345}}) {
    SCOPED_TRACE(c.layout);
    Virtual_mixer(c.layout);
    Set(recording_line, 40000);
    Set(c.used, 20000);
    ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
    EXPECT_FALSE(mic_volume::No_mixer());
    EXPECT_TRUE(mic_volume::Is_microphone_volume_control(Control_id(c.used)));
    EXPECT_EQ(mic_volume::Get_microphone_volume(), 20000);
    mic_volume::Set_microphone_volume(12345);
    EXPECT_EQ(Get(c.used), 12345u);
    EXPECT_EQ(Get(recording_line), c.recording_after);
    mic_volume::Close_Mixer();
    // The fixture handle is closed per case, so the next case's lookups reopen it under the new
    // layout.
    mixerClose(outside_);
    outside_ = nullptr;
  }
}

TEST_F(Mixer_volume_test, Opening_again_closes_the_mixer_opened_before) {
  ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
  ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
  // Reopening closed the previous mixer; no fixture handle was opened here, so the count is the
  // module's alone.
  EXPECT_EQ(Open_mixer_count(), 1u);
}

TEST_F(Mixer_volume_test, A_clipping_block_lowers_the_volume_by_a_tenth_when_the_option_is_on) {
  struct Case {
    std::int16_t level;
    bool automatic;
    DWORD volume;
    std::optional<std::uint16_t> lowered;  // also the fader's new value
  };
  // Lowering is volume * 0.9 rounded: 50000 → 45000, 65535 → 58981.5 → 58982, 1 → 0.9 → 1, 0 stays
  // 0. It takes a level of at least 32600, since 32599 leaves the volume, and the option must be
  // on.
  for (const Case c : {Case{32600, true, 50000, 45000}, Case{32767, true, 65535, 58982},
                       Case{32600, true, 15, 14},  // 13.5: halves away from zero
                       Case{32600, true, 1, 1}, Case{32600, true, 0, 0}, Case{32599, true, 50000, std::nullopt},
                       Case{32600, false, 50000, std::nullopt}}) {
    SCOPED_TRACE(::testing::Message() << c.level << " " << c.automatic << " " << c.volume);
    Set(microphone_source, c.volume);
    // Opened after the volume is set. Each reopen closes the previous open, so one module mixer
    // remains.
    ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
    EXPECT_EQ(mic_volume::Reduce_gain(c.level, c.automatic), c.lowered);
    // Unchanged when nothing was lowered.
    EXPECT_EQ(Get(microphone_source), c.lowered.value_or(c.volume));
  }
}

TEST_F(Mixer_volume_test, An_unreadable_volume_is_never_lowered_and_a_failed_set_is_fatal) {
  // With the "broken" layout, reading gives 0 and never lowers without a box, while a failed set
  // throws FATAL_ERROR with one box.
  Virtual_mixer("broken");
  ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
  EXPECT_EQ(mic_volume::Reduce_gain(32767, true), std::nullopt);
  EXPECT_EQ(mic_volume::Get_microphone_volume(), 0);
  EXPECT_TRUE(Take_recorded_boxes().empty());

  EXPECT_THROW(mic_volume::Set_microphone_volume(1000), common_types::FATAL_ERROR);
  const auto boxes = Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_EQ(boxes[0].text.rfind("Win_Audio.Set_Micro_Volume\n\r", 0), 0u) << boxes[0].text;
}

TEST_F(Mixer_volume_test, After_closing_the_volume_is_neither_read_nor_set) {
  ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
  // The id is taken while open. After closing, the module recognises no control, reads 0, and
  // neither sets nor lowers: 30000 stays.
  const DWORD control = Control_id(microphone_source);
  Set(microphone_source, 30000);
  mic_volume::Close_Mixer();
  EXPECT_TRUE(mic_volume::No_mixer());
  EXPECT_FALSE(mic_volume::Is_microphone_volume_control(control));
  EXPECT_EQ(mic_volume::Get_microphone_volume(), 0);
  mic_volume::Set_microphone_volume(100);
  EXPECT_EQ(mic_volume::Reduce_gain(32767, true), std::nullopt);
  EXPECT_EQ(Get(microphone_source), 30000u);
  EXPECT_EQ(Open_mixer_count(), 1u);  // the test's own handle only
}

TEST_F(Mixer_volume_test, Without_any_mixer_a_box_says_so) {
  Virtual_mixer(nullptr);
  // Real mixers would make the count non-zero, so the test only runs without them.
  if (Sound_cards_present()) GTEST_SKIP() << "this machine has sound cards";
  EXPECT_FALSE(mic_volume::Open_Mixer(0, nullptr));
  EXPECT_TRUE(mic_volume::No_mixer());
  const auto boxes = Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_EQ(boxes[0].text, "No mixer device detected on this machine");
}

TEST_F(Mixer_volume_test, Playback_lines_are_unmuted_and_turned_up_and_the_rest_left_alone) {
  if (Sound_cards_present()) GTEST_SKIP() << "this machine has sound cards";
  struct Case {
    Control_ref control;
    DWORD before;
    DWORD after;
  };
  // Speaker, headphone and synthesizer lines go to full volume and unmuted. The microphone and
  // recording volumes keep their values.
  const DWORD mute = MIXERCONTROL_CONTROLTYPE_MUTE;
  const DWORD volume = MIXERCONTROL_CONTROLTYPE_VOLUME;
  const Case cases[] = {
      {{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, volume}, 1000, 65535},
      {{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, mute}, 1, 0},
      {{MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, volume}, 0, 65535},
      {{MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, mute}, 1, 0},
      {{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, volume}, 2000, 65535},
      {{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, mute}, 1, 0},
      {microphone_source, 3000, 3000},
      {recording_line, 4000, 4000},
  };
  // The start values are set through the fixture handle before Raise_playback_volumes runs.
  for (const Case& c : cases) Set(c.control, c.before);
  mic_volume::Raise_playback_volumes();
  for (const Case& c : cases) EXPECT_EQ(Get(c.control), c.after) << c.control.component;
  EXPECT_EQ(Open_mixer_count(), 1u);  // the test's own handle only
  EXPECT_TRUE(Take_recorded_boxes().empty());
}

TEST_F(Mixer_volume_test, The_built_in_synthesizer_level_is_turned_up) {
  Virtual_mixer(nullptr);
  // The SoundFont override is removed, so the installed one is used; without one the test is
  // skipped.
  Set_env("LIRKO_SOUNDFONT", nullptr);
  if (synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  if (mixerGetNumDevs() != 1) GTEST_SKIP() << "this machine has sound cards";
  const Control_ref synth_volume{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, MIXERCONTROL_CONTROLTYPE_VOLUME};
  Set(synth_volume, 100);
  mic_volume::Raise_playback_volumes();
  EXPECT_EQ(Get(synth_volume), 65535u);
}

TEST_F(Mixer_volume_test, Mixer_traces_are_written_only_with_the_mixer_switch) {
  ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
  mic_volume::Close_Mixer();
  EXPECT_EQ(Log().find("Nombre de mixer:"), std::string::npos);

  log::Reset_for_tests();
  log::Open();
  debug_switches::Read_switches_from("mixer\n");
  ASSERT_TRUE(mic_volume::Open_Mixer(0, nullptr));
  // The id is formatted as the trace writes it, so it can be matched in the expected text.
  const std::string id = log::Image(Control_id(microphone_source));
  mic_volume::Close_Mixer();
  const std::string text = Log();
  // French trace text in windows-1252 bytes, one line per step with a tab before the newline.
  const std::string expected =
      "Nombre de mixer: 1\t\nMixer ouvert pour le device: 0\t\n"
      "Control pr\xEAt, ID=" +
      id + "\t\nMixer ferm\xE9\t\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(Mixer_volume_test, A_mixer_without_a_recording_volume_says_so_in_the_trace) {
  Virtual_mixer(nullptr);
  Set_env("LIRKO_SOUNDFONT", nullptr);
  if (synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  if (mixerGetNumDevs() != 1) GTEST_SKIP() << "this machine has sound cards";
  debug_switches::Read_switches_from("mixer\n");
  // The virtual microphone's mixer is then the first: the synthesizer's.
  EXPECT_FALSE(mic_volume::Open_Mixer(0, nullptr));
  EXPECT_TRUE(mic_volume::No_mixer());
  EXPECT_TRUE(Take_recorded_boxes().empty());
  EXPECT_NE(Log().find("Mixer ouvert pour le device: 0\t\nPas de control\t\n"), std::string::npos);
}

using Mixer_window_test = testing::Window_test;

// The main window follows the microphone volume while the mixer is open, and
// no longer once it is closed.
TEST_F(Mixer_window_test, The_window_hears_of_volume_changes_until_the_mixer_closes) {
  // This fixture writes its own wave file and sets and clears the variables by hand, removing the
  // file at the end.
  const std::string mic = testing::Own_temp_path("_mic.wav");
  std::ofstream(mic, std::ios::binary) << testing::Wave_bytes(11025, testing::Ramp(100));
  testing::Audio_test::Set_env("LIRKO_VIRTUAL_MIC", mic.c_str());
  testing::Audio_test::Set_env("LIRKO_VIRTUAL_MIXER", "1");
  HWND window = Make_top(10, 10);
  ASSERT_TRUE(mic_volume::Open_Mixer(0, window));
  // A change made through the module is delivered to the window passed to Open_Mixer.
  mic_volume::Set_microphone_volume(30000);  // as another program would: every client hears it
  Pump();
  const auto changes = Seen_of({MM_MIXM_CONTROL_CHANGE});
  ASSERT_EQ(changes.size(), 1u);
  // The notice's lparam carries the id of the changed control.
  EXPECT_TRUE(mic_volume::Is_microphone_volume_control(changes[0].lparam));

  mic_volume::Close_Mixer();
  // Cleared so only messages after the close are looked at.
  seen.clear();
  HMIXER other = nullptr;
  ASSERT_EQ(mixerOpen(&other, 0, 0, 0, 0), MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_UNSIGNED detail{20000};
  MIXERCONTROLDETAILS details{
      sizeof details, static_cast<DWORD>(changes[0].lparam), 1, {nullptr}, sizeof detail, &detail};
  EXPECT_EQ(mixerSetControlDetails(other, &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  mixerClose(other);
  Pump();
  EXPECT_TRUE(Seen_of({MM_MIXM_CONTROL_CHANGE}).empty());
  EXPECT_FALSE(mic_volume::Is_microphone_volume_control(changes[0].lparam));
  testing::Audio_test::Set_env("LIRKO_VIRTUAL_MIC", nullptr);
  testing::Audio_test::Set_env("LIRKO_VIRTUAL_MIXER", nullptr);
  std::filesystem::remove(mic);
}

}  // namespace
}  // namespace lirko
