/*
 * Tests capture through the fixture: each test points the virtual microphone at a generated wave,
 * starts capture, advances simulated time and checks the analysis clock, the drawn levels, the hop
 * count, recorded message boxes and the log. `per_buffer`, half of Block_length, is the number of
 * samples in one buffer. At 22050 Hz with the classic method that is 1024, as the 2048 bytes per
 * buffer in the recording show. Expected clocks count whole buffers only, the skipped first one
 * included, and go through Clock_after. Cases cover restarts at other rates, pausing, device
 * checks by name, lost devices and overruns, stale or foreign buffer messages, failures while
 * handling a buffer, the level formula and fatal start failures.
 */
#include "voice/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "tests/voice/capture_fixture.hpp"
#include "voice/running_clock.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko {
namespace {

using namespace platform;
using testing::Capture_test;

// A loud 440 Hz tone: every analysed buffer gives history entries.
std::vector<std::int16_t> Tone(int rate) { return testing::Sine(rate, 440.0, rate); }

int Lines_with(const std::string& text, const std::string& part) {
  int count = 0;
  // Counts every occurrence of `part`, overlapping ones included, since the search resumes one
  // character after each hit.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class Capture_device_test : public Capture_test {};

TEST_F(Capture_device_test, Every_start_reopens_the_device_and_only_counts_its_first_buffer_on_the_clock) {
  Use_microphone(22050, Tone(22050));
  // The parameters dialog may change the rate between two starts.
  for (int rate : {22050, 44100, 11025, 22050}) {
    SCOPED_TRACE(rate);
    // Samples per buffer at this rate, used to turn elapsed time into whole buffers.
    const std::int64_t per_buffer = Block_length(rate) / 2;
    levels.clear();
    hops = 0;
    Start(rate);
    Run(100);  // two buffers at every rate
    // Both buffers count on the clock, but only the second is analysed, hence a single level.
    EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(rate, 2 * per_buffer));
    EXPECT_EQ(levels.size(), 1u);
    EXPECT_GT(hops, 0);
    Run(1000);
    // Example at 22050 Hz: 1100 * 22050 / 1000 = 24255 samples, / 1024 = 23 whole buffers, giving
    // 23552 samples; the partial buffer is not counted.
    EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(rate, (1100 * rate / 1000 / per_buffer) * per_buffer));
    capture::Stop_capture();
    const std::int32_t stopped_at = pitch_analysis::Get_clock();
    Run(500);
    // Once stopped, further simulated time leaves the clock where it was.
    EXPECT_EQ(pitch_analysis::Get_clock(), stopped_at);
  }
  capture::Stop_capture();  // stopping twice is harmless
  EXPECT_TRUE(Take_recorded_boxes().empty());
}

TEST_F(Capture_device_test, Paused_analysis_keeps_the_clock_running_without_history_or_recording) {
  Use_microphone(22050, Tone(22050));
  // Recording is started before capture, so the file receives every analysed buffer.
  ASSERT_TRUE(pitch_analysis::Start_recording(Path("voice"), 22050));
  Start(22050);
  Run(100);  // the skipped buffer and one analysed
  const int hops_before = hops;
  const std::int32_t newest = voice_history::Newest_pitch_time();
  capture::Set_analysis_paused(true);
  Run(1000);
  // 23 * 1024 samples: all whole buffers in 1100 ms still move the clock while paused.
  EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(22050, 23 * 1024));
  EXPECT_EQ(hops, hops_before);
  EXPECT_EQ(levels.size(), 1u);
  EXPECT_EQ(voice_history::Newest_pitch_time(), newest);

  capture::Set_analysis_paused(false);
  Run(100);
  // The level from before the pause plus two more: 1200 ms give 25 whole buffers against 23 at the
  // pause.
  EXPECT_EQ(levels.size(), 3u);
  EXPECT_GT(hops, hops_before);
  // The recording is closed before the file is read.
  pitch_analysis::Close_recording();
  // Only the three analysed buffers are in the file.
  EXPECT_EQ(Read_file("voice.wav").size(), 44u + 3 * 2048);
}

