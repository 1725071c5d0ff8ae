// Bytes of small BMP files for the tests, with every header field at hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lirko::testing {

// Bytes gives a 54-byte file header and info header, little-endian, followed by the pixel bytes;
// fields with no member here are written as 0.
struct Bmp {
  std::string type = "BM";
  std::uint32_t pixel_offset = 54;
  std::uint32_t header_size = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bits = 32;
  std::uint32_t compression = 0;
  // 2834 pixels per metre is the density the reader accepts; the tests refuse 3780.
  std::int32_t x_density = 2834;
  std::int32_t y_density = 2834;
  std::uint32_t colours_used = 0;
  std::vector<std::uint8_t> pixels;  // default: width x height x 4 bytes counting up from 1

  std::string Bytes() const {
    std::string out = type;
    // Writes the low `bytes` bytes of value, lowest first; signed fields are cast first, so a
    // height of -2 becomes FE FF FF FF.
    const auto put = [&out](std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // File size, then the two 16-bit reserved words, all zero.
    put(0, 4);
    put(0, 4);
    put(pixel_offset, 4);
    put(header_size, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(planes, 2);
    put(bits, 2);
    put(compression, 4);
    // The image size field is left at zero.
    put(0, 4);
    put(static_cast<std::uint32_t>(x_density), 4);
    put(static_cast<std::uint32_t>(y_density), 4);
    put(colours_used, 4);
    // The important-colours field is left at zero.
    put(0, 4);
    for (const std::uint8_t b : Pixels()) out.push_back(static_cast<char>(b));
    return out;
  }

  std::vector<std::uint8_t> Pixels() const {
    if (!pixels.empty()) return pixels;
    std::vector<std::uint8_t> counting;
    // The counting bytes wrap after 255, so byte index 255 is 0; a default 2 x 2 picture holds 1
    // to 16.
    for (int i = 0; i < width * height * 4; ++i) counting.push_back(static_cast<std::uint8_t>(i + 1));
    return counting;
  }
};

}  // namespace lirko::testing
