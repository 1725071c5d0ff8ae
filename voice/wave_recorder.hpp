// The header of the WAVE files the recording writes: PCM, 16-bit mono.
//
// Threads: the main thread.
#pragma once

#include <array>
#include <cstdint>

#include "support/byte_io.hpp"

namespace lirko::wave_recorder {

inline constexpr int header_length = 44;

// The 44 header bytes of a 16-bit PCM WAVE file of `channels` channels whose
// sound takes `data_length` bytes.
std::array<std::uint8_t, header_length> Wave_header(std::int32_t data_length, std::int32_t sampling_frequency,
                                                    std::int32_t channels = 1);

// Writes the 44 header bytes of a mono file at the file's current position, one
// byte a call; a failed write raises BYTE_IO.FILE_ERROR.
void Write_wave_header(byte_io::File_type file, std::int32_t data_length, std::int32_t sampling_frequency);

}  // namespace lirko::wave_recorder