TEST_F(Capture_device_test, Check_config_wants_both_devices_under_exactly_their_names) {
  Use_microphone(22050, Tone(22050));
  Set_env("LIRKO_SOUNDFONT", "/no/such.sf2");
  Set_env("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str());
  const std::string mic = "Lirko virtual microphone";
  const std::string midi = "Lirko virtual MIDI output";
  struct Case {
    const char* what;
    capture::Devices devices;
    // Expected result of Check_devices.
    bool ok;
    // Whether exactly one error box is expected.
    bool box;
    // Whether `no_midi_device` is expected to come back false.
    bool midi_answered;
  } const cases[] = {
      {"both as chosen", {0, mic, 0, midi}, true, false, true},
      {"one character of the microphone differs", {0, "Lirko virtual microphonE", 0, midi}, false, false, false},
      {"the microphone name one longer", {0, mic + " ", 0, midi}, false, false, false},
      {"the microphone name one shorter", {0, mic.substr(1), 0, midi}, false, false, false},
      {"one character of the MIDI output differs", {0, mic, 0, "Lirko virtual MIDI outpuT"}, false, false, true},
      {"a MIDI output that is gone", {0, mic, 3, midi}, false, true, false},
      {"a microphone that is gone", {4, mic, 0, midi}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every check lists the devices afresh, as a new run would.
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    ASSERT_EQ(midiOutGetNumDevs(), 1u);
    // Set true before each call, so a false afterwards can only come from Check_devices.
    bool no_midi_device = true;
    EXPECT_EQ(capture::Check_devices(c.devices, no_midi_device), c.ok);
    EXPECT_EQ(no_midi_device, !c.midi_answered);
    const auto boxes = Take_recorded_boxes();
    // A name that differs by one character or one length gives false with no box. A missing index
    // gives the MIDI error box, whichever device it is.
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].caption, "Error in the MIDI device");
      EXPECT_EQ(boxes[0].text, "No MIDI device could be found on this computer");
      // The missing-device case also logs the error code.
      EXPECT_NE(Read_file("log.txt").find("\tMMSYSERR_BADDEVICEID\n"), std::string::npos);
    }
  }
  // A computer without any microphone: only the MIDI output is checked.
  Set_env("LIRKO_VIRTUAL_MIC", "none");
  bool no_midi_device = true;
  // With the microphone disabled, microphone index 4 is not rejected and only the MIDI side
  // decides.
  EXPECT_TRUE(capture::Check_devices({4, mic, 0, midi}, no_midi_device));
  EXPECT_FALSE(no_midi_device);
  EXPECT_TRUE(Take_recorded_boxes().empty());
}

TEST_F(Capture_device_test, A_device_that_goes_away_is_reported_once_while_an_overrun_is_recovered) {
  struct Case {
    const char* what;
    const char* lost_after;  // seconds
    // Time advanced without pumping, so completed buffers pile up in the queue unhandled.
    int stall_ms;            // nothing handled: the buffers wait, the rest of the sound is dropped
    bool lost;
  } const cases[] = {
      {"the queue ran dry for a second", nullptr, 1000, false},
      {"the microphone was unplugged", "0.5", 0, true},
  };
  Use_microphone(22050, Tone(22050));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set_env("LIRKO_VIRTUAL_MIC_LOST_AFTER", c.lost_after);
    Start(22050);
    Run(200);
    sim_clock::Advance(c.stall_ms);
    Run(1000);
    // An unplugged microphone ends capture with exactly one notice to the main window, while a
    // stall is recovered and capture continues.
    EXPECT_EQ(capture::Is_capturing(), !c.lost);
    EXPECT_EQ(Microphone_lost_notices(), c.lost ? 1 : 0);
    const std::int32_t clock = pitch_analysis::Get_clock();
    const std::size_t analysed = levels.size();
    Run(500);
    // After the case, the clock and levels keep growing only if capture survived.
    EXPECT_EQ(pitch_analysis::Get_clock() > clock, !c.lost);
    EXPECT_EQ(levels.size() > analysed, !c.lost);
    EXPECT_TRUE(Take_recorded_boxes().empty());
    // Stopped at the end of each case, so the next Start opens the device afresh.
    capture::Stop_capture();
  }
}

