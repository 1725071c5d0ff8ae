/*
 * Stands in for a microphone by playing a recorded 16-bit mono WAVE file, paced by a clock.
 * Load_wave parses the RIFF file, Resample converts it to the capture rate by linear
 * interpolation, and Player hands out only as many samples as the time since Start allows, then
 * either loops or ends. The other functions read the LIRKO_VIRTUAL_MIC* environment variables,
 * which choose the file and the behaviour.
 */
#include "platform/audio/backends/virtual_mic.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lirko::platform::virtual_mic {
namespace {

constexpr std::int64_t ns_per_second = 1'000'000'000;

// Whole seconds and the rest apart, so that days of capture do not overflow.
std::int64_t Samples_in(std::int64_t ns, int rate) {
  // 2.5 s at 44100 Hz: 2 * 44100 + 500000000 * 44100 / 1e9 = 88200 + 22050 = 110250.
  return ns / ns_per_second * rate + ns % ns_per_second * rate / ns_per_second;
}

// The time that `samples` take, rounded up.
std::int64_t Time_of(std::int64_t samples, int rate) {
  // 3 samples at 44100 Hz: 0 + (3e9 + 44099) / 44100 = 68028 ns.
  return samples / rate * ns_per_second + (samples % rate * ns_per_second + rate - 1) / rate;
}

// Reads 4 bytes as little-endian; the caller must keep at + 3 inside bytes.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

struct Chunk {
  std::size_t start = 0;
  std::size_t size = 0;
};

// The chunk named `id` inside the RIFF body; size 0 when it is absent.
Chunk Find_chunk(const std::string& bytes, const char* id) {
  // Starts after the 12-byte RIFF header (the "RIFF" id, the size and "WAVE").
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::size_t size = Le32(bytes, at + 4);
    const std::size_t start = at + 8;
    // A size that runs past the end is clipped to the bytes that are present.
    if (bytes.compare(at, 4, id) == 0) return {start, std::min(size, bytes.size() - start)};
    // Chunks are padded to an even length, so an odd size skips one more byte.
    at = start + size + (size & 1);
  }
  return {};
}

// A switch given in the environment: set, and not to 0.
bool Switched_on(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

std::optional<Sound> Load_wave(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return std::nullopt;
  const Chunk format = Find_chunk(bytes, "fmt ");
  const Chunk data = Find_chunk(bytes, "data");
  // The fmt chunk needs at least the 16 bytes read below; a data start of 0 means there is no data
  // chunk.
  if (format.size < 16 || data.start == 0) return std::nullopt;
  // The fields checked are format tag 1 (PCM), one channel and 16 bits per sample; the sample rate
  // is at offset 4.
  const bool pcm16_mono = Le16(bytes, format.start) == 1 && Le16(bytes, format.start + 2) == 1 &&
                          Le16(bytes, format.start + 14) == 16;
  const int rate = static_cast<int>(Le32(bytes, format.start + 4));
  if (!pcm16_mono || rate < 1000 || rate > 384000) return std::nullopt;
  Sound sound;
  sound.rate = rate;
  // An odd trailing byte is dropped.
  sound.samples.resize(data.size / 2);
  for (std::size_t i = 0; i < sound.samples.size(); ++i)
    sound.samples[i] = static_cast<std::int16_t>(Le16(bytes, data.start + 2 * i));
  return sound;
}

std::vector<std::int16_t> Resample(const Sound& sound, int rate) {
  // The samples are returned unchanged when the rate already matches or there are none.
  if (sound.rate == rate || sound.samples.empty()) return sound.samples;
  const std::size_t count =
      static_cast<std::size_t>(static_cast<std::int64_t>(sound.samples.size()) * rate / sound.rate);
  std::vector<std::int16_t> out(count);
  const double step = static_cast<double>(sound.rate) / rate;
  const std::size_t last = sound.samples.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) * step;
    const std::size_t left = std::min(static_cast<std::size_t>(x), last);
    // At the end, right equals left, so the last sample repeats instead of reading past it.
    const std::size_t right = std::min(left + 1, last);
    const double t = x - static_cast<double>(left);
    out[i] = static_cast<std::int16_t>(std::lround(sound.samples[left] * (1.0 - t) + sound.samples[right] * t));
  }
  return out;
}

std::string Path() {
  const char* path = std::getenv("LIRKO_VIRTUAL_MIC");
  return path != nullptr ? path : "";
}

// Looping is on unless LIRKO_VIRTUAL_MIC_ONCE is switched on.
bool Loops() { return !Switched_on("LIRKO_VIRTUAL_MIC_ONCE"); }

bool Follows_playback() { return Switched_on("LIRKO_VIRTUAL_MIC_SYNC"); }

Player::Player(std::vector<std::int16_t> samples, int rate, bool loop)
    : samples_(std::move(samples)), rate_(rate), loop_(loop) {}

// The pace counts from this Start: time missed before a later Start is not made up.
void Player::Start(std::int64_t now_ns) {
  start_ns_ = now_ns;
  read_at_start_ = read_;
}

int Player::Read(std::int64_t now_ns, std::int16_t* out, int max) {
  // Returns -1 when a non-looping sound is used up or the sound is empty.
  if (position_ >= samples_.size() && (!loop_ || samples_.empty())) return -1;
  // At 44100 Hz, 10 ms after Start with nothing read yet, due is 441, so up to 441 samples
  // (limited by max) are copied.
  const std::int64_t due = Samples_in(now_ns - start_ns_, rate_) + read_at_start_;
  int count = static_cast<int>(std::clamp<std::int64_t>(due - read_, 0, max));
  // A read never goes past the end of the sound; a looping read stops at the wrap and the rest
  // comes on the next call.
  count = std::min<int>(count, static_cast<int>(samples_.size() - position_));
  std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), count, out);
  position_ += static_cast<std::size_t>(count);
  read_ += count;
  if (loop_ && position_ == samples_.size()) position_ = 0;
  return count;
}

std::int64_t Player::Due_time(std::int64_t count) const {
  // The time at which `count` samples beyond those already read will be due.
  const std::int64_t samples = read_ + count - read_at_start_;
  return start_ns_ + Time_of(samples, rate_);
}

// Only the position moves back; the pacing is unchanged.
void Player::Rewind() { position_ = 0; }

bool No_capture_device() { return Path() == "none"; }

std::optional<std::int64_t> Lost_after_ns() {
  const char* text = std::getenv("LIRKO_VIRTUAL_MIC_LOST_AFTER");
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // At most a year: the time stays far from overflowing.
  if (end == text || *end != '\0' || !(seconds > 0.0) || seconds > 365.0 * 24 * 3600) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(seconds * ns_per_second));
}

}  // namespace lirko::platform::virtual_mic
