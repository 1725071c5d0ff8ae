// lirko-tool score, run as a user runs it, on renders of the demo song's
// melody sung in tune, flat, an octave low and with notes left out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "song/song.hpp"
#include "tests/common/temp_dir.hpp"
#include "voice/wave_recorder.hpp"

namespace lirko {
namespace {

// The sample rate of every rendered voice and of its WAVE header. Sample i lies at i / rate
// seconds of song time.
constexpr int rate = 44100;
const std::string demo_song = std::string(LIRKO_DEMO_DIR) + "/demo_song.kar";

struct Melody_note {
  int start, end, note;
};

// Loads the demo song through the same Load_context the program uses and walks the melody's linked
// notes from First_melody_note. A failed load is recorded by EXPECT_TRUE but does not stop the
// test, so the caller's size check is what catches it.
std::vector<Melody_note> Demo_melody() {
  song::Load_context context;
  context.ask_midi_file = [] { return demo_song; };
  song::Loaded_song loaded;
  EXPECT_TRUE(loaded.Load(context));
  std::vector<Melody_note> notes;
  for (auto* n = loaded.First_melody_note(); n != nullptr; n = n->next)
    notes.push_back({n->start, n->end, n->note});
  return notes;
}

// A voice on the melody, `cents` off every note, with a light vibrato (5.5 Hz,
// ±8 cents) and five falling harmonics; every second note is left out when
// `every_other` is set. Sample 0 is song time 0.
std::vector<std::int16_t> Sing(const std::vector<Melody_note>& melody, int cents, bool every_other) {
  // Runs to the last note's end plus 500 ms. For example, an end at 30000 ms gives 30.5 * 44100 =
  // 1345050 samples.
  std::vector<std::int16_t> samples(static_cast<std::size_t>((melody.back().end + 500) / 1000.0 * rate));
  // The phase is carried from note to note and never reset, so the wave has no jump where one sung
  // note follows another.
  double phase = 0;
  for (std::size_t k = 0; k < melody.size(); ++k) {
    if (every_other && k % 2 == 1) continue;
    const auto& n = melody[k];
    const auto first = static_cast<std::size_t>(n.start / 1000.0 * rate);
    // Clamped so that a note ending past the buffer cannot write beyond it.
    const auto last = std::min(samples.size(), static_cast<std::size_t>(n.end / 1000.0 * rate));
    for (std::size_t i = first; i < last; ++i) {
      const double t = static_cast<double>(i - first) / rate;
      // Pitch is in cents of MIDI keys, key * 100, and 6900 is A at 440 Hz. Key 69 with 0 cents
      // gives 440 Hz, and -1200 cents gives 220 Hz.
      const double pitch = n.note * 100 + cents + 8 * std::sin(2 * std::numbers::pi * 5.5 * t);
      phase += 2 * std::numbers::pi * 440 * std::pow(2, (pitch - 6900) / 1200) / rate;
      // A 10 ms ramp at each end: the smallest of 1, the time since the note began over 10 ms, and
      // the samples left over 441.
      const double fade = std::min({1.0, t / 0.01, static_cast<double>(last - i) / (0.01 * rate)});
      double v = 0;
      // The harmonics have amplitudes 1, 1/2 … 1/5, summing to at most about 2.283. At 7000 that
      // stays near 15983, inside the int16 range.
      for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / h;
      samples[i] = static_cast<std::int16_t>(std::lround(7000 * fade * v));
    }
  }
  return samples;
}

class Tool_score_test : public testing::Temp_dir_test {
 protected:
  struct Result {
    int status;
    std::string out, errors;
  };

  Result Run(const std::string& arguments) {
    const std::string command = std::string(LIRKO_TOOL) + " score " + arguments + " 2>" + Path("errors.txt");
    std::FILE* pipe = ::popen(command.c_str(), "r");
    Result result{};
    char block[4096];
    // Reads the whole of standard output in blocks until fread returns 0 at end of stream.
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) result.out.append(block, n);
    result.status = WEXITSTATUS(::pclose(pipe));
    result.errors = Read_file("errors.txt");
    return result;
  }

