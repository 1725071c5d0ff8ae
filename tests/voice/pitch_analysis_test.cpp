#include "voice/pitch_analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"
#include "voice/voice_history.hpp"

namespace lirko {
namespace {

using namespace pitch_analysis;

constexpr double bin_width = 44100.0 / 2048;  // the same at every rate

// Peaks at the given bins, magnitude 1 unless given.
std::vector<Peak> Peaks(std::initializer_list<std::pair<int, double>> bins) {
  std::vector<Peak> peaks;
  for (auto [bin, magnitude] : bins) peaks.push_back({bin, bin * bin_width, magnitude});
  return peaks;
}

struct Choice_case {
  const char* name;
  std::vector<Peak> peaks;
  int tracked_bin, rank;     // left by the previous block
  int chosen_bin, new_rank;  // chosen_bin 0: no peak chosen
};

TEST(Choose_peak, Chooses_the_peak_of_the_sung_note) {
  const Choice_case cases[] = {
      {"harmonics 2 and 3 follow", Peaks({{10, 1}, {20, 1}, {30, 1}}), 0, 1, 10, 1},
      {"H2 and H3 further on", Peaks({{10, 1}, {15, 1}, {20, 1}, {30, 1}}), 0, 1, 10, 1},
      {"7 has only a third harmonic", Peaks({{7, 1}, {10, 1}, {20, 1}, {30, 1}}), 0, 1, 10, 1},
      {"continuity within 2 bins", Peaks({{14, 1}, {28, 1}}), 12, 2, 14, 2},
      {"no continuity 3 bins away", Peaks({{14, 1}, {28, 1}}), 11, 2, 14, 1},
      {"missing fundamental", Peaks({{14, 1}, {21, 1}}), 0, 1, 14, 2},
      {"no pattern", Peaks({{14, 1}, {40, 1}}), 0, 2, 14, 1},
      {"dominant second harmonic", Peaks({{10, 1}, {20, 5.01}, {30, 1}}), 0, 1, 20, 2},
      {"second harmonic just 5 times", Peaks({{10, 1}, {20, 5}, {30, 1}}), 0, 1, 10, 1},
      {"voice jumps an octave up", Peaks({{21, 1}, {42, 1}}), 10, 1, 21, 2},
      {"single peak", Peaks({{30, 1}}), 12, 2, 30, 1},
      {"no peak keeps the tracked bin", {}, 12, 2, 0, 0},
      // After a block without peaks the rank is 0; going on at rank 0 would
      // search lags around 0, so the note goes on at rank 1.
      {"continuity after a block without peaks", Peaks({{13, 1}, {26, 1}}), 12, 0, 13, 1},
  };
  for (const auto& c : cases) {
    const Choice choice = Choose_peak(c.peaks, c.tracked_bin, c.rank);
    EXPECT_EQ(choice.frequency, c.chosen_bin * bin_width) << c.name;
    EXPECT_EQ(choice.tracked_bin, c.chosen_bin == 0 ? c.tracked_bin : c.chosen_bin) << c.name;
    EXPECT_EQ(choice.rank, c.new_rank) << c.name;
  }
}

TEST(Choose_peak, Find_harmonic_allows_h_bins_around_h_times_the_bin) {
  struct Case {
    int candidate, h, found;
  } const cases[] = {{22, 2, 2}, {18, 2, 2}, {23, 2, 0}, {17, 2, 0},
                     {33, 3, 2}, {27, 3, 2}, {34, 3, 0}, {26, 3, 0}};
  for (const auto& c : cases) {
    const auto peaks = Peaks({{10, 1}, {c.candidate, 1}});
    EXPECT_EQ(Find_harmonic(peaks, 1, c.h), c.found) << c.candidate << " h=" << c.h;
    EXPECT_EQ(Find_harmonic(peaks, 2, c.h), 0);  // the last peak has no harmonic
  }
}

TEST(Refine_pitch, Lag_range_brackets_the_period_of_the_bin) {
  struct Case {
    int fft_size, bin, rank, shortest, longest;
  } const cases[] = {
      {2048, 20, 1, 97, 108},
      {2048, 58, 1, 32, 38},  // 34..36 is too narrow: widened
      {2048, 20, 2, 194, 216},
      {512, 2, 1, 170, 512},
  };
  for (const auto& c : cases) {
    const Lags lags = Lag_range(c.fft_size, c.bin, c.rank);
    EXPECT_EQ(lags.shortest, c.shortest) << c.bin;
    EXPECT_EQ(lags.longest, c.longest) << c.bin;
  }
}

TEST(Analyser, Sets_the_fft_size_and_hop_of_each_rate) {
  struct Case {
    int rate, block_length, fft_size, hop;
  } const cases[] = {
      {11025, 1024, 512, 165},   // 165.375
      {22050, 2048, 1024, 331},  // 330.75
      {44100, 4096, 2048, 662},  // 661.5: halves away from zero
  };
  for (const auto& c : cases) {
    const Parameters p = Analyser(c.rate, c.block_length, Method::classic).Parameters();
    EXPECT_EQ(p.fft_size, c.fft_size) << c.rate;
    EXPECT_EQ(p.hop, c.hop) << c.rate;
  }
  // Below 34 Hz a hop would be 0 samples long and the analysis would never move on.
  EXPECT_THROW(Analyser(33, 1024, Method::classic), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(Analyser(0, 1024, Method::classic), common_types::CONSTRAINT_ERROR);
  EXPECT_NO_THROW(Analyser(34, 1024, Method::classic));
}

TEST(Read_out, Above_60_hz_gives_note_and_octave) {
  struct Case {
    double f;
    int note, octave;
    double shown;
  } const cases[] = {
      {60.0, 0, 0, 0.0},    {0.0, 0, 0, 0.0},       {60.001, 11, 0, 60.001},
      {440.0, 9, 3, 440.0}, {261.63, 0, 3, 261.63}, {1000.0, 11, 4, 1000.0},
  };
  for (const auto& c : cases) {
    const Pitch_read_out r = Read_out(c.f);
    EXPECT_EQ(r.frequency, c.shown) << c.f;
    EXPECT_EQ(r.note, c.note) << c.f;
    EXPECT_EQ(r.octave, c.octave) << c.f;
  }
}

// ---------------------------------------------------------------------------
// Whole blocks, fed as the capture handler feeds them.

struct Tone {
  double frequency;
  std::vector<double> harmonics;  // amplitude of harmonic 1, 2, ...
};

std::vector<std::int16_t> Render(const Tone& tone, int rate, double seconds, double peak) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
  double total = 0.0;
  for (double a : tone.harmonics) total += a;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double v = 0.0;
    for (std::size_t h = 0; h < tone.harmonics.size(); ++h) {
      v += tone.harmonics[h] *
           std::sin(2 * std::numbers::pi * tone.frequency * (h + 1) * static_cast<double>(i) / rate);
    }
    samples[i] = static_cast<std::int16_t>(std::lround(peak * v / total));
  }
  return samples;
}

std::vector<Hop>& Hops() {
  static std::vector<Hop> hops;
  return hops;
}

// The connections of the analysers that the tests build, and the latest of them.
Connections& Wiring() {
  static Connections connections;
  return connections;
}
std::optional<Analyser>& Latest() {
  static std::optional<Analyser> analyser;
  return analyser;
}

// Feeds buffers of B / 2 samples to a fresh analyser as the capture handler does
// after a start: the first one only moves the clock. Returns what each analysed
// buffer showed.
std::vector<Block_result> Feed(const std::vector<std::int16_t>& samples, int rate,
                               Method method = Method::classic) {
  const int block_length = pitch_analysis::Block_length(rate, method);
  Analyser& analyser = Latest().emplace(rate, block_length, method, Wiring());
  std::vector<Block_result> blocks;
  const std::size_t n = block_length / 2;
  for (std::size_t start = 0; start + n <= samples.size(); start += n) {
    const std::span<const std::int16_t> buffer(samples.data() + start, n);
    analyser.Advance_clock(static_cast<std::int32_t>(n));
    if (start == 0) continue;
    try {
      analyser.Analyse(buffer, Level(buffer));
      blocks.push_back(analyser.Last_block());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "block at sample " << start << ": " << e.what();
    }
  }
  return blocks;
}

std::vector<int>& Highlights() {
  static std::vector<int> highlights;
  return highlights;
}

// Collects the history entries and the spectrum highlights as they are handed out.
void Connect_hops() {
  voice_history::Initialise();
  Hops().clear();
  Highlights().clear();
  Connections c;
  c.hop = [](const Hop& hop) { Hops().push_back(hop); };
  c.draw_spectrum = [](std::span<const double, spectrum_points>, std::int32_t highlight) {
    Highlights().push_back(highlight);
  };
  Wiring() = c;
}

class Analysis_test : public ::testing::Test {
 protected:
  void SetUp() override { Connect_hops(); }
  void TearDown() override {
    Latest().reset();
    Wiring() = {};
  }
};

double Cents_off(double f, double expected) { return 1200.0 * std::log2(f / expected); }

TEST_F(Analysis_test, Tones_from_80_to_1000_hz_are_found_within_10_cents_at_every_rate) {
  const std::vector<double> sine = {1.0};
  const std::vector<double> voice = {1.0, 0.6, 0.4, 0.25};
  for (int rate : {11025, 22050, 44100}) {
    for (double f : {82.41, 110.0, 196.0, 261.63, 440.0, 659.26, 987.77}) {
      for (const auto& harmonics : {sine, voice}) {
        Hops().clear();
        const auto blocks = Feed(Render({f, harmonics}, rate, 0.6, 12000), rate);
        const std::string what = std::to_string(rate) + " Hz, tone " + std::to_string(f) +
                                 (harmonics.size() == 1 ? " sine" : " harmonic");
        for (std::size_t b = 2; b < blocks.size(); ++b) {
          EXPECT_LT(std::fabs(Cents_off(blocks[b].frequency, f)), 10.0) << what << " block " << b;
        }
        const double expected = To_cents(f);
        int checked = 0;
        for (const Hop& hop : Hops()) {
          if (hop.time < 200) continue;  // the first blocks
          EXPECT_LT(std::fabs(hop.raw_pitch - expected), 10.0) << what << " at " << hop.time;
          ++checked;
        }
        EXPECT_GT(checked, 10) << what;
      }
    }
  }
}

// The precise method stamps each hop with the time of the sound it measured,
// counted from the first sample: the history holds the notes where they were
// sung, give or take a hop, and the read-outs follow on every short buffer.
TEST_F(Analysis_test, Precise_hops_are_stamped_with_the_time_of_their_sound) {
  for (int rate : {11025, 22050, 44100}) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(0.3 * rate), 0);
    for (const double f : {220.0, 329.63}) {
      const auto note = Render({f, {1.0, 0.6, 0.4, 0.25}}, rate, 0.7, 12000);
      samples.insert(samples.end(), note.begin(), note.end());
    }
    samples.resize(samples.size() + static_cast<std::size_t>(0.3 * rate), 0);
    Hops().clear();
    const auto blocks = Feed(samples, rate, Method::precise);
    EXPECT_EQ(blocks.size() + 1,
              samples.size() / static_cast<std::size_t>(Block_length(rate, Method::precise) / 2));
    std::int32_t first = 0, last = 0;
    for (const Hop& hop : Hops()) {
      EXPECT_EQ(hop.raw_pitch, hop.smoothed_pitch);
      if (hop.raw_pitch == 0) continue;
      if (first == 0) first = hop.time;
      last = hop.time;
      const double sung = hop.time < 1000 ? 220.0 : 329.63;
      if (std::abs(hop.time - 1000) > 15) {
        EXPECT_LT(std::fabs(hop.raw_pitch - To_cents(sung)), 10.0) << rate << " Hz at " << hop.time;
      }
    }
    EXPECT_NEAR(first, 300, 15) << rate;
    EXPECT_NEAR(last, 1700, 15) << rate;
    EXPECT_LT(std::fabs(Cents_off(blocks[blocks.size() * 3 / 5].frequency, 329.63)), 10.0) << rate;
  }
}

