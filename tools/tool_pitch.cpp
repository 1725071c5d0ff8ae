#include "tools/tool_pitch.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/common_types.hpp"
#include "voice/data_pkg.hpp"
#include "voice/process_pkg.hpp"

namespace lirko::tools {
namespace {

struct Recording {
  std::int32_t rate = 0;
  std::vector<std::int16_t> samples;
};

// A file the command cannot analyse; the text says why.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::uint32_t Little_endian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value * 256 + static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

void Check_format(const std::string& bytes, std::size_t at, std::size_t size, Recording& r) {
  if (size < 16) throw Refused("the format chunk is too short");
  const auto format = Little_endian(bytes, at, 2);
  const auto channels = Little_endian(bytes, at + 2, 2);
  const auto rate = Little_endian(bytes, at + 4, 4);
  const auto bits = Little_endian(bytes, at + 14, 2);
  if (format != 1 || channels != 1 || bits != 16) {
    throw Refused("not 16-bit mono PCM (format " + std::to_string(format) + ", " +
                  std::to_string(channels) + " channels, " + std::to_string(bits) + " bits)");
  }
  if (rate != 11025 && rate != 22050 && rate != 44100) {
    throw Refused("sampling rate " + std::to_string(rate) + " Hz (11025, 22050 or 44100 expected)");
  }
  r.rate = static_cast<std::int32_t>(rate);
}

// The samples of a data chunk; a chunk cut short by the end of the file gives
// what is there.
void Take_samples(const std::string& bytes, std::size_t at, std::size_t size, Recording& r) {
  const std::size_t available = std::min(size, bytes.size() - at);
  for (std::size_t i = 0; i + 1 < available; i += 2) {
    r.samples.push_back(static_cast<std::int16_t>(Little_endian(bytes, at + i, 2)));
  }
}

Recording Read_wave(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) throw Refused("cannot open the file");
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    throw Refused("not a WAVE file");
  }
  Recording r;
  bool have_data = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = Little_endian(bytes, at + 4, 4);
    at += 8;
    if (id == "fmt ") {
      if (size > bytes.size() - at) throw Refused("the format chunk is cut short");
      Check_format(bytes, at, size, r);
    } else if (id == "data") {
      if (r.rate == 0) throw Refused("the data come before the format");
      Take_samples(bytes, at, size, r);
      have_data = true;
    }
    if (size > bytes.size() - at) break;
    at += size + size % 2;  // chunks keep an even length
  }
  if (r.rate == 0) throw Refused("no format chunk");
  if (!have_data) throw Refused("no data chunk");
  return r;
}

void Print_hop(const process_pkg::Hop& hop) {
  std::printf("{\"t\": %d, \"raw\": %d, \"smoothed\": %d, \"amplitude\": %d}\n", hop.time,
              hop.raw_pitch, hop.smoothed_pitch, hop.amplitude);
}

void Print_block(std::size_t index, const process_pkg::Block_result& b) {
  std::printf(
      "{\"block\": %zu, \"level\": %d, \"frequency\": %.3f, \"note\": %d, \"octave\": %d, "
      "\"highlight\": %d}\n",
      index, b.level, b.frequency, b.note, b.octave, b.highlight);
}

// Feeds the samples in capture buffers of B / 2 samples, as the capture handler
// does after a start: the first buffer only moves the clock.
void Analyse(const Recording& r) {
  const std::int32_t block_length = r.rate == 44100 ? 4096 : r.rate == 22050 ? 2048 : 1024;
  data_pkg::Init();
  process_pkg::Init_analysis(r.rate, block_length);
  process_pkg::Connections connections;
  connections.hop = Print_hop;
  process_pkg::Connect(connections);
  const std::span<const std::int16_t> all(r.samples);
  const std::size_t n = static_cast<std::size_t>(block_length / 2);
  // Only whole buffers: the capture never hands out the few samples left at the end.
  for (std::size_t index = 0; (index + 1) * n <= all.size(); ++index) {
    const auto buffer = all.subspan(index * n, n);
    process_pkg::Advance_clock(static_cast<std::int32_t>(buffer.size()));
    if (index == 0) continue;
    try {
      process_pkg::Add_samples(buffer);
      process_pkg::Analyse_block(process_pkg::Level(buffer));
      Print_block(index, process_pkg::Last_block());
    } catch (...) {
      // As in the program: the block is lost, the analysis goes on.
      std::fprintf(stderr, "lirko-tool: block %zu: %s\n", index,
                   common_types::Exception_information(std::current_exception()).c_str());
    }
  }
  process_pkg::Connect({});
}

}  // namespace

int Pitch(Arguments arguments) {
  if (arguments.size() != 1) {
    std::fputs("usage: lirko-tool pitch FILE.wav\n", stderr);
    return 2;
  }
  const std::string name(arguments[0]);
  try {
    Analyse(Read_wave(name));
  } catch (const Refused& refusal) {
    std::fprintf(stderr, "lirko-tool pitch: %s: %s\n", name.c_str(), refusal.what());
    return 1;
  }
  return 0;
}

}  // namespace lirko::tools
