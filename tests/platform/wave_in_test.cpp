/*
 * Tests the wave-in capture layer against a virtual microphone that plays a WAVE file named by
 * environment variables. Most tests run under the simulated clock, where sim_clock::Advance is
 * what makes buffers fill and come back. A test names a file with Use_file and opens device 0
 * through Open, which queues prepared headers from the fixture's eleven buffer slots. Collect then
 * copies each returned buffer into the shared `returned` vector, and while `requeue` is set it
 * hands each buffer straight back so capture goes on. The fixture starts the simulated clock in
 * SetUp and resets and closes any device still open in TearDown. A few tests use a notify window,
 * real time, the player class or the ALSA capture directly.
 */
#include "platform/audio/wave_in.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/backends/alsa_audio.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/audio/timer.hpp"
#include "platform/audio/backends/virtual_mic.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// A copy of one WIM_DATA notice. The samples are copied when the notice arrives because a buffer
// that is queued again may be refilled. at_ns is the simulated time of the notice, and `thread` is
// the thread that delivered it.
struct Returned {
  WAVEHDR* header;
  DWORD bytes;
  std::vector<std::int16_t> samples;
  std::int64_t at_ns;
  std::thread::id thread;
};

// What the notification function saw; it gives every buffer back when asked.
std::mutex returned_lock;
// Wakes the real-time test, which waits under returned_lock for buffers filled on the capture
// thread.
std::condition_variable returned_more;
std::vector<Returned> returned;
// Simulated times at which the Tick timer callback ran.
std::vector<std::int64_t> ticks;
// Atomic because the callback reads it on whatever thread delivers the notices.
std::atomic<bool> requeue{false};
std::atomic<int> lost_notices{0};

// Counts device-lost notices and ignores every message except WIM_DATA. Each 16-bit mono sample is
// two bytes, hence dwBytesRecorded / 2 samples.
void Collect(HWAVEIN device, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
  if (message == WIM_DEVICE_LOST) ++lost_notices;
  if (message != WIM_DATA) return;
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  const auto* first = reinterpret_cast<const std::int16_t*>(header->lpData);
  {
    std::lock_guard guard(returned_lock);
    returned.push_back({header, header->dwBytesRecorded,
                        std::vector<std::int16_t>(first, first + header->dwBytesRecorded / 2),
                        sim_clock::Now_ns(), std::this_thread::get_id()});
  }
  // The notify happens after the lock is released, so the woken waiter can take the lock at once.
  returned_more.notify_all();
  // The buffer is queued again only after its samples are copied, so a refill cannot change what
  // was recorded.
  if (requeue) waveInAddBuffer(device, header, sizeof(WAVEHDR));
}

void Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ticks.push_back(sim_clock::Now_ns()); }

// Mono 16-bit PCM has a 2-byte block, so at 11025 Hz the average is 22050 bytes per second.
WAVEFORMATEX Mono16(DWORD rate) { return {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0}; }

class Wave_in_test : public Audio_test {
 protected:
  void SetUp() override {
    Audio_test::SetUp();
    // These globals outlive each test, so every test starts with them empty.
    returned.clear();
    ticks.clear();
    requeue = false;
    lost_notices = 0;
    sim_clock::Start();
  }
  void TearDown() override {
    requeue = false;
    // Tests that close the device themselves clear device_. Reset comes first because close
    // refuses while a buffer is still queued.
    if (device_ != nullptr) {
      waveInReset(device_);
      waveInClose(device_);
    }
    Audio_test::TearDown();
  }

