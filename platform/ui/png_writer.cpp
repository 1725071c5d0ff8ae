/*
 * Turns a Surface into a PNG file in memory and then writes it in one go. Write_png reads the rows
 * from the top, puts a filter byte of 0 before each row and the red, green and blue bytes of each
 * pixel after it, and drops the fourth byte. It compresses the rows with zlib, then wraps the
 * header, the data and the end in chunks after the PNG signature.
 */
#include "platform/ui/png_writer.hpp"

#include <cstdint>
#include <fstream>
#include <vector>

#include <zlib.h>

namespace lirko::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t v) {
  // Big-endian, as PNG numbers are: 13 gives the bytes 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  // The CRC covers the four type bytes and the data, but not the length in front of them.
  Put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// The rows as a zlib stream; flat skin colours shrink a window's picture some 30 times.
bool Compressed(const Bytes& raw, Bytes& out) {
  // The buffer starts at zlib's worst-case size for this input and is cut back to what compress2
  // actually wrote.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  out.resize(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return false;
  }
  out.resize(size);
  return true;
}

}  // namespace

bool Write_png(const Surface& picture, const std::string& path) {
  Bytes raw;
  // Each row is one filter byte plus three colour bytes a pixel, so a 2 x 3 picture takes 3 x (2 x
  // 3 + 1) = 21 bytes.
  raw.reserve(static_cast<std::size_t>(picture.height) * (picture.width * 3 + 1));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);  // no filter
    const std::uint32_t* row = picture.Row(y);
    for (int x = 0; x < picture.width; ++x) {
      // Red comes from bits 16-23, green from bits 8-15 and blue from bits 0-7 of the BGRA pixel.
      raw.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      raw.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      raw.push_back(static_cast<std::uint8_t>(row[x]));
    }
  }
  Bytes header;
  Put32(header, static_cast<std::uint32_t>(picture.width));
  Put32(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  Bytes data;
  if (!Compressed(raw, data)) return false;
  Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", data);
  Chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // False when opening or writing failed, as the stream state after the flush shows.
  return static_cast<bool>(out.flush());
}

}  // namespace lirko::platform