// While the view is frozen buffers go by unanalysed; after the freeze no hop
// mixes the sound from before it with the sound after it.
TEST_F(Analysis_test, Precise_hops_after_a_freeze_measure_only_the_sound_after_it) {
  constexpr int rate = 44100;
  const auto before = Render({220.0, {1.0, 0.6, 0.4, 0.25}}, rate, 1.0, 12000);
  const auto after = Render({329.63, {1.0, 0.6, 0.4, 0.25}}, rate, 1.0, 12000);
  const auto n = static_cast<std::size_t>(Block_length(rate, Method::precise) / 2);
  Analyser analyser(rate, static_cast<std::int32_t>(2 * n), Method::precise, Wiring());
  const auto feed = [&](const std::vector<std::int16_t>& samples, bool analysed) {
    for (std::size_t at = 0; at + n <= samples.size(); at += n) {
      const std::span<const std::int16_t> buffer(samples.data() + at, n);
      analyser.Advance_clock(static_cast<std::int32_t>(n));
      if (analysed) analyser.Analyse(buffer, Level(buffer));
    }
  };
  feed(before, true);
  const std::int32_t frozen_at = Get_clock();
  feed(before, false);  // a second and a half frozen
  feed(std::vector<std::int16_t>(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(rate / 2)), false);
  feed(after, true);
  int after_freeze = 0;
  for (const Hop& hop : Hops()) {
    if (hop.time <= frozen_at || hop.raw_pitch == 0) continue;
    ++after_freeze;
    EXPECT_LT(std::fabs(hop.raw_pitch - To_cents(329.63)), 10.0) << "at " << hop.time;
  }
  EXPECT_GT(after_freeze, 30);
}