  std::string Write_wave(const std::string& name, const std::vector<std::int16_t>& samples) {
    // The data size in bytes, two per 16-bit mono sample.
    const auto header = wave_recorder::Wave_header(static_cast<std::int32_t>(samples.size() * 2), rate);
    std::string bytes(header.begin(), header.end());
    for (const std::int16_t v : samples) {
      // Samples are written low byte first, as WAVE files store them.
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>((v >> 8) & 0xFF);
    }
    Write_file(name, bytes);
    return Path(name);
  }
};

// The verdict of each note, in order.
std::vector<std::string> Verdicts(const std::string& report) {
  std::vector<std::string> verdicts;
  const std::string key = "\"verdict\":\"";
  // Each search resumes one past the last match. The verdict runs from after the key to the next
  // quote. This key has no space after the colon, unlike the one in Number_of.
  for (auto at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) {
    const auto from = at + key.size();
    verdicts.push_back(report.substr(from, report.find('"', from) - from));
  }
  return verdicts;
}

double Number_of(const std::string& report, const std::string& key) {
  const auto at = report.find("\"" + key + "\": ");
  // Skips the key plus its two quotes, colon and space (key.size() + 4), and stod reads the
  // leading number. A missing key gives NAN, which fails every EXPECT_GE and EXPECT_LE check
  // below.
  return at == std::string::npos ? NAN : std::stod(report.substr(at + key.size() + 4));
}

struct Take_case {
  const char* name;
  int cents;  // off every sung note
  bool every_other;
  const char* options;
  const char* verdict;  // of every sung note
  // Bounds for score_50, an upper bound for score_25, and the expected pitch drift in cents,
  // checked within 5.
  double score_50_low, score_50_high, score_25_high, drift;
};

TEST_F(Tool_score_test, Renders_of_the_demo_melody_read_as_they_were_sung) {
  const auto melody = Demo_melody();
  ASSERT_GT(melody.size(), 20u);
  // A take sung 200 cents up and played with --transpose 2 reads as in tune with no drift. A take
  // 40 cents flat reads "close", with score_25 at most 0.1.
  const Take_case cases[] = {
      {"in tune", 0, false, "", "in tune", 0.9, 1.0, 1.0, 0},
      {"40 cents flat", -40, false, "", "close", 0.8, 1.0, 0.1, -40},
      {"an octave low", -1200, false, "", "off", 0.0, 0.02, 0.02, -1200},
      {"half the notes missing", 0, true, "", "in tune", 0.3, 0.7, 0.7, 0},
      {"transposed up a tone", 200, false, "--transpose 2", "in tune", 0.9, 1.0, 1.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string voice = Write_wave("voice.wav", Sing(melody, c.cents, c.every_other));
    // The paths are single-quoted for the shell that popen starts.
    const Result r = Run("'" + demo_song + "' '" + voice + "' " + c.options);
    ASSERT_EQ(r.status, 0) << r.errors;
    const auto verdicts = Verdicts(r.out);
    ASSERT_EQ(verdicts.size(), melody.size());
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
      // With every_other set, the odd-numbered notes were left out and must read "not sung".
      EXPECT_EQ(verdicts[i], c.every_other && i % 2 == 1 ? "not sung" : c.verdict) << "note " << i;
    }
    EXPECT_GE(Number_of(r.out, "score_50"), c.score_50_low);
    EXPECT_LE(Number_of(r.out, "score_50"), c.score_50_high);
    EXPECT_LE(Number_of(r.out, "score_25"), c.score_25_high);
    EXPECT_NEAR(Number_of(r.out, "drift"), c.drift, 5);
    // find and rfind agree only when the key appears at most once.
    EXPECT_EQ(r.out.find("\"bars\":"), r.out.rfind("\"bars\":")) << "one bar list";
  }
}

TEST_F(Tool_score_test, Refuses_what_it_cannot_judge) {
  // One second of silence, long enough to get past the buffer check.
  const std::string voice = Write_wave("voice.wav", std::vector<std::int16_t>(rate, 0));
  // 1000 samples, which the tool rejects with "fewer than two capture buffers".
  const std::string too_short = Write_wave("short.wav", std::vector<std::int16_t>(1000, 0));
  constexpr char cut_short[] = "RIFF\x10\0\0\0WAVEfmt \x10\0\0\0\x01\0";  // the format chunk ends early
  // sizeof - 1 drops the literal's terminator, and the length form of the string constructor keeps
  // the embedded zero bytes.
  Write_file("damaged.wav", std::string(cut_short, sizeof cut_short - 1));
  const std::string drums = std::string(LIRKO_DEMO_DIR) + "/drums_only.mid";
  struct Case {
    std::string arguments;
    int status;
    const char* says;  // on standard error, or on standard output for a song
  } cases[] = {
      {"'" + demo_song + "' '" + too_short + "'", 1, "fewer than two capture buffers"},
      {"'" + demo_song + "' '" + Path("damaged.wav") + "'", 1, "damaged.wav: "},
      {"'" + demo_song + "' '" + Path("missing.wav") + "'", 1, "cannot open the file"},
      {"'" + drums + "' '" + voice + "'", 1, "\"error\": \"NO_CANDIDATE\""},
      {"'" + demo_song + "'", 2, "usage: lirko-tool score"},
      {"'" + demo_song + "' '" + voice + "' --latency -5", 2, "usage: lirko-tool score"},
      {"'" + demo_song + "' '" + voice + "' --transpose 49", 2, "usage: lirko-tool score"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Run(c.arguments);
    EXPECT_EQ(r.status, c.status);
    // Both streams are searched, since an error about the song is printed on standard output
    // rather than standard error.
    EXPECT_NE((r.errors + r.out).find(c.says), std::string::npos) << r.errors << r.out;
  }
}

}  // namespace
}  // namespace lirko