  // Switches the virtual microphone on with `samples` at `file_rate`.
  void Use_file(int file_rate, const std::vector<std::int16_t>& samples, bool once) {
    Set_env("LIRKO_VIRTUAL_MIC", Write_wave("mic.wav", file_rate, samples).c_str());
    // Unsetting the variable with nullptr makes the file play repeatedly. With once set, the sound
    // ends, which is what gives the first test its partial last buffer.
    Set_env("LIRKO_VIRTUAL_MIC_ONCE", once ? "1" : nullptr);
    // Counting the devices takes the list again, so a file that cannot be read would fail here.
    ASSERT_GE(waveInGetNumDevs(), 1u);
  }
  // Opens the virtual microphone (device 0) and queues `count` buffers of `bytes`.
  void Open(DWORD rate, DWORD bytes, int count) {
    const WAVEFORMATEX format = Mono16(rate);
    ASSERT_EQ(waveInOpen(&device_, 0, &format, reinterpret_cast<DWORD_PTR>(&Collect), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // count must not exceed the eleven slots in memory_ and headers_.
    for (int i = 0; i < count; ++i) Queue(i, bytes);
  }
  void Queue(int i, DWORD bytes) {
    memory_[i].assign(bytes, 0);
    // dwUser is set to i + 1. The flags start at zero because a slot may be reused after it comes
    // back.
    headers_[i] = WAVEHDR{memory_[i].data(), bytes, 0, static_cast<DWORD_PTR>(i + 1), 0, 0, nullptr, 0};
    // A buffer must be prepared before it is added; adding an unprepared one gives
    // WAVERR_UNPREPARED.
    ASSERT_EQ(waveInPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device_, &headers_[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }

  HWAVEIN device_ = nullptr;
  std::array<std::vector<char>, 11> memory_;
  std::array<WAVEHDR, 11> headers_{};
};

TEST_F(Wave_in_test, Buffers_come_back_in_order_on_time_with_their_byte_counts_and_a_last_partial_one) {
  // 1280 ramp samples in 512-sample buffers fill two buffers, and the third gets 256 samples, or
  // 512 bytes. Each sample's value equals its index.
  Use_file(11025, Ramp(1280), true);
  Open(11025, 1024, 3);
  ASSERT_EQ(waveInStart(device_), MMSYSERR_NOERROR);
  // 1280 samples at 11025 Hz last about 116 ms, so 500 ms covers all three buffers.
  sim_clock::Advance(500);

  ASSERT_EQ(returned.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(returned[i].header, &headers_[i]);
    EXPECT_EQ(returned[i].bytes, i < 2 ? 1024u : 512u);
    EXPECT_EQ(returned[i].samples.front(), 512 * i);
    EXPECT_EQ(returned[i].samples.back(), std::min(512 * i + 511, 1279));
    // A buffer that has come back is marked done and no longer in the queue.
    EXPECT_EQ(headers_[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  }
  // A full buffer comes back when its last sample is due: 512 samples at 11025 Hz.
  EXPECT_EQ(returned[0].at_ns, (512LL * 1'000'000'000 + 11024) / 11025);
}

TEST_F(Wave_in_test, One_second_gives_100_timer_callbacks_and_the_buffers_of_each_rate_in_time_order) {
  struct Case {
    DWORD rate;
    DWORD buffer_bytes;
  };
  // The buffer size grows with the rate, so every buffer holds 46.4 ms: 512, 1024 or 2048 samples.
  // Each rate over 512-, 1024- or 2048-sample buffers gives 21.5, which integer division makes 21
  // whole buffers.
  for (const Case c : {Case{11025, 1024}, Case{22050, 2048}, Case{44100, 4096}}) {
    SCOPED_TRACE(c.rate);
    // The clock starts again for each case so the ticks begin at zero. The file is always 44100
    // Hz, so the two lower rates are resampled.
    sim_clock::Start();
    returned.clear();
    ticks.clear();
    requeue = true;
    Use_file(44100, Sine(44100, 440, 44100), false);
    Open(c.rate, c.buffer_bytes, 11);
    // A 10 ms period gives 100 ticks in 1000 ms, the last one at exactly 1e9 ns.
    const UINT timer = timeSetEvent(10, 1, Tick, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(timer, 0u);
    waveInStart(device_);
    sim_clock::Advance(1000);

    EXPECT_EQ(ticks.size(), 100u);
    EXPECT_EQ(returned.size(), c.rate / (c.buffer_bytes / 2));  // 21 buffers of 46.4 ms
    for (std::size_t i = 1; i < returned.size(); ++i) {
      EXPECT_LE(returned[i - 1].at_ns, returned[i].at_ns);
      EXPECT_EQ(returned[i].bytes, c.buffer_bytes);
    }
    EXPECT_EQ(ticks.back(), 1'000'000'000);
    timeKillEvent(timer);
    // requeue is cleared before the reset so that the buffers the reset returns are not queued
    // again before the close.
    requeue = false;
    waveInReset(device_);
    EXPECT_EQ(waveInClose(device_), MMSYSERR_NOERROR);
    device_ = nullptr;
  }
}

TEST_F(Wave_in_test, Stop_hands_back_the_partial_buffer_start_goes_on_and_reset_rewinds) {
  Use_file(11025, Ramp(20000), false);
  Open(11025, 1024, 2);
  waveInStart(device_);
  // 30 ms at 11025 Hz is 330.75 samples, so 330 samples are due when the stop hands back the first
  // buffer.
  sim_clock::Advance(30);
  ASSERT_EQ(waveInStop(device_), MMSYSERR_NOERROR);
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned[0].bytes, 330u * 2);  // 30 ms at 11025 Hz
  sim_clock::Advance(100);                 // stopped: nothing is captured
  ASSERT_EQ(returned.size(), 1u);

  waveInStart(device_);
  // 47 ms more is about 518 samples, which is enough to fill the 512-sample second buffer.
  sim_clock::Advance(47);
  ASSERT_EQ(returned.size(), 2u);
  EXPECT_EQ(returned[1].samples.front(), 330);  // goes on where it stopped

  // Slot 0 came back in the first step and is prepared and queued again here.
  Queue(0, 1024);
  sim_clock::Advance(10);
  // Close refuses while a buffer is queued; the reset below hands the buffer back.
  EXPECT_EQ(waveInClose(device_), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInReset(device_), MMSYSERR_NOERROR);
  ASSERT_EQ(returned.size(), 3u);
  EXPECT_NEAR(returned[2].bytes, 110 * 2,
              2 * 11);  // 10 ms; what fell due just before it was queued may land in it
  // The buffer has come back, so unpreparing it is allowed.
  EXPECT_EQ(waveInUnprepareHeader(device_, &headers_[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(device_), MMSYSERR_NOERROR);
  device_ = nullptr;

  Open(11025, 1024, 1);  // the device opens again, from the start of the sound
  waveInStart(device_);
  sim_clock::Advance(50);
  ASSERT_EQ(returned.size(), 4u);
  EXPECT_EQ(returned[3].samples.front(), 0);
}

// The samples handed back so far, in order.
std::vector<std::int16_t> All_returned() {
  std::vector<std::int16_t> all;
  for (const Returned& r : returned) all.insert(all.end(), r.samples.begin(), r.samples.end());
  return all;
}

TEST_F(Wave_in_test, Following_playback_the_file_starts_again_when_playback_starts_from_its_beginning) {
  // Runs once with LIRKO_VIRTUAL_MIC_SYNC set and once with it unset.
  for (const bool follows : {true, false}) {
    returned.clear();
    Use_file(11025, Ramp(20000), false);
    Set_env("LIRKO_VIRTUAL_MIC_SYNC", follows ? "1" : nullptr);
    Open(11025, 2048, 4);
    waveInStart(device_);
    sim_clock::Advance(40);  // 441 samples
    // Reports that playback started from its beginning; with the variable set, the file rewinds to
    // sample 0.
    Wave_in_playback_from_start();
    sim_clock::Advance(100);
    waveInReset(device_);
    waveInClose(device_);
    device_ = nullptr;
    const std::vector<std::int16_t> all = All_returned();
    // 140 ms at 11025 Hz is 1543.5 samples, giving 1543 whether or not the file rewinds.
    ASSERT_EQ(all.size(), 1543u) << follows;
    for (std::size_t i = 0; i < all.size(); ++i) {
      // When following, sample 441 reads 0 again and sample 442 reads 1. Otherwise the ramp runs
      // on unbroken.
      const std::size_t expected = follows && i >= 441 ? i - 441 : i;
      ASSERT_EQ(all[i], static_cast<std::int16_t>(expected)) << follows << " sample " << i;
    }
  }
}

TEST_F(Wave_in_test, Reset_hands_back_each_queued_buffer_once_even_when_it_is_queued_again) {
  Use_file(11025, Ramp(20000), false);
  Open(11025, 1024, 3);
  requeue = true;
  // The device was never started. The reset returns all three buffers, and the callback queues
  // each one again, yet the reset does not return them a second time.
  ASSERT_EQ(waveInReset(device_), MMSYSERR_NOERROR);
  EXPECT_EQ(returned.size(), 3u);
  requeue = false;
  waveInReset(device_);  // the three queued again come back once more
  EXPECT_EQ(returned.size(), 6u);
}

// No buffer is queued for the first 100 ms, so the samples due in that time are discarded.
TEST_F(Wave_in_test, Without_a_queued_buffer_the_sound_is_dropped_not_delayed) {
  Use_file(11025, Ramp(20000), false);
  Open(11025, 1024, 0);
  waveInStart(device_);
  sim_clock::Advance(100);
  Queue(0, 1024);
  sim_clock::Advance(60);
  ASSERT_EQ(returned.size(), 1u);
  // 100 ms is 1102.5 samples. The 60 ms that follow give about 661 samples, which fills the
  // 512-sample buffer.
  EXPECT_NEAR(returned[0].samples.front(), 1102, 110);  // 100 ms in, within one 10 ms step
}

TEST_F(Wave_in_test, A_file_at_another_rate_is_resampled_to_the_opened_rate) {
  // The one-second file at 22050 Hz must come out as 11025 samples at the opened rate. The file
  // plays once, so the 1500 ms of advancing adds nothing after its end.
  Use_file(22050, Sine(22050, 1000, 22050), true);  // one second
  requeue = true;
  Open(11025, 1024, 11);
  waveInStart(device_);
  sim_clock::Advance(1500);
  std::vector<std::int16_t> all;
  for (const auto& r : returned) all.insert(all.end(), r.samples.begin(), r.samples.end());
  EXPECT_EQ(all.size(), 11025u);
  int rising = 0;  // a 1000 Hz sine rises through zero 1000 times a second
  for (std::size_t i = 1; i < all.size(); ++i) rising += all[i - 1] < 0 && all[i] >= 0;
  // Reading the file's samples one for one would give half a second of sound, about 500 rising
  // crossings, instead of the 1000 expected here.
  EXPECT_NEAR(rising, 1000, 2);
}

TEST_F(Wave_in_test, Bad_requests_get_their_result_codes) {
  Use_file(11025, Ramp(100), false);
  // Valid device ids run from 0 to count - 1, so count itself is one past the end.
  const DWORD count = waveInGetNumDevs();
  WAVEINCAPSA caps{};
  EXPECT_EQ(waveInGetDevCapsA(count, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
  HWAVEIN device = nullptr;
  const WAVEFORMATEX good = Mono16(11025);
  EXPECT_EQ(waveInOpen(&device, count, &good, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // Stereo, 8-bit, and a non-PCM tag with 32 bits are all refused; only 16-bit mono PCM is
  // accepted.
  for (WAVEFORMATEX bad :
       {WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16, 0},
        WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0}, WAVEFORMATEX{3, 1, 11025, 44100, 4, 32, 0}}) {
    EXPECT_EQ(waveInOpen(&device, 0, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  }
  // A query with no handle checks the format only and opens nothing.
  EXPECT_EQ(waveInOpen(nullptr, 0, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

  Open(11025, 1024, 0);
  std::vector<char> memory(64);
  WAVEHDR unprepared{memory.data(), 64, 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(waveInAddBuffer(device_, &unprepared, sizeof unprepared), WAVERR_UNPREPARED);
  Queue(0, 1024);
  // A buffer already in the queue can neither be added again nor unprepared.
  EXPECT_EQ(waveInAddBuffer(device_, &headers_[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(device_, &headers_[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  waveInReset(device_);
  waveInClose(device_);
  // After close the handle is no longer valid.
  EXPECT_EQ(waveInStart(device_), MMSYSERR_INVALHANDLE);
  device_ = nullptr;
}

TEST_F(Wave_in_test, The_virtual_microphone_is_listed_first_only_with_a_usable_file) {
  Use_file(11025, Ramp(100), false);
  WAVEINCAPSA caps{};
  ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Lirko virtual microphone");
  // The virtual microphone reports 16-bit mono at the three standard rates.
  EXPECT_EQ(caps.dwFormats, WAVE_FORMAT_1M16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_4M16);
  const UINT with = waveInGetNumDevs();

  // LIRKO_VIRTUAL_MIC still names mic.wav, which now holds a header that cannot be parsed. The
  // microphone drops out of the list.
  Write_file("mic.wav", "RIFF....WAVEnot a sound");
  EXPECT_EQ(waveInGetNumDevs(), with - 1);
  Set_env("LIRKO_VIRTUAL_MIC", nullptr);
  EXPECT_EQ(waveInGetNumDevs(), with - 1);
}

TEST_F(Wave_in_test, A_virtual_microphone_that_goes_away_hands_back_what_it_had_and_tells_once) {
  // The microphone goes away after 0.1 s, which is 1102 samples at 11025 Hz.
  Set_env("LIRKO_VIRTUAL_MIC_LOST_AFTER", "0.1");
  Use_file(11025, Ramp(11025), false);
  Open(11025, 1024, 3);
  requeue = true;
  ASSERT_EQ(waveInStart(device_), MMSYSERR_NOERROR);
  sim_clock::Advance(1000);
  // 1102 samples in 0.1 s: two whole buffers and the 78 samples of the third.
  ASSERT_EQ(returned.size(), 3u);
  // The third buffer gets 1102 - 1024 = 78 samples, or 156 bytes.
  EXPECT_EQ(returned[2].bytes, 2u * (1102 - 2 * 512));
  EXPECT_EQ(returned[2].samples.back(), 1101);
  EXPECT_EQ(lost_notices, 1);
  waveInStop(device_);  // stopping what went away tells nothing more
  EXPECT_EQ(returned.size(), 3u);
  EXPECT_EQ(lost_notices, 1);

  // "none" names no usable file, yet the count stays 1 while the lost device is still open.
  Set_env("LIRKO_VIRTUAL_MIC", "none");
  EXPECT_EQ(waveInGetNumDevs(), 1u);  // listed again only once nothing is open
  requeue = false;
  waveInReset(device_);
  waveInClose(device_);
  device_ = nullptr;
  // Once the device is closed, the list is taken again and has no microphone.
  EXPECT_EQ(waveInGetNumDevs(), 0u);
}

TEST_F(Wave_in_test, In_real_time_the_capture_thread_fills_the_buffers) {
  // Without the simulated clock, a capture thread fills the buffers in real time.
  sim_clock::Stop();
  Use_file(11025, Ramp(2000), false);
  Open(11025, 512, 2);
  waveInStart(device_);
  {
    std::unique_lock guard(returned_lock);
    // Only two 256-sample buffers are queued and requeue is off, so `returned` stops growing at
    // two.
    returned_more.wait(guard, [] { return returned.size() == 2; });
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(returned[i].bytes, 512u);
    EXPECT_EQ(returned[i].samples.front(), 256 * i);
    EXPECT_EQ(returned[i].samples.back(), 256 * i + 255);
    EXPECT_NE(returned[i].thread, std::this_thread::get_id());
  }
}

TEST(Virtual_microphone, Samples_stay_due_on_time_after_days_of_capture) {
  constexpr std::int64_t three_days_s = 3LL * 24 * 3600;
  for (const int rate : {44100, 192000}) {
    SCOPED_TRACE(rate);
    virtual_mic::Player player(Ramp(1000), rate, true);
    player.Start(0);
    std::vector<std::int16_t> out(4096);
    // Three days is 259,200 s. Reading at that time returns up to the loop point, 1000 samples.
    EXPECT_EQ(player.Read(three_days_s * 1'000'000'000, out.data(), 4096), 1000);  // to the loop
    // At 192000 Hz this sample index times 1e9 is about 5e19, beyond the int64 range, yet the due
    // time comes out to the exact nanosecond.
    EXPECT_EQ(player.Due_time(rate * three_days_s - 1000), three_days_s * 1'000'000'000);
  }
}

TEST(Alsa_capture, A_stream_reads_stops_and_starts_again) {
  alsa_audio::Capture capture("null", 11025);  // ALSA's silent device, there without a card
  ASSERT_TRUE(capture.ok());
  std::vector<std::int16_t> samples(512);
  for (int round = 0; round < 2; ++round) {
    capture.Start();
    EXPECT_EQ(capture.Read(samples.data(), 512), 512);
    capture.Stop();
  }
  EXPECT_FALSE(alsa_audio::Capture("no_such_device", 11025).ok());
}

TEST_F(Wave_in_test, Every_listed_device_answers_its_capabilities) {
  Use_file(11025, Ramp(100), false);  // whatever ALSA has besides (nothing without a card)
  for (UINT id = 0; id < waveInGetNumDevs(); ++id) {
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(id, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_GT(std::strlen(caps.szPname), 0u);
    // szPname holds 32 chars, so the name must stay under 32 to leave room for its terminator.
    EXPECT_LT(std::strlen(caps.szPname), 32u);
  }
}

// Filled buffers reach a window as posted MM_WIM_DATA messages.
using Wave_in_window_test = Window_test;

TEST_F(Wave_in_window_test, Filled_buffers_are_posted_to_the_notify_window) {
  const std::string path = Own_temp_path("_mic.wav");
  std::ofstream(path, std::ios::binary) << Wave_bytes(11025, Ramp(2000));
  Audio_test::Set_env("LIRKO_VIRTUAL_MIC", path.c_str());
  ASSERT_GE(waveInGetNumDevs(), 1u);  // the list is taken again when counted
  sim_clock::Start();
  HWND window = Make_top(10, 10);
  HWAVEIN device = nullptr;
  const WAVEFORMATEX format = Mono16(11025);
  // With CALLBACK_WINDOW, notices are posted to the window and are seen only when Pump runs its
  // messages.
  ASSERT_EQ(waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  std::array<std::vector<char>, 2> memory{std::vector<char>(1024), std::vector<char>(1024)};
  std::array<WAVEHDR, 2> headers{};
  for (int i = 0; i < 2; ++i) {
    headers[i] = WAVEHDR{memory[i].data(), 1024, 0, 0, 0, 0, nullptr, 0};
    waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
    waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR));
  }
  waveInStart(device);
  // 100 ms is 1102 samples, enough to fill both 512-sample buffers.
  sim_clock::Advance(100);
  Pump();

  // Open is reported first, then one data message per buffer in queue order. Each carries the
  // device in wparam and the header in lparam.
  auto seen = Seen_of({MM_WIM_OPEN, MM_WIM_DATA});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].message, MM_WIM_OPEN);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i + 1].message, MM_WIM_DATA);
    EXPECT_EQ(seen[i + 1].wparam, reinterpret_cast<WPARAM>(device));
    EXPECT_EQ(seen[i + 1].lparam, reinterpret_cast<LPARAM>(&headers[i]));
  }
  EXPECT_EQ(headers[1].dwBytesRecorded, 1024u);
  waveInReset(device);
  waveInClose(device);
  sim_clock::Stop();
  Audio_test::Set_env("LIRKO_VIRTUAL_MIC", nullptr);
  std::remove(path.c_str());
}

// The notification function of the test below: it tells the test that the
// buffer is out, waits in a send to the test's thread, then queues it again.
std::mutex out_lock;
std::condition_variable out_changed;
bool buffer_out = false;
HWND requeue_window = nullptr;

// Acts only on data notices while requeue is set. The send blocks until the window's thread serves
// it, and only then is the buffer queued again.
void Send_then_requeue(HWAVEIN device, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
  if (message != WIM_DATA || !requeue) return;
  {
    std::lock_guard guard(out_lock);
    buffer_out = true;
  }
  out_changed.notify_all();
  // The callback is held here until the test thread, waiting in the close, serves the send.
  SendMessageA(requeue_window, WM_USER + 4, 0, 0);
  waveInAddBuffer(device, reinterpret_cast<WAVEHDR*>(param1), sizeof(WAVEHDR));
}

TEST_F(Wave_in_window_test, Close_refuses_when_a_buffer_was_queued_again_while_capture_stopped) {
  const std::string path = Own_temp_path("_mic.wav");
  std::ofstream(path, std::ios::binary) << Wave_bytes(11025, Ramp(2000));
  Audio_test::Set_env("LIRKO_VIRTUAL_MIC", path.c_str());
  ASSERT_GE(waveInGetNumDevs(), 1u);
  sim_clock::Start();
  requeue_window = Make_top(10, 10);
  buffer_out = false;
  requeue = true;
  HWAVEIN device = nullptr;
  const WAVEFORMATEX format = Mono16(11025);
  ASSERT_EQ(
      waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&Send_then_requeue), 0, CALLBACK_FUNCTION),
      MMSYSERR_NOERROR);
  std::vector<char> memory(512);
  WAVEHDR header{memory.data(), 512, 0, 0, 0, 0, nullptr, 0};
  waveInPrepareHeader(device, &header, sizeof header);
  waveInAddBuffer(device, &header, sizeof header);
  waveInStart(device);
  // Advance runs on its own thread so the test thread is free to wait and then close while the
  // callback is held in its send.
  std::thread advancing([] { sim_clock::Advance(100); });
  {
    std::unique_lock guard(out_lock);  // no buffer queued now
    out_changed.wait(guard, [] { return buffer_out; });
  }
  // Stopping serves the send; the buffer goes back in before the close ends.
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);
  advancing.join();
  // The refused close left the buffer in the queue where the callback put it.
  EXPECT_EQ(header.dwFlags & WHDR_INQUEUE, WHDR_INQUEUE);
  // Cleared before the reset so the returned buffer is not queued again and the second close
  // succeeds.
  requeue = false;
  waveInReset(device);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  sim_clock::Stop();
  Audio_test::Set_env("LIRKO_VIRTUAL_MIC", nullptr);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace lirko::testing