TEST_F(Analysis_test, One_history_entry_per_15_ms_stamped_on_the_analysis_clock) {
  for (int rate : {11025, 22050, 44100}) {
    Hops().clear();
    const auto samples = Render({220.0, {1.0, 0.5}}, rate, 1.0, 8000);
    Feed(samples, rate);
    const auto p = Latest()->Parameters();
    // The clock starts at N + B samples and counts every buffer, the skipped one too.
    const int fed = static_cast<int>(samples.size()) / (p.block_length / 2) * (p.block_length / 2);
    EXPECT_EQ(Get_clock(), std::lround((p.fft_size + p.block_length + fed) * 1000.0 / rate));
    ASSERT_FALSE(Hops().empty());
    for (std::size_t i = 1; i < Hops().size(); ++i) {
      const int step = Hops()[i].time - Hops()[i - 1].time;
      EXPECT_TRUE(step == 15 || step == 14 || step == 16) << rate << " entry " << i << ": " << step;
    }
    EXPECT_LT(Hops().back().time, Get_clock());
    EXPECT_EQ(Hops().back().time, voice_history::Newest_pitch_time());
  }
}

TEST_F(Analysis_test, A_block_of_level_1000_is_silent_and_1001_is_analysed) {
  struct Case {
    int level;
    bool sound;
    int highlight;  // what the spectrum view is told
  } const cases[] = {
      {999, false, -1},  // quiet: nothing to mark
      {1000, false, 0},  // silent, yet loud enough to be shown: no pitch
      {1001, true, 19},  // 440 Hz is nearest to bin 20: point 19
  };
  for (const auto& c : cases) {
    Connect_hops();
    const auto blocks = Feed(Render({440.0, {1.0}}, 22050, 0.3, c.level), 22050);
    EXPECT_EQ(blocks.back().level, c.level);
    EXPECT_EQ(blocks.back().frequency > 0.0, c.sound) << c.level;
    EXPECT_EQ(Latest()->Spectrum()[18] > 0.0, c.sound) << c.level;  // bin 20
    EXPECT_EQ(Highlights().back(), c.highlight) << c.level;
    bool pitched = false;
    for (const Hop& hop : Hops()) pitched = pitched || hop.raw_pitch != 0;
    EXPECT_EQ(pitched, c.sound) << c.level;
  }
}

