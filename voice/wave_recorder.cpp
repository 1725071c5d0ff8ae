/*
 * Builds the 44-byte header of a 16-bit PCM WAVE file in memory. Header_bytes appends text and
 * lowest-byte-first numbers at a running cursor into a fixed array. Wave_header calls it in header
 * order, and its byte counts add up to exactly header_length. Write_wave_header then hands the
 * array to byte_io one byte at a time, with one channel.
 */
#include "voice/wave_recorder.hpp"

#include <string_view>

namespace lirko::wave_recorder {
namespace {

class Header_bytes {
 public:
  void Text(std::string_view text) {
    for (char c : text) bytes[used++] = static_cast<std::uint8_t>(c);
  }
  // Lowest byte first.
  void Number(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      bytes[used++] = static_cast<std::uint8_t>(value % 256);
      value /= 256;
    }
  }
  std::array<std::uint8_t, header_length> bytes{};

 private:
  std::size_t used = 0;
};

}  // namespace

std::array<std::uint8_t, header_length> Wave_header(std::int32_t data_length, std::int32_t sampling_frequency,
                                                    std::int32_t channels) {
  const auto length = static_cast<std::uint32_t>(data_length);
  const auto rate = static_cast<std::uint32_t>(sampling_frequency);
  const auto frame = static_cast<std::uint32_t>(channels) * 2;
  Header_bytes header;
  header.Text("RIFF");
  // The RIFF size counts everything after its own 8 bytes, which is the 36 remaining header bytes
  // plus the data. For example, 1000 data bytes give 1036.
  header.Number(length + 36, 4);
  header.Text("WAVE");
  header.Text("fmt ");
  header.Number(16, 4);  // format chunk length
  header.Number(1, 2);   // PCM
  header.Number(static_cast<std::uint32_t>(channels), 2);
  header.Number(rate, 4);
  // Stereo at 44100 Hz has 4-byte frames, so this gives 176400 bytes per second.
  header.Number(rate * frame, 4);  // bytes per second
  header.Number(frame, 2);         // bytes per sample frame
  header.Number(16, 2);            // bits per sample
  header.Text("data");
  header.Number(length, 4);
  return header.bytes;
}

void Write_wave_header(byte_io::File_type file, std::int32_t data_length, std::int32_t sampling_frequency) {
  for (std::uint8_t byte : Wave_header(data_length, sampling_frequency)) byte_io::Write(file, byte);
}

}  // namespace lirko::wave_recorder
