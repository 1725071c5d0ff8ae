// The virtual microphone's sound: a 16-bit mono PCM WAVE file, resampled to
// the rate the device is opened at, played in real time or on simulated time,
// looping or once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lirko::platform::virtual_mic {

struct Sound {
  int rate = 0;
  std::vector<std::int16_t> samples;
};

// Any thread. The samples of a 16-bit mono PCM WAVE file; nothing when the file
// is missing, unreadable or in another format.
std::optional<Sound> Load_wave(const std::string& path);

// `sound` resampled to `rate` (linear interpolation), same duration.
std::vector<std::int16_t> Resample(const Sound& sound, int rate);

// The file the virtual microphone plays (LIRKO_VIRTUAL_MIC), "" when it is off,
// and whether it loops (unless LIRKO_VIRTUAL_MIC_ONCE is set).
std::string Path();
bool Loops();
// Whether it plays its file from the start again each time playback starts from
// its beginning (LIRKO_VIRTUAL_MIC_SYNC set, and not to 0): a recording made
// along with a song then stays in time with it.
bool Follows_playback();

// LIRKO_VIRTUAL_MIC=none: a machine without any capture device (the ALSA ones
// are not listed either).
bool No_capture_device();
// LIRKO_VIRTUAL_MIC_LOST_AFTER=seconds: the virtual microphone goes away, as an
// unplugged one does, that long after each start of capture, on the clock it
// runs on (simulated time under sim_clock). Nothing when unset or not a
// positive number of seconds.
std::optional<std::int64_t> Lost_after_ns();

// A playback position in a sound; reads the samples due by a given time.
class Player {
 public:
  Player(std::vector<std::int16_t> samples, int rate, bool loop);
  // Any thread. Starts counting time from `now_ns`; samples already read stay read.
  void Start(std::int64_t now_ns);
  // Up to `max` samples due by `now_ns` into `out`; 0 when none is due yet,
  // -1 once a sound that does not loop has ended.
  int Read(std::int64_t now_ns, std::int16_t* out, int max);
  // The time at which `count` more samples than read so far are due.
  std::int64_t Due_time(std::int64_t count) const;
  // Back to the first sample.
  void Rewind();

 private:
  std::vector<std::int16_t> samples_;
  int rate_;
  bool loop_;
  std::int64_t start_ns_ = 0;
  std::int64_t read_at_start_ = 0;  // samples read when the clock was started
  std::int64_t read_ = 0;           // samples read since the first start
  std::size_t position_ = 0;
};

}  // namespace lirko::platform::virtual_mic