// Each block's level, and whether it asked to lower the microphone volume.
std::vector<std::pair<int, bool>>& Levels() {
  static std::vector<std::pair<int, bool>> levels;
  return levels;
}

TEST_F(Analysis_test, Only_a_block_above_32599_asks_to_lower_the_microphone) {
  Connections c;
  c.draw_level = [](std::int16_t level) { Levels().push_back({level, false}); };
  c.overload = [](std::int16_t level) { Levels().back().second = level == Levels().back().first; };
  Wiring() = c;
  struct Case {
    int peak, level;
    bool overload;
  } const cases[] = {{32599, 32599, false}, {32600, 32600, true}, {-32768, 32767, true}};
  for (const auto& k : cases) {
    Levels().clear();
    auto samples = Render({440.0, {1.0}}, 22050, 0.2, 12000);
    for (std::size_t i = 100; i < samples.size(); i += 1024) samples[i] = static_cast<std::int16_t>(k.peak);
    Feed(samples, 22050);
    ASSERT_FALSE(Levels().empty());
    for (const auto& shown : Levels()) EXPECT_EQ(shown, std::make_pair(k.level, k.overload)) << k.peak;
  }
}

TEST_F(Analysis_test, Spectrum_points_are_scaled_to_the_level) {
  Feed(Render({430.66, {1.0}}, 22050, 0.3, 16000), 22050);  // bin 20
  double top = 0.0;
  for (double point : Latest()->Spectrum()) top = std::max(top, point);
  EXPECT_NEAR(top, 16000.0 / 32767.0, 1e-9);
  EXPECT_EQ(Latest()->Spectrum()[18], top);  // point 19 holds bin 20
}

