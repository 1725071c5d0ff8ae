/*
 * Tests the MIDI output devices: a virtual output that writes each short message as a text line to
 * the file named by LIRKO_VIRTUAL_MIDI, and a built-in synthesizer listed before it only when a
 * SoundFont can be loaded. Environment variables are set per test through the audio fixture, and
 * sim_clock supplies the times written to the file. The synthesizer tests render samples directly
 * and measure the tone with Power_at, skipping when no SoundFont is installed.
 */
#include "platform/audio/midi_out.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/error_texts.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/audio/backends/synth.hpp"
#include "tests/platform/audio_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// Sample rate for every Synth here and for Power_at; rate / 4 frames is a quarter second.
constexpr int rate = 44100;

// Power of `samples` at `frequency` (Goertzel).
double Power_at(const std::vector<float>& samples, double frequency) {
  // Goertzel coefficient: at 440 Hz it is 2 * cos(2π * 440 / 44100), about 1.996; the loop keeps
  // only the last two filter states.
  const double k = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
  double s1 = 0;
  double s2 = 0;
  for (float x : samples) {
    const double s = x + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // Squared magnitude of that one frequency over all the samples.
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Renders one float per frame.
std::vector<float> Render(synth::Synth& synthesizer, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  synthesizer.Render(out.data(), frames);
  return out;
}

using Midi_out_test = Audio_test;

TEST_F(Midi_out_test, The_virtual_output_appends_every_message_with_its_time) {
  // A SoundFont that cannot load leaves the virtual output as device 0.
  Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
  Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
  // Text already in the file must survive: the output appends.
  Write_file("midi.txt", "earlier run\n");
  sim_clock::Start();
  ASSERT_GE(midiOutGetNumDevs(), 1u);
  MIDIOUTCAPSA caps{};
  ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko virtual MIDI output");
  EXPECT_NE(caps.wTechnology, MOD_MIDIPORT);  // the program only takes synthesizers
  EXPECT_GT(caps.wVoices, 0);

  HMIDIOUT device = nullptr;
  ASSERT_EQ(midiOutOpen(&device, 0, 0, 0, 0), MMSYSERR_NOERROR);
  // Times in the file come from the simulated clock: 250 here, 255 after the next advance.
  sim_clock::Advance(250);
  // The low byte is the status and is written first: 0x00643C90 becomes 90 3C 64.
  EXPECT_EQ(midiOutShortMsg(device, 0x00643C90), MMSYSERR_NOERROR);  // note on 60
  sim_clock::Advance(5);
  // The line repeats the status 90 carried over from the previous message.
  midiOutShortMsg(device, 0x0000003C);  // running status: note 60, velocity 0
  // Only the status and one data byte are written for this kind: C5 07.
  midiOutShortMsg(device, 0x000007C5);  // program change: two bytes
  midiOutShortMsg(device, 0x004000E0);  // pitch bend, data bytes in order
  ASSERT_EQ(midiOutClose(device), MMSYSERR_NOERROR);
  // One line per message: the time, then its bytes in hex.
  EXPECT_EQ(Read_file("midi.txt"), "earlier run\n250 90 3C 64\n255 90 3C 00\n255 C5 07\n255 E0 00 40\n");
}

TEST_F(Midi_out_test, Messages_sent_from_two_threads_at_once_are_recorded_as_whole_lines) {
  // The player's tick and a test note from the main thread share the device.
  Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
  Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
  sim_clock::Start();
  HMIDIOUT device = nullptr;
  ASSERT_EQ(midiOutOpen(&device, 0, 0, 0, 0), MMSYSERR_NOERROR);
  // Many messages per thread so the two threads' writes overlap.
  constexpr int each = 20000;
  auto send = [device](DWORD message) {
    for (int i = 0; i < each; ++i) midiOutShortMsg(device, message);
  };
  std::thread tick(send, 0x00643C90);
  send(0x000007C5);
  tick.join();
  ASSERT_EQ(midiOutClose(device), MMSYSERR_NOERROR);

  std::istringstream lines(Read_file("midi.txt"));
  int notes = 0;
  int programs = 0;
  std::string mixed;
  for (std::string line; std::getline(lines, line);) {
    // A bool adds as 0 or 1.
    notes += line == "0 90 3C 64";
    programs += line == "0 C5 07";
    // Keeps the first line that is neither message, so a failure prints it.
    if (line != "0 90 3C 64" && line != "0 C5 07" && mixed.empty()) mixed = line;
  }
  EXPECT_EQ(mixed, "");
  EXPECT_EQ(notes, each);
  EXPECT_EQ(programs, each);
}

TEST_F(Midi_out_test, The_built_in_synthesizer_is_listed_first_only_with_a_soundfont) {
  if (synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
  const UINT with = midiOutGetNumDevs();
  MIDIOUTCAPSA caps{};
  ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko built-in synthesizer");
  EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
  EXPECT_GT(caps.wVoices, 0);
  ASSERT_EQ(midiOutGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko virtual MIDI output");

  // Pointing the SoundFont at a text file removes the synthesizer, and the virtual output moves up
  // to device 0.
  Set_env("LIRKO_SOUNDFONT", Path("midi.txt").c_str());  // not a SoundFont
  EXPECT_EQ(midiOutGetNumDevs(), with - 1);
  ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko virtual MIDI output");
}

TEST_F(Midi_out_test, Without_fluidsynth_the_built_in_synthesizer_is_missing_as_without_a_soundfont) {
  // FluidSynth is opened once per process, so its absence is tried in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto missing = [this] {
    Set_env("LIRKO_FLUIDSYNTH", "libno-such-fluidsynth.so.3");
    Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
    MIDIOUTCAPSA caps{};
    // All must hold: no SoundFont found, a Synth that cannot start, and only the virtual output
    // listed.
    return synth::Soundfont_path().empty() && !synth::Synth("/no/such.sf2", rate).ok() &&
           midiOutGetNumDevs() == 1 && midiOutGetDevCapsA(0, &caps, sizeof caps) == MMSYSERR_NOERROR &&
           std::string(caps.szPname) == "Lirko virtual MIDI output";
  };
  // missing runs in the child; its result becomes the exit code.
  EXPECT_EXIT(std::exit(missing() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(Midi_out_test, The_synthesizer_sounds_a_note_on_at_its_frequency_and_stops_it) {
  const std::string soundfont = synth::Soundfont_path();
  if (soundfont.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  synth::Synth synthesizer(soundfont, rate);
  ASSERT_TRUE(synthesizer.ok());
  // Baseline at 440 Hz before any note.
  const double silence = Power_at(Render(synthesizer, rate / 4), 440);

  synthesizer.Send(0x007F4590);  // note on, A4 (440 Hz), velocity 127
  const auto note = Render(synthesizer, rate / 2);
  const double at_note = Power_at(note, 440);
  // Adding 1e-6 keeps the bound above zero when the baseline is exactly silent.
  EXPECT_GT(at_note, 1e3 * (silence + 1e-6));
  EXPECT_GT(at_note, 20 * Power_at(note, 370));  // between the harmonics: much weaker

  synthesizer.Send(0x00004580);  // note off
  // One second is rendered and dropped so only what remains after the release is measured.
  Render(synthesizer, rate);     // the release dies away
  EXPECT_LT(Power_at(Render(synthesizer, rate / 4), 440), at_note / 1e3);
}

TEST_F(Midi_out_test, The_synthesizer_level_scales_its_output) {
  const std::string soundfont = synth::Soundfont_path();
  if (soundfont.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  synth::Synth full(soundfont, rate);
  synth::Synth half(soundfont, rate);
  half.Set_level(0.5);
  for (synth::Synth* s : {&full, &half}) s->Send(0x007F4590);  // note on, A4
  // Power goes with the square of amplitude: 0.5 * 0.5 = 0.25.
  const double ratio = Power_at(Render(half, rate / 4), 440) / Power_at(Render(full, rate / 4), 440);
  EXPECT_NEAR(ratio, 0.25, 0.02);  // half the amplitude
}

TEST_F(Midi_out_test, Opens_once_at_a_time_and_answers_bad_requests) {
  Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
  Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
  const UINT count = midiOutGetNumDevs();
  HMIDIOUT device = nullptr;
  HMIDIOUT second = nullptr;
  MIDIOUTCAPSA caps{};
  // Device IDs run from 0 to count - 1, so count is the first bad one.
  EXPECT_EQ(midiOutGetDevCapsA(count, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(midiOutOpen(&device, count, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(midiOutOpen(&device, 0, 0, 0, 0x00010000), MMSYSERR_INVALFLAG);
  ASSERT_EQ(midiOutOpen(&device, 0, 0, 0, 0), MMSYSERR_NOERROR);
  // A second open fails while the first is still open.
  EXPECT_EQ(midiOutOpen(&second, 0, 0, 0, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(midiOutShortMsg(device, 0x3C), MMSYSERR_INVALPARAM);  // no running status yet
  ASSERT_EQ(midiOutClose(device), MMSYSERR_NOERROR);
  // The closed handle is no longer accepted.
  EXPECT_EQ(midiOutShortMsg(device, 0x00643C90), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(midiOutOpen(&second, 0, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(second), MMSYSERR_NOERROR);
}

TEST_F(Midi_out_test, The_built_in_synthesizer_opens_and_plays_without_an_audio_output) {
  if (synth::Soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  ASSERT_GE(midiOutGetNumDevs(), 1u);
  for (int round = 0; round < 2; ++round) {  // closed and opened again, as at a song change
    HMIDIOUT device = nullptr;
    ASSERT_EQ(midiOutOpen(&device, 0, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(device, 0x00643C90), MMSYSERR_NOERROR);
    // Reset is accepted with a note still sounding.
    EXPECT_EQ(midiOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(device), MMSYSERR_NOERROR);
  }
}

}  // namespace
}  // namespace lirko::testing
