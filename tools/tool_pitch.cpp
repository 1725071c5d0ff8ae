#include "tools/tool_pitch.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/common_types.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::tools {
namespace {

// The largest file read whole: about 50 minutes at 44100 Hz.
constexpr std::uint64_t largest_file = 256u << 20;
constexpr std::uint16_t pcm = 1, extensible = 0xFFFE;
// The sub-format GUID of extensible PCM after its first two bytes (the format tag).
constexpr std::uint8_t pcm_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr const char* conversion = "; convert it with: sox IN.wav -b 16 -c 1 -r 44100 OUT.wav";

// A file the command cannot analyse; the text says why.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Bytes = std::span<const std::uint8_t>;

std::uint32_t Little_endian(Bytes bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value * 256 + bytes[at + i];
  return value;
}

bool Is_named(Bytes bytes, std::size_t at, std::string_view name) {
  return std::equal(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Samples in one capture buffer at `rate`, as the microphone delivers them.
std::size_t Buffer_samples(std::int32_t rate, pitch_analysis::Method method) {
  return static_cast<std::size_t>(pitch_analysis::Block_length(rate, method) / 2);
}

// The format tag of a "fmt " chunk; an extensible header gives its sub-format's,
// 0 when the sub-format is not one of the tagged ones.
std::uint32_t Format_tag(Bytes fmt) {
  const std::uint32_t tag = Little_endian(fmt, 0, 2);
  if (tag != extensible) return tag;
  if (fmt.size() < 40 || Little_endian(fmt, 16, 2) < 22 ||
      !std::equal(std::begin(pcm_guid_tail), std::end(pcm_guid_tail), fmt.begin() + 26)) {
    return 0;
  }
  return Little_endian(fmt, 24, 2);
}

std::string Format_name(Bytes fmt) {
  const std::uint32_t tag = Format_tag(fmt);
  const std::string name = tag == 0 ? "unknown" : std::to_string(tag);
  return Little_endian(fmt, 0, 2) == extensible ? "extensible, sub-format " + name : "format " + name;
}

// The rate of a "fmt " chunk that describes 16-bit mono PCM at a capture rate.
std::int32_t Rate_of(Bytes fmt) {
  if (fmt.size() < 16)
    throw Refused("the format chunk is too short (" + std::to_string(fmt.size()) + " bytes)");
  const auto channels = Little_endian(fmt, 2, 2);
  const auto rate = Little_endian(fmt, 4, 4);
  const auto bits = Little_endian(fmt, 14, 2);
  if (Format_tag(fmt) != pcm || channels != 1 || bits != 16) {
    throw Refused("not 16-bit mono PCM (" + Format_name(fmt) + ", " + std::to_string(channels) + " channels, " +
                  std::to_string(bits) + " bits)" + conversion);
  }
  if (rate != 11025 && rate != 22050 && rate != 44100) {
    throw Refused("sampling rate " + std::to_string(rate) + " Hz (11025, 22050 or 44100 expected)" +
                  conversion);
  }
  return static_cast<std::int32_t>(rate);
}

// Walks the chunks after the RIFF header up to the first data chunk.
Wave_reading Chunks(Bytes bytes) {
  Wave_reading r;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = Little_endian(bytes, at + 4, 4);
    const bool fmt = Is_named(bytes, at, "fmt "), data = Is_named(bytes, at, "data");
    at += 8;
    const std::size_t left = bytes.size() - at;
    if (fmt) {
      if (size > left) throw Refused("the format chunk is cut short");
      r.rate = Rate_of(bytes.subspan(at, size));
    } else if (data) {
      if (r.rate == 0) throw Refused("the data come before the format");
      r.samples = bytes.subspan(at, std::min<std::size_t>(size, left) / 2 * 2);
      return r;
    }
    const std::uint64_t step = std::uint64_t{size} + size % 2;  // chunks keep an even length
    if (step >= left) break;
    at += static_cast<std::size_t>(step);
  }
  throw Refused(r.rate == 0 ? "no format chunk" : "no data chunk");
}

void Check_length(const Wave_reading& r) {
  // The classic method's buffers are the longer: a file either method can analyse.
  const std::size_t n = Buffer_samples(r.rate, pitch_analysis::Method::classic), count = r.samples.size() / 2;
  if (count < 2 * n) {
    throw Refused(std::to_string(count) + " samples, fewer than two capture buffers of " + std::to_string(n) +
                  " at " + std::to_string(r.rate) +
                  " Hz: the first only moves the clock, so nothing is analysed");
  }
}

std::vector<std::uint8_t> Read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary | std::ios::ate);
  if (!file) throw Refused("cannot open the file");
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > largest_file) {
    throw Refused("cannot be read whole (more than " + std::to_string(largest_file >> 20) +
                  " MiB, or not a file)");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) throw Refused("cannot read the file");
  return bytes;
}

