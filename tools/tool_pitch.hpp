// lirko-tool pitch FILE.wav: runs the program's voice analysis over a recording
// and prints what it measures, as JSON lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/command_words.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::tools {

// Prints one line per 15-ms hop and one per analysed capture buffer to standard
// output, by the precise method or, with --classic, the classic one; returns 0,
// 1 for a file it cannot analyse (not a 16-bit mono PCM WAVE file at 11025,
// 22050 or 44100 Hz, or shorter than two capture buffers), 2 for wrong
// arguments.
int Pitch(Arguments arguments);
// What `lirko-tool pitch --help` prints; a wrong call prints it on standard error.
inline constexpr const char* Pitch_usage = "usage: lirko-tool pitch [--classic] FILE.wav\n";

// What the command takes from a WAVE file, or why it refuses it.
struct Wave_reading {
  std::string refusal;                    // empty when the file is accepted
  std::int32_t rate = 0;                  // 11025, 22050 or 44100
  std::span<const std::uint8_t> samples;  // 16-bit little-endian mono, within the bytes read
};

// Reads a whole WAVE file held in memory: the "fmt " chunk (plain PCM, or the
// extensible header with the PCM sub-format) and the first "data" chunk after it;
// a data chunk cut short by the end of the bytes gives what is there. Whatever
// sizes the header claims, it reads no byte outside `bytes`, visits each chunk
// once and allocates nothing but the refusal text. Any thread.
Wave_reading Read_wave(std::span<const std::uint8_t> bytes);

// Reads the file `name` whole into `bytes` (at most 256 MiB), then as Read_wave.
Wave_reading Read_wave_file(const std::string& name, std::vector<std::uint8_t>& bytes);

// Feeds the accepted samples through a new analyser by `method` in capture
// buffers, as the capture handler does after a start (the first buffer only
// moves the clock): `hop` gets every hop, `analysed` (when set) each analysed
// buffer's number and read-outs after its hops. A buffer whose analysis fails
// is told on standard error and the analysis goes on. Main thread.
void Analyse_wave(const Wave_reading& wave, pitch_analysis::Method method,
                  void (*hop)(const pitch_analysis::Hop&),
                  void (*analysed)(std::size_t index, const pitch_analysis::Block_result& block) = nullptr);

}  // namespace lirko::tools