// A signal whose spectrum is empty in bins 2..58 (a full-scale tone at half the
// sampling rate) must not divide by zero.
TEST_F(Analysis_test, An_empty_spectrum_with_sound_shows_all_points_at_0) {
  std::vector<std::int16_t> samples(22050 / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? -20000 : 20000;
  const auto blocks = Feed(samples, 22050);
  for (double point : Latest()->Spectrum()) EXPECT_EQ(point, 0.0);
  EXPECT_EQ(blocks.back().frequency, 0.0);
}

// A loud, noisy voice makes the refinement stop at an edge after some hops, block
// after block, so the hops waiting for analysis fall behind the start of the
// analysis buffer. Those hops get no pitch and the analysis goes on, instead of
// failing every block from then on.
TEST_F(Analysis_test, A_noisy_voice_never_leaves_the_analysis_behind) {
  const int rate = 11025;
  auto samples = Render({300.0, {1.0, 0.5, 0.33, 0.25, 0.2}}, rate, 10.0, 6000 * 2.28);
  std::mt19937 random(3);  // this run falls behind after 15 blocks
  auto uniform = [&] { return (static_cast<double>(random()) + 0.5) / 4294967296.0; };
  for (auto& s : samples) {  // Gaussian noise as loud as the voice
    const double g = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform());
    s = static_cast<std::int16_t>(std::lround(std::clamp(s + 6000 * g, -32000.0, 32000.0)));
  }
  const auto blocks = Feed(samples, rate);
  EXPECT_EQ(blocks.size(), samples.size() / 512 - 1);
  // Every hop of the analysed sound has its entry, 15 ms apart.
  for (std::size_t i = 1; i < Hops().size(); ++i) {
    ASSERT_LE(Hops()[i].time - Hops()[i - 1].time, 16) << i;
  }
  EXPECT_GT(Hops().back().time, Get_clock() - 250);
}