void Print_hop(const pitch_analysis::Hop& hop) {
  std::printf("{\"t\": %d, \"raw\": %d, \"smoothed\": %d, \"amplitude\": %d}\n", hop.time, hop.raw_pitch,
              hop.smoothed_pitch, hop.amplitude);
}

void Print_block(std::size_t index, const pitch_analysis::Block_result& b) {
  std::printf(
      "{\"block\": %zu, \"level\": %d, \"frequency\": %.3f, \"note\": %d, \"octave\": %d, "
      "\"highlight\": %d}\n",
      index, b.level, b.frequency, b.note, b.octave, b.highlight);
}

int Refuse(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "lirko-tool pitch: %s: %s\n", name.c_str(), why.c_str());
  return 1;
}

}  // namespace

int Pitch(Arguments arguments) {
  const bool classic = !arguments.empty() && arguments[0] == "--classic";
  if (classic) arguments = arguments.subspan(1);
  if (arguments.size() != 1) {
    std::fputs(Pitch_usage, stderr);
    return 2;
  }
  const std::string name(arguments[0]);
  std::vector<std::uint8_t> bytes;
  const Wave_reading wave = Read_wave_file(name, bytes);
  if (!wave.refusal.empty()) return Refuse(name, wave.refusal);
  Analyse_wave(wave, classic ? pitch_analysis::Method::classic : pitch_analysis::Method::precise, Print_hop,
               Print_block);
  return 0;
}

Wave_reading Read_wave(std::span<const std::uint8_t> bytes) {
  try {
    if (bytes.size() < 12 || !Is_named(bytes, 0, "RIFF") || !Is_named(bytes, 8, "WAVE")) {
      throw Refused("not a WAVE file");
    }
    Wave_reading r = Chunks(bytes);
    Check_length(r);
    return r;
  } catch (const Refused& refusal) {
    return {refusal.what(), 0, {}};
  }
}

Wave_reading Read_wave_file(const std::string& name, std::vector<std::uint8_t>& bytes) {
  try {
    bytes = Read_file(name);
  } catch (const Refused& refusal) {
    return {refusal.what(), 0, {}};
  }
  return Read_wave(bytes);
}

// Feeds the samples in capture buffers, as the capture handler does after a
// start: the first buffer only moves the clock.
void Analyse_wave(const Wave_reading& r, pitch_analysis::Method method, void (*hop)(const pitch_analysis::Hop&),
                  void (*analysed)(std::size_t index, const pitch_analysis::Block_result& block)) {
  const std::size_t n = Buffer_samples(r.rate, method);
  voice_history::Initialise();
  pitch_analysis::Analyser analyser(r.rate, static_cast<std::int32_t>(2 * n), method, {.hop = hop});
  std::vector<std::int16_t> buffer(n);
  // Only whole buffers: the capture never hands out the few samples left at the end.
  for (std::size_t index = 0; (index + 1) * n * 2 <= r.samples.size(); ++index) {
    analyser.Advance_clock(static_cast<std::int32_t>(n));
    if (index == 0) continue;
    for (std::size_t i = 0; i < n; ++i) {
      buffer[i] = static_cast<std::int16_t>(Little_endian(r.samples, (index * n + i) * 2, 2));
    }
    try {
      analyser.Analyse(buffer, pitch_analysis::Level(buffer));
      if (analysed != nullptr) analysed(index, analyser.Last_block());
    } catch (...) {
      // As in the program: the block is lost, the analysis goes on.
      std::fprintf(stderr, "lirko-tool: block %zu: %s\n", index,
                   common_types::Exception_information(std::current_exception()).c_str());
    }
  }
}

}  // namespace lirko::tools