// The precise method's buffers are a quarter as long: its queue is four times
// longer, so that a main thread busy for 0.4 s loses no sound with either method.
TEST_F(Capture_device_test, A_stall_shorter_than_half_a_second_loses_no_sound_with_either_method) {
  Use_microphone(22050, Tone(22050));
  for (const auto method : {pitch_analysis::Method::classic, pitch_analysis::Method::precise}) {
    SCOPED_TRACE(static_cast<int>(method));
    const std::int64_t per_buffer = Block_length(22050, method) / 2;
    Start(22050, method);
    Run(200);
    sim_clock::Advance(400);  // nothing handled: the buffers wait in the queue
    Run(500);
    // 200 + 400 + 500 = 1100 ms. The same whole-buffer count as without a stall shows that no
    // buffer was lost while the queue waited.
    EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(22050, 1100 * 22050 / 1000 / per_buffer * per_buffer));
    capture::Stop_capture();
  }
}

// The player's tick reads the running clock between buffers: with buffers of
// 12 or 46 ms it follows the device time within a buffer and never goes back.
TEST_F(Capture_device_test, The_running_clock_follows_the_device_time_with_either_buffer_length) {
  Use_microphone(44100, Tone(44100));
  for (const auto method : {pitch_analysis::Method::classic, pitch_analysis::Method::precise}) {
    SCOPED_TRACE(static_cast<int>(method));
    // The length of one buffer in ms at 44100 Hz, used as the allowed lag.
    const double buffer_ms = Block_length(44100, method) / 2 * 1000.0 / 44100;
    Start(44100, method);
    Run(200);
    const std::int32_t start = running_clock::Now();
    std::int32_t previous = start, most_apart = 0;
    for (int ms = 1; ms <= 1000; ++ms) {
      Run(1);
      const std::int32_t now = running_clock::Now();
      EXPECT_GE(now, previous);
      previous = now;
      // How far the clock's growth since `start` has strayed from the milliseconds actually
      // elapsed.
      most_apart = std::max(most_apart, std::abs(now - start - ms));
    }
    // One buffer plus 1 ms for rounding.
    EXPECT_LE(most_apart, buffer_ms + 1);
    capture::Stop_capture();
  }
}

TEST_F(Capture_device_test, Buffers_handed_back_before_a_restart_never_reach_the_new_capture) {
  Use_microphone(22050, Tone(22050));
  Start(22050);
  sim_clock::Advance(500);  // ten buffers wait in the queue, unhandled
  capture::Stop_capture();
  // Restarted without pumping, so the old capture's buffers are still queued.
  Start(22050);
  const std::int32_t clock = pitch_analysis::Get_clock();
  // Handling the stale buffers must leave the new capture's clock unchanged.
  Pump();
  EXPECT_EQ(pitch_analysis::Get_clock(), clock);
  Run(50);  // the new start's first buffer uses the skip
  // The new first buffer moves the clock by 1024 samples, but it is not analysed, so `levels`
  // stays empty.
  EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(22050, 1024));
  EXPECT_TRUE(levels.empty());
  Run(50);
  EXPECT_EQ(levels.size(), 1u);
  EXPECT_TRUE(Take_recorded_boxes().empty());
}

