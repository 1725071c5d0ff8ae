/*
 * Writes the 44-byte mono 16-bit PCM WAVE header straight to the file, field by field. Put_text
 * and Put_number send each byte through byte_io as they go.
 */
#include "voice/wavefile_pkg.hpp"

#include <string_view>

namespace lirko::wavefile_pkg {
namespace {

void Put_text(byte_io::File_type file, std::string_view text) {
  for (char c : text) byte_io::Write(file, static_cast<std::uint8_t>(c));
}

// Lowest byte first.
void Put_number(byte_io::File_type file, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    // Splits the value into bytes, lowest first: 36 over 4 bytes gives 36, 0, 0, 0.
    byte_io::Write(file, static_cast<std::uint8_t>(value % 256));
    value /= 256;
  }
}

}  // namespace

void Write_wave_header(byte_io::File_type file, std::int32_t data_length,
                       std::int32_t sampling_frequency) {
  const auto length = static_cast<std::uint32_t>(data_length);
  const auto rate = static_cast<std::uint32_t>(sampling_frequency);
  Put_text(file, "RIFF");
  Put_number(file, length + 36, 4);
  Put_text(file, "WAVE");
  Put_text(file, "fmt ");
  Put_number(file, 16, 4);    // format chunk length
  Put_number(file, 1, 2);     // PCM
  Put_number(file, 1, 2);     // one channel
  Put_number(file, rate, 4);
  // Mono 16-bit takes 2 bytes a sample, so 22050 Hz gives 44100 bytes per second.
  Put_number(file, rate * 2, 4);  // bytes per second
  Put_number(file, 2, 2);     // bytes per sample frame
  Put_number(file, 16, 2);    // bits per sample
  Put_text(file, "data");
  Put_number(file, length, 4);
}

}  // namespace lirko::wavefile_pkg