// Past 2^31 samples (13.5 hours at 44100 Hz) the clock and the history go on.
TEST_F(Analysis_test, The_clock_and_the_history_go_on_after_a_day_of_capture) {
  Analyser analyser(44100, 4096, Method::classic, Wiring());
  const std::int64_t day = 24LL * 3600 * 44100;
  for (std::int64_t done = 0; done < day; done += INT32_MAX / 2) {
    analyser.Advance_clock(static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX / 2, day - done)));
  }
  EXPECT_EQ(Get_clock(), std::lround((day + 2048 + 4096) * 1000.0 / 44100));
  const std::vector<std::int16_t> silence(2048, 0);
  analyser.Advance_clock(2048);
  analyser.Analyse(silence, Level(silence));
  ASSERT_FALSE(Hops().empty());
  EXPECT_GT(Hops().front().time, 24 * 3600 * 1000);
  EXPECT_LT(Hops().back().time, Get_clock());
}

// Two analysers fed side by side, buffer for buffer, show what each shows alone:
// nothing of one run leaks into the other.
TEST_F(Analysis_test, Two_analysers_keep_apart) {
  const int rate = 22050;
  const std::size_t n = 1024;
  const auto low = Render({196.0, {1.0, 0.5}}, rate, 0.5, 9000);
  const auto high = Render({7 * bin_width, {0.0, 1.0, 1.0}}, rate, 0.5, 14000);
  const auto alone = Feed(low, rate);
  const std::vector<double> alone_spectrum(Latest()->Spectrum().begin(), Latest()->Spectrum().end());
  Analyser first(rate, 2 * n, Method::classic, Wiring());
  Analyser second(rate, 2 * n, Method::classic, Wiring());
  std::vector<Block_result> together;
  for (std::size_t start = 0; start + n <= low.size(); start += n) {
    const std::span<const std::int16_t> mine(low.data() + start, n), other(high.data() + start, n);
    first.Advance_clock(static_cast<std::int32_t>(n));
    second.Advance_clock(static_cast<std::int32_t>(n));
    if (start == 0) continue;
    first.Analyse(mine, Level(mine));
    second.Analyse(other, Level(other));
    together.push_back(first.Last_block());
  }
  ASSERT_EQ(together.size(), alone.size());
  for (std::size_t b = 0; b < alone.size(); ++b) {
    EXPECT_EQ(together[b].level, alone[b].level) << b;
    EXPECT_EQ(together[b].frequency, alone[b].frequency) << b;
    EXPECT_EQ(together[b].highlight, alone[b].highlight) << b;
  }
  EXPECT_TRUE(std::equal(alone_spectrum.begin(), alone_spectrum.end(), first.Spectrum().begin()));
  EXPECT_GT(second.Last_block().frequency, 0.0);
  EXPECT_NE(second.Last_block().frequency, first.Last_block().frequency);
}

// A silent block forgets the tracked peak: the tone after it is judged on its own
// harmonics (bins 10 and 15 of a missing fundamental at bin 5), not followed from
// the bin 10 sung before the pause.
TEST_F(Analysis_test, After_a_silent_block_the_peak_is_chosen_afresh) {
  const int rate = 22050;
  auto samples = Render({10 * bin_width, {1.0}}, rate, 0.3, 12000);
  samples.resize(6 * 1024);                  // buffers 0 to 5
  samples.resize(samples.size() + 1024, 0);  // buffer 6 is silent
  const auto tone = Render({5 * bin_width, {0.0, 1.0, 1.0}}, rate, 0.3, 12000);
  samples.insert(samples.end(), tone.begin(), tone.end());
  const auto blocks = Feed(samples, rate);  // block i is buffer i + 1
  ASSERT_GT(blocks[4].frequency, 0.0);
  ASSERT_EQ(blocks[5].level, 0);
  for (std::size_t b = 7; b < blocks.size(); ++b) {
    EXPECT_LT(std::fabs(Cents_off(blocks[b].frequency, 10 * bin_width)), 10.0)
        << "block " << b << ": " << blocks[b].frequency;
  }
}