TEST_F(Capture_device_test, Data_messages_of_another_device_or_buffer_are_ignored) {
  Use_microphone(22050, Tone(22050));
  Start(22050);
  // The genuine first buffer, held back unhandled so it can be reposted and varied.
  const MSG real = Take_buffer_message();
  const std::int32_t clock = pitch_analysis::Get_clock();
  std::vector<char> memory(2048, 1);
  // A header flagged done and prepared with 2048 bytes recorded, so only its identity differs from
  // a real buffer.
  WAVEHDR foreign{memory.data(), 2048, 2048, 1, WHDR_DONE | WHDR_PREPARED, 0, nullptr, 0};
  const HWND data = capture::Capture_window();
  // A wrong device value, a foreign header and a zero device are posted; none of them may move the
  // clock.
  PostMessageA(data, MM_WIM_DATA, real.wParam + 8, real.lParam);
  PostMessageA(data, MM_WIM_DATA, real.wParam, reinterpret_cast<LPARAM>(&foreign));
  PostMessageA(data, MM_WIM_DATA, 0, real.lParam);
  Pump();
  EXPECT_EQ(pitch_analysis::Get_clock(), clock);
  // Reposting the genuine message is handled: the skipped first buffer adds its 1024 samples.
  PostMessageA(data, MM_WIM_DATA, real.wParam, real.lParam);
  Pump();
  EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(22050, 1024));
  capture::Stop_capture();
  PostMessageA(data, MM_WIM_DATA, real.wParam, real.lParam);  // the device is closed now
  Pump();
  EXPECT_EQ(pitch_analysis::Get_clock(), Clock_after(22050, 1024));
  EXPECT_TRUE(Take_recorded_boxes().empty());
}

// Stands in for a level display that fails on every call.
void Throw_on_level(std::int16_t) { throw std::runtime_error("display broke"); }

TEST_F(Capture_device_test, A_buffer_whose_handling_fails_is_still_handed_back) {
  struct Case {
    const char* what;
    bool clock_worn_out;  // fails before the buffer would go back
    int failures;         // in one second: 21 buffers
  } const cases[] = {
      {"the clock has run for 24.8 days", true, 21},
      {"the display fails after the hand-back", false, 20},
  };
  Use_microphone(22050, Tone(22050));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log::Reset_for_tests();
    Start(22050);
    if (c.clock_worn_out) {
      // 20 ms short of what a 32-bit clock in ms holds: the next buffer passes it.
      const auto p = analyser->Parameters();
      // Places the clock 20 ms below INT32_MAX, less the classic start offset of fft_size +
      // block_length. That is about 4.7e10 samples at 22050 Hz.
      std::int64_t samples = (std::int64_t{INT32_MAX} - 20) * 22050 / 1000 - p.fft_size - p.block_length;
      // Advance_clock takes an int32, so the total is fed in chunks of at most INT32_MAX: 23 calls
      // here.
      for (; samples > 0; samples -= INT32_MAX) {
        analyser->Advance_clock(static_cast<std::int32_t>(std::min<std::int64_t>(samples, INT32_MAX)));
      }
    } else {
      pitch_analysis::Connections throwing;
      throwing.draw_level = Throw_on_level;
      analyser->Connect(throwing);
    }
    Run(1000);
    const std::string log = Read_file("log.txt");
    // One log entry per failure. The worn-out clock fails on all 21 buffers of the second, the
    // skipped one too; the display fails on 20, as the skipped buffer draws no level.
    EXPECT_EQ(Lines_with(log, c.clock_worn_out ? "CONSTRAINT_ERROR" : "display broke"), c.failures);
    EXPECT_TRUE(Take_recorded_boxes().empty());
    capture::Stop_capture();
  }
}

