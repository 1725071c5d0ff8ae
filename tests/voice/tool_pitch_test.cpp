/*
 * Tests the lirko-tool pitch command end to end, and its WAVE reader on bytes in memory. The
 * fixture writes recordings into a temporary directory through the program's own recording
 * functions. It then runs the built tool through a shell pipe and collects the exit status, each
 * output line and the error text. The tool tests check the two kinds of JSON lines printed: hop
 * lines (t, raw, smoothed, amplitude) and block lines for each analysed buffer. They also compare
 * whole outputs with checked-in files and check refusals. The last test builds RIFF files byte by
 * byte to see what Read_wave accepts and the reason it gives otherwise.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "tests/common/temp_dir.hpp"
#include "tools/tool_pitch.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko {
namespace {

class Tool_pitch_test : public testing::Temp_dir_test {
 protected:
  // What one run of the tool left behind: the exit code, each output line with its line end as
  // fgets read it, and the text written to the error stream.
  struct Result {
    int status;
    std::vector<std::string> lines;
    std::string errors;
  };

  // `options`: "--classic " or "" for the precise method.
  Result Run(const std::string& file, const std::string& options = "--classic ") {
    // The file name goes inside single quotes for the shell, so a caller can end and reopen the
    // quotes to pass more words. The error stream goes to errors.txt in the temporary directory so
    // it can be read once the pipe is closed.
    const std::string command = std::string(LIRKO_TOOL) + " pitch " + options + "'" + file + "' 2>" +
                                Path("errors.txt");
    std::FILE* pipe = ::popen(command.c_str(), "r");
    Result result{};
    // fgets stops after 511 characters, so a longer output line would arrive as two entries of
    // lines.
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) result.lines.emplace_back(line);
    // pclose gives the wait status of the shell; WEXITSTATUS takes the tool's exit code from it (0
    // here on success, 1 on a refusal, 2 on wrong words).
    result.status = WEXITSTATUS(::pclose(pipe));
    // Read only after pclose, when the shell has finished and the file is complete.
    result.errors = Read_file("errors.txt");
    return result;
  }

  // A recording made by the program itself of `samples` at `rate`.
  void Record_samples(const std::string& base, int rate, const std::vector<std::int16_t>& samples) {
    ASSERT_TRUE(pitch_analysis::Start_recording(Path(base), rate));
    // Each 16-bit sample becomes two bytes, low byte first; for example -2 (0xFFFE) becomes 0xFE,
    // 0xFF.
    std::vector<std::uint8_t> bytes;
    for (const std::int16_t v : samples) {
      bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    // All bytes are handed over in one call, between starting the recording and closing it.
    pitch_analysis::Save_wave_file(bytes);
    pitch_analysis::Close_recording();
  }

  // `buffers` capture buffers of a tone.
  void Record(const std::string& base, int rate, int buffers, double frequency) {
    // Bytes a capture buffer at each rate; the loop below halves them into 16-bit samples, so a
    // buffer is 512 samples at 11025 Hz, 1024 at 22050 and 2048 at 44100. Any other rate, such as
    // 48000, falls to 512 samples.
    const int block_length = rate == 44100 ? 4096 : rate == 22050 ? 2048 : 1024;
    std::vector<std::int16_t> samples;
    // For example, 12 buffers at 11025 Hz make 12 * 1024 / 2 = 6144 samples, about 0.56 s.
    for (int i = 0; i < buffers * block_length / 2; ++i) {
      // The amplitude of 10000 is the level that the first test expects back on each block line.
      samples.push_back(static_cast<std::int16_t>(
          std::lround(10000 * std::sin(2 * std::numbers::pi * frequency * i / rate))));
    }
    Record_samples(base, rate, samples);
  }
};

// Reads a whole line of the given format; false when it does not match.
template <typename... Fields>
bool Scan(const std::string& line, const char* format, Fields*... fields) {
  // Stays -1 when matching stops before the end, so a partial match is rejected.
  int used = -1;
  // Appending %n records how many characters were consumed; comparing that with the line's length
  // rejects lines with anything after the expected text. sscanf does not count %n in its return
  // value, so a full match returns exactly the number of fields.
  const std::string with_end = std::string(format) + "\n%n";
  return std::sscanf(line.c_str(), with_end.c_str(), fields..., &used) == sizeof...(Fields) &&
         used == static_cast<int>(line.size());
}

TEST_F(Tool_pitch_test, Prints_the_hops_then_each_analysed_buffer) {
  // Twelve buffers of 512 samples at 11025 Hz, so blocks 1 to 11 are expected.
  Record("a4", 11025, 12, 440.0);
  const Result result = Run(Path("a4.wav"));
  ASSERT_EQ(result.status, 0);
  int expected_block = 1;  // buffer 0 only moves the clock
  int hops_before = 0;
  int previous_t = 0;
  for (const auto& line : result.lines) {
    int t, raw, smoothed, amplitude;
    if (Scan(line, R"({"t": %d, "raw": %d, "smoothed": %d, "amplitude": %d})", &t, &raw, &smoothed,
             &amplitude)) {
      // The first hop starts at the file's sample 511 (46 ms); the clock runs three
      // buffers (1536 samples, 139 ms) ahead of the file.
      if (previous_t == 0) {
        // 511 + 1536 = 2047 samples, and 2047 / 11025 Hz = 185.7 ms, printed as 186.
        EXPECT_EQ(t, 186);
      }
      EXPECT_GT(t, previous_t);
      previous_t = t;
      ++hops_before;
      continue;
    }
    int index, level, note, octave, highlight;
    double frequency;
    ASSERT_TRUE(
        Scan(line, R"({"block": %d, "level": %d, "frequency": %lf, "note": %d, "octave": %d, "highlight": %d})",
             &index, &level, &frequency, &note, &octave, &highlight))
        << line;
    EXPECT_EQ(index, expected_block++);
    EXPECT_GE(hops_before, 2) << line;  // 512 samples hold three hops of 165, give or take one
    EXPECT_LE(hops_before, 4) << line;
    hops_before = 0;
    EXPECT_EQ(level, 10000);
    // Only blocks from 4 on are held to the tone's pitch; earlier ones are checked for order, hops
    // and level only.
    if (index >= 4) {
      EXPECT_NEAR(frequency, 440.0, 2.0) << line;
      EXPECT_EQ(note, 9);
      EXPECT_EQ(octave, 3);
      EXPECT_EQ(highlight, 19);  // bin 20
    }
  }
  // Blocks 1 to 11 printed for 12 buffers leave the counter at 12.
  EXPECT_EQ(expected_block, 12);
}

// Without --classic the precise analysis prints a block line for every short
// buffer, at most one hop before each, stamped with the time in the file of the
// middle of the sound it measured, as measured.
TEST_F(Tool_pitch_test, Prints_the_precise_hops_stamped_in_file_time_by_default) {
  // 22050 zero samples (0.5 s at 44100 Hz), then 44100 samples (1 s) of the tone, 66150 samples in
  // all.
  std::vector<std::int16_t> samples(44100 / 2, 0);  // half a second of silence, then A4
  for (int i = 0; i < 44100; ++i) {
    samples.push_back(
        static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * 440.0 * i / 44100))));
  }
  Record_samples("late_a4", 44100, samples);
  // An empty option string selects the precise analysis.
  const Result result = Run(Path("late_a4.wav"), "");
  ASSERT_EQ(result.status, 0) << result.errors;
  int blocks = 0, hops_before = 0, previous_t = 0, first_pitched = 0;
  for (const auto& line : result.lines) {
    int t, raw, smoothed, amplitude;
    if (Scan(line, R"({"t": %d, "raw": %d, "smoothed": %d, "amplitude": %d})", &t, &raw, &smoothed,
             &amplitude)) {
      EXPECT_GT(t, previous_t);
      EXPECT_EQ(raw, smoothed);
      // The stamp of the first hop with a pitch, expected near 500 ms, where the tone starts in
      // the file.
      if (raw != 0 && first_pitched == 0) first_pitched = t;
      if (t > 600) {
        // From 600 ms, 100 ms into the tone, every raw value must lie within 10 of 6900.
        EXPECT_NEAR(raw, 6900, 10) << line;
      }
      previous_t = t;
      ++hops_before;
      continue;
    }
    EXPECT_LE(hops_before, 1) << line;  // 512 samples are shorter than a hop of 662
    hops_before = 0;
    ++blocks;
  }
  // 66150 / 512 = 129 whole buffers, less buffer 0, gives 128 block lines.
  EXPECT_EQ(blocks, static_cast<int>(samples.size()) / 512 - 1);  // buffer 0 only moves the clock
  EXPECT_NEAR(first_pitched, 500, 15);
  // The quotes split this into two words for the shell, the file and then --classic, and the run
  // must end with status 2.
  EXPECT_EQ(Run(Path("late_a4.wav") + "' '--classic", "").status, 2);  // the option comes first
}

// The checked-in lines of `name`, as one text.
std::string Read_expected(const std::string& name) {
  // Read in binary mode so the comparison is byte for byte. A missing file fails the EXPECT and
  // yields an empty text, so the comparison fails too.
  std::ifstream file(std::string(LIRKO_PITCH_LINES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The sound of each case: seconds at a rate, the sample at time t (s) from a
// phase that the case moves on by its frequency.
struct Sound {
  const char* name;
  int rate;
  double seconds;
  // The frequency in Hz at time t; the loop adds it up into the phase passed to `sample`.
  double (*frequency)(double t);
  // The sample value before rounding and clamping to 16 bits; `noise` is a fresh pseudo-random
  // number for each sample.
  double (*sample)(double phase, double t, std::uint32_t noise);
};

// Every line printed for a few sung, noisy and silent inputs is the same as the
// straightforward analysis (one lag at a time, a full complex FFT) printed: the
// analysis's shortcuts must not change a single decision.
TEST_F(Tool_pitch_test, Prints_the_same_lines_for_a_sweep_a_vibrato_noise_and_silence) {
  const Sound sounds[] = {
      {"sweep_11025", 11025, 2.0, [](double t) { return 80.0 * std::pow(12.0, t / 2.0); },
       [](double p, double, std::uint32_t) {
         return 9000 * (std::sin(p) + 0.5 * std::sin(2 * p) + 0.3 * std::sin(3 * p));
       }},
      {"vibrato_22050", 22050, 2.0,
       [](double t) {
         const double notes[] = {110, 196, 330, 587};
         // A new note each 0.5 s, cycling through four, with a 5.5 Hz vibrato of ±2%; for example
         // 110 Hz swings between 107.8 and 112.2 Hz.
         return notes[static_cast<int>(t / 0.5) % 4] * (1 + 0.02 * std::sin(2 * std::numbers::pi * 5.5 * t));
       },
       [](double p, double t, std::uint32_t) {
         // The last 0.1 s of each half second is silent.
         return std::fmod(t, 0.5) > 0.4 ? 0.0
                                        : 12000 * std::sin(p) + 6000 * std::sin(2 * p) + 3000 * std::sin(3 * p);
       }},
      {"loud_noisy_44100", 44100, 1.5,
       [](double t) { return 180 + 60 * std::sin(2 * std::numbers::pi * 0.7 * t); },
       [](double p, double, std::uint32_t noise) {
         // A peak of 40000 exceeds the 16-bit range, so these samples get clipped by the clamp
         // below; the noise adds between -3000 and 3000.
         return 40000 * std::sin(p) + 8000 * std::sin(3 * p) + static_cast<double>(noise % 6001) - 3000;
       }},
      {"noise_then_silence_22050", 22050, 1.5, [](double) { return 0.0; },
       [](double, double t, std::uint32_t noise) {
         // Noise between -10000 and 10000 until 0.7 s, then silence.
         return t < 0.7 ? static_cast<double>(noise % 20001) - 10000 : 0.0;
       }},
  };
  for (const Sound& sound : sounds) {
    std::vector<std::int16_t> samples;
    double phase = 0.0;
    std::uint32_t noise = 1;
    // For example, 22050 Hz for 1.5 s makes 33075 samples.
    for (int i = 0; i < static_cast<int>(sound.rate * sound.seconds); ++i) {
      const double t = static_cast<double>(i) / sound.rate;
      // Adding up the phase sample by sample keeps the wave continuous while the frequency
      // changes.
      phase += 2 * std::numbers::pi * sound.frequency(t) / sound.rate;
      // A linear congruential generator that wraps modulo 2^32 through unsigned arithmetic. It is
      // seeded at 1 for each sound, so every run makes the same samples, as the comparison with
      // checked-in lines requires.
      noise = noise * 1664525u + 1013904223u;
      // The clamp keeps the value inside the int16 range, since converting an out-of-range double
      // to an integer is undefined.
      const double v = std::clamp(std::round(sound.sample(phase, t, noise >> 8)), -32768.0, 32767.0);
      samples.push_back(static_cast<std::int16_t>(v));
    }
    Record_samples(sound.name, sound.rate, samples);
    // Run with the default "--classic " option, so the checked-in lines are those of the classic
    // analysis.
    const Result result = Run(Path(std::string(sound.name) + ".wav"));
    ASSERT_EQ(result.status, 0) << sound.name << ": " << result.errors;
    std::string printed;
    for (const auto& line : result.lines) printed += line;
    // The lines keep their line ends, so the joined text is compared byte for byte with the file.
    EXPECT_EQ(printed, Read_expected(std::string(sound.name) + ".jsonl")) << sound.name;
  }
}

TEST_F(Tool_pitch_test, Refuses_what_it_cannot_analyse_and_says_why) {
  // At 48000 Hz a buffer is 512 samples, so this file holds 1024 samples.
  Record("a4_48k", 48000, 2, 440.0);  // written with the analysis set to 48000 Hz
  // One buffer of 512 samples, one short of the two the tool needs.
  Record("short", 11025, 1, 440.0);
  // A RIFF and WAVE header followed by bytes that hold no format chunk.
  Write_file("text.wav", "RIFF....WAVEjunk");
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"a4_48k.wav", "sampling rate 48000 Hz (11025, 22050 or 44100 expected); convert it with: sox IN.wav"},
      {"short.wav", "512 samples, fewer than two capture buffers of 512 at 11025 Hz"},
      {"text.wav", "no format chunk"},
      {"missing.wav", "cannot open the file"},
  };
  for (const auto& c : cases) {
    const Result result = Run(Path(c.name));
    // Every refusal must exit with 1, print nothing on standard output, and start its error text
    // with the command and file before the reason.
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_TRUE(result.lines.empty()) << c.name;
    EXPECT_EQ(result.errors.find("lirko-tool pitch: " + Path(c.name) + ": "), 0u) << result.errors;
    EXPECT_NE(result.errors.find(c.says), std::string::npos) << result.errors;
  }
}

// ---- The WAVE reading on bytes in memory.

std::string Number(std::uint64_t value, int bytes) {
  // The lowest `bytes` bytes of `value`, low byte first; for example Number(11025, 2) gives 0x11
  // 0x2B.
  std::string out;
  for (int i = 0; i < bytes; ++i, value >>= 8) out.push_back(static_cast<char>(value & 0xFF));
  return out;
}

std::string Chunk(const std::string& id, const std::string& body, std::uint32_t claimed) {
  // The size written is `claimed`, which may differ from the body, to build chunks whose sizes
  // lie; no padding is added.
  return id + Number(claimed, 4) + body;
}
std::string Chunk(const std::string& id, const std::string& body) {
  // An odd body gets one zero byte of padding while its size field keeps the odd length; for
  // example "abc" is sized 3 and takes 4 bytes.
  return Chunk(id, body, static_cast<std::uint32_t>(body.size())) + std::string(body.size() % 2, '\0');
}

// The RIFF size counts the four bytes of "WAVE" plus every chunk after it.
std::string Riff(const std::string& chunks) { return "RIFF" + Number(4 + chunks.size(), 4) + "WAVE" + chunks; }

std::string Plain_fmt(int tag, int channels, int rate, int bits) {
  // Byte rate and block alignment follow from the other fields; for 11025 Hz mono 16-bit they are
  // 22050 and 2.
  return Number(tag, 2) + Number(channels, 2) + Number(rate, 4) + Number(rate * channels * bits / 8, 4) +
         Number(channels * bits / 8, 2) + Number(bits, 2);
}

// The extensible header: the plain fields, 22 more bytes, the sub-format GUID last.
std::string Extensible_fmt(int sub_format, int channels, int rate, int bits) {
  const std::string guid_tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  // 16 plain bytes, the 2-byte extension size of 22, then valid bits, the 4-byte channel mask, the
  // 2-byte sub-format and its 14-byte tail: 40 bytes in all. A cut at 30 bytes falls inside the
  // GUID tail.
  return Plain_fmt(0xFFFE, channels, rate, bits) + Number(22, 2) + Number(bits, 2) +
         Number(channels == 1 ? 4 : 3, 4) + Number(sub_format, 2) + guid_tail;
}

// Every byte is 0x11, so the check on the first byte of the found samples shows the span starts on
// the data.
std::string Samples(int count) { return std::string(2 * static_cast<std::size_t>(count), '\x11'); }

TEST(Read_wave, Takes_16_bit_mono_PCM_and_refuses_the_rest_with_a_reason) {
  const std::string pcm = Chunk("fmt ", Plain_fmt(1, 1, 11025, 16));
  const std::string enough = Chunk("data", Samples(1024));  // two buffers of 512 at 11025 Hz
  const std::string sox = "; convert it with: sox IN.wav -b 16 -c 1 -r 44100 OUT.wav";
  const struct {
    const char* what;
    std::string file;
    std::string refusal;  // empty: accepted
    std::int32_t rate;
    // In bytes, not samples. For the odd data chunk of 2049 samples and one byte, 4098 bytes are
    // taken and the trailing byte is left out. The second data chunk is not taken. A data chunk
    // claiming 0xFFFFFFFF bytes is cut to the bytes present, again to an even count: 2201 bytes
    // give 2200.
    std::size_t sample_bytes;
  } cases[] = {
      {"plain PCM", Riff(pcm + enough), "", 11025, 2048},
      {"extensible PCM", Riff(Chunk("fmt ", Extensible_fmt(1, 1, 44100, 16)) + Chunk("data", Samples(4096))),
       "", 44100, 8192},
      {"other chunks around, one of odd length",
       Riff(Chunk("LIST", "abc") + Chunk("fmt ", Plain_fmt(1, 1, 22050, 16) + "xx") + Chunk("fact", "1234") +
            Chunk("data", Samples(2049) + "\x01") + Chunk("data", Samples(9))),
       "", 22050, 4098},
      {"extensible float", Riff(Chunk("fmt ", Extensible_fmt(3, 1, 44100, 32)) + enough),
       "not 16-bit mono PCM (extensible, sub-format 3, 1 channels, 32 bits)" + sox, 0, 0},
      {"extensible of an unknown sub-format",
       Riff(Chunk("fmt ", Plain_fmt(0xFFFE, 1, 11025, 16) + Number(0, 2)) + enough),
       "not 16-bit mono PCM (extensible, sub-format unknown, 1 channels, 16 bits)" + sox, 0, 0},
      {"extensible 24-bit", Riff(Chunk("fmt ", Extensible_fmt(1, 1, 44100, 24)) + enough),
       "not 16-bit mono PCM (extensible, sub-format 1, 1 channels, 24 bits)" + sox, 0, 0},
      {"stereo", Riff(Chunk("fmt ", Plain_fmt(1, 2, 44100, 16)) + enough),
       "not 16-bit mono PCM (format 1, 2 channels, 16 bits)" + sox, 0, 0},
      {"8-bit", Riff(Chunk("fmt ", Plain_fmt(1, 1, 11025, 8)) + enough),
       "not 16-bit mono PCM (format 1, 1 channels, 8 bits)" + sox, 0, 0},
      {"48000 Hz", Riff(Chunk("fmt ", Plain_fmt(1, 1, 48000, 16)) + enough),
       "sampling rate 48000 Hz (11025, 22050 or 44100 expected)" + sox, 0, 0},
      {"one sample short of two buffers", Riff(pcm + Chunk("data", Samples(1023))),
       "1023 samples, fewer than two capture buffers of 512 at 11025 Hz: the first only moves the clock, so "
       "nothing is analysed",
       0, 0},
      {"not RIFF", "RIFX" + Riff(pcm + enough).substr(4), "not a WAVE file", 0, 0},
      {"no format", Riff(enough), "the data come before the format", 0, 0},
      {"no data", Riff(pcm + Chunk("LIST", "abcd")), "no data chunk", 0, 0},
      {"header alone", Riff(""), "no format chunk", 0, 0},
      // Sizes that lie.
      {"data claiming 4 GB", Riff(pcm + Chunk("data", Samples(1100) + "\x01", 0xFFFFFFFF)), "", 11025, 2200},
      {"data claiming 4 GB in 100 bytes", Riff(pcm + Chunk("data", Samples(28), 0xFFFFFFFF)),
       "28 samples, fewer than two capture buffers", 0, 0},
      {"format claiming 4 GB", Riff(Chunk("fmt ", Plain_fmt(1, 1, 11025, 16), 0xFFFFFFFF) + enough),
       "the format chunk is cut short", 0, 0},
      {"format of 14 bytes", Riff(Chunk("fmt ", Plain_fmt(1, 1, 11025, 16).substr(0, 14)) + enough),
       "the format chunk is too short (14 bytes)", 0, 0},
      {"chunk sizes that wrap", Riff(Chunk("junk", "", 0xFFFFFFFF) + pcm + enough), "no format chunk", 0, 0},
      {"chunk size that wraps once padded", Riff(Chunk("junk", "", 0xFFFFFFF7) + pcm + enough),
       "no format chunk", 0, 0},
      {"extensible cut before its GUID",
       Riff(Chunk("fmt ", Extensible_fmt(1, 1, 44100, 16).substr(0, 30)) + enough), "sub-format unknown", 0, 0},
  };
  for (const auto& c : cases) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.file.data()),
                                              c.file.size());
    // The result's samples are expected to point into `bytes` rather than to a copy, so the input
    // must outlive them.
    const tools::Wave_reading r = tools::Read_wave(bytes);
    if (c.refusal.empty()) {
      EXPECT_EQ(r.refusal, "") << c.what;
      EXPECT_EQ(r.rate, c.rate) << c.what;
      EXPECT_EQ(r.samples.size(), c.sample_bytes) << c.what;
      EXPECT_TRUE(r.samples.data() >= bytes.data() &&
                  r.samples.data() + r.samples.size() <= bytes.data() + bytes.size())
          << c.what;
      EXPECT_TRUE(r.samples.empty() || r.samples[0] == 0x11) << c.what;
    } else {
      // A refusal only has to contain the expected text, so longer explanations still match.
      EXPECT_NE(r.refusal.find(c.refusal), std::string::npos) << c.what << ": " << r.refusal;
    }
  }
}

}  // namespace
}  // namespace lirko