// With rank 2 the hops already report the chosen peak's frequency; the block's
// frequency is their mean, so read-outs and curve agree.
TEST_F(Analysis_test, Rank_2_read_outs_agree_with_the_drawn_hops) {
  struct Case {
    const char* name;
    Tone tone;
    double hop_frequency;
  } const cases[] = {
      // 220 Hz under a second harmonic more than 5 times stronger: the chosen
      // peak is 440 Hz at rank 2.
      {"dominant second harmonic", {220.0, {0.15, 1.0}}, 440.0},
      // Harmonics 2 and 3 of 150.7 Hz (bins 14 and 21) without the fundamental.
      {"missing fundamental", {7 * bin_width, {0.0, 1.0, 1.0}}, 14 * bin_width},
  };
  for (const auto& c : cases) {
    Hops().clear();
    const auto blocks = Feed(Render(c.tone, 22050, 0.6, 12000), 22050);
    for (std::size_t b = 2; b < blocks.size(); ++b) {
      EXPECT_LT(std::fabs(Cents_off(blocks[b].frequency, c.hop_frequency)), 10.0)
          << c.name << " block " << b << ": " << blocks[b].frequency;
    }
    for (const Hop& hop : Hops()) {
      if (hop.time < 200) continue;
      EXPECT_LT(std::fabs(hop.raw_pitch - To_cents(c.hop_frequency)), 10.0) << c.name;
    }
  }
}

}  // namespace
}  // namespace lirko

namespace lirko {
namespace {

using namespace pitch_analysis;

class Trace_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    Connect_hops();
    Write_file("debug.txt", "pics\ndata\nprocess\n");
    debug_switches::Read_Switches();
    log::Open();
  }
  void TearDown() override {
    Latest().reset();
    Wiring() = {};
    std::filesystem::remove("debug.txt");
    debug_switches::Read_Switches();
    Temp_dir_test::TearDown();
  }
};

TEST_F(Trace_test, Traces_show_peaks_choices_hops_and_entries) {
  const int rate = 22050;
  std::vector<std::int16_t> samples = Render({10 * bin_width, {1.0, 0.8, 0.6}}, rate, 0.25, 12000);
  const auto high = Render({3000.0, {1.0}}, rate, 0.1, 12000);  // above bin 58: no peak
  samples.insert(samples.end(), high.begin(), high.end());
  Feed(samples, rate);
  log::Close();
  const std::string text = Read_file("log.txt");
  for (const char* item : {" 10: 215\t 20: 431\t 30: 646\t",        // the peaks, bin: Hz
                           "F= 1\tH2= 2\tH3= 3\t",                  // the first block finds the fundamental
                           "Prev bin= 10\tNew bin= 10\tRang= 1\t",  // the next ones follow it
                           "\n-> 215\t", "\n-> 0\t", "Pas de pics:\t\n"}) {
    EXPECT_NE(text.find(item), std::string::npos) << item;
  }
  // Each entry: time, pitch before the median, amplitude.
  for (const Hop& hop : Hops()) {
    const std::string entry = log::Image(hop.time) + "\t" + log::Image(hop.raw_pitch) + "\t" +
                              log::Image(hop.amplitude) + "\t\n";
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
  }
}

// Eleven harmonics of bin 5 all qualify as peaks; the table holds six.
TEST_F(Trace_test, The_peak_scan_stops_at_the_sixth_peak) {
  Feed(Render({5 * bin_width, std::vector<double>(11, 1.0)}, 22050, 0.2, 12000), 22050);
  log::Close();
  const std::string text = Read_file("log.txt");
  EXPECT_NE(text.find("\n 5: 108\t 10: 215\t 15: 323\t 20: 431\t 25: 538\t 30: 646\tF= 1\t"),
            std::string::npos);
  EXPECT_EQ(text.find(" 35: "), std::string::npos);
}

}  // namespace
}  // namespace lirko