TEST_F(Capture_device_test, The_level_is_the_largest_magnitude_with_minus_32768_as_32767) {
  struct Case {
    std::vector<std::int16_t> pattern;
    std::int16_t level;
  } const cases[] = {
      {{0, -32768, 0, 5}, 32767},
      {{-5, 3, 0, 2}, 5},
      {{32767, -32767}, 32767},
      {{0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> samples;
    while (samples.size() < 22050) samples.insert(samples.end(), c.pattern.begin(), c.pattern.end());
    Use_microphone(22050, samples);
    levels.clear();
    Start(22050);
    Run(100);
    ASSERT_EQ(levels.size(), 1u);
    // -32768 has no positive int16 counterpart, so its magnitude is reported as 32767.
    EXPECT_EQ(levels[0], c.level) << c.pattern[0] << " " << c.pattern.size();
    capture::Stop_capture();
  }
}

TEST_F(Capture_device_test, A_buffer_with_no_bytes_is_silence_and_leaves_the_clock) {
  Use_microphone(22050, Tone(22050));
  Start(22050);
  Run(50);  // the skipped buffer
  const MSG msg = Take_buffer_message();
  // The second buffer's header is emptied and passed straight to the handler instead of through
  // the queue.
  reinterpret_cast<WAVEHDR*>(msg.lParam)->dwBytesRecorded = 0;
  const std::int32_t clock = pitch_analysis::Get_clock();
  capture::On_capture_buffer(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  EXPECT_EQ(pitch_analysis::Get_clock(), clock);
  ASSERT_EQ(levels.size(), 1u);
  // An empty buffer still draws one level, 0, while the clock stays put.
  EXPECT_EQ(levels[0], 0);
  Run(1000);  // it went back with the others
  EXPECT_EQ(levels.size(), 22u);
}

TEST_F(Capture_device_test, Mixer_traces_of_start_and_stop_are_written_in_windows_1252) {
  for (bool traced : {true, false}) {
    SCOPED_TRACE(traced);
    log::Reset_for_tests();
    log::Open();
    debug_switches::Read_switches_from(traced ? "mixer\n" : "");
    Use_microphone(22050, Tone(22050));
    Start(22050);
    capture::Stop_capture();
    const std::string log = Read_file("log.txt");
    // The literal is split after "\xE9" because a following "e" would otherwise be read as part of
    // the hex escape.
    EXPECT_EQ(Lines_with(log,
                         "\tLecture audio d\xE9marr\xE9"
                         "e\t\n"),
              traced ? 1 : 0);
    EXPECT_EQ(Lines_with(log,
                         "\tLecture audio arr\xEAt\xE9"
                         "e\t\n"),
              traced ? 1 : 0);
  }
}

TEST_F(Capture_device_test, A_start_that_fails_reports_once_and_ends_the_program) {
  Use_microphone(22050, Tone(22050));
  // A local analyser with 2048-byte blocks; device 5 does not exist on the virtual setup.
  pitch_analysis::Analyser analyser(22050, 2048, pitch_analysis::Method::classic);
  capture::Start_capture(analyser, 5, 22050, 2048);  // no such device
  const auto boxes = Take_recorded_boxes();
  // Two boxes: first the waveInOpen failure, then the fatal-error notice.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_EQ(boxes[0].text.rfind("Win_Audio.Start_lecture: waveInOpen\n\r", 0), 0u);
  EXPECT_EQ(boxes[1].caption, "Error !");
  EXPECT_THAT(boxes[1].text, ::testing::StartsWith("Fatal error ! Please read the file 'log.txt'."));
  EXPECT_NE(Read_file("log.txt").find("COMMON_TYPES.FATAL_ERROR"), std::string::npos);
  MSG quit;
  // The fatal path posts WM_QUIT with exit code 0; it is peeked directly, since Pump would drop
  // it.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(Capture_device_test, The_audio_data_window_is_a_hidden_child_and_its_class_is_registered_once) {
  const HWND data = capture::Capture_window();
  EXPECT_EQ(GetParent(data), main_window_);
  EXPECT_EQ(GetDlgCtrlID(data), 2);
  EXPECT_FALSE(IsWindowVisible(data));
  // SetUp already registered the class, so a second registration is a fatal error with one box.
  EXPECT_THROW(capture::Register_capture_window_class(nullptr), common_types::FATAL_ERROR);
  const auto boxes = Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error during software initialization");
  EXPECT_NE(boxes[0].text.find("Process_pkg.Create_Data_Class: RegisterClass"), std::string::npos);
}

}  // namespace
}  // namespace lirko
