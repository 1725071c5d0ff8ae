#include "song/take_judge.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace lirko {
namespace {

using take_judge::Hop;
using take_judge::Note;
using take_judge::Verdict;

constexpr std::int32_t hop_ms = 15;

// A hop every 15 ms from `from` to `to`, its pitch (cents, 0 = none) given by
// the time of the sound.
std::vector<Hop> Sung(std::int32_t from, std::int32_t to,
                      const std::function<std::int32_t(std::int32_t)>& cents) {
  std::vector<Hop> hops;
  for (std::int32_t t = from; t < to; t += hop_ms) hops.push_back({t, cents(t)});
  return hops;
}

struct Note_case {
  const char* name;
  std::function<std::int32_t(std::int32_t)> cents;  // for the note 60 sung from 0 to 1000 ms
  Verdict verdict;
  std::optional<std::int32_t> median_off;
  double within_25, within_50;
  std::optional<std::int32_t> onset_delay;
};

TEST(Take_judge_test, Each_note_is_judged_on_its_hops_after_the_attack) {
  const Note_case cases[] = {
      {"in tune", [](int) { return 6000; }, Verdict::in_tune, 0, 1.0, 1.0, 0},
      {"40 cents flat", [](int) { return 5960; }, Verdict::close, -40, 0.0, 1.0, 0},
      {"an octave low", [](int) { return 4800; }, Verdict::off, -1200, 0.0, 0.0, std::nullopt},
      {"silent", [](int) { return 0; }, Verdict::not_sung, std::nullopt, 0.0, 0.0, std::nullopt},
      // A scoop from a fourth below for the attack only: the judgement ignores it.
      {"scooped", [](int t) { return t < 75 ? 5500 : 6010; }, Verdict::in_tune, 10, 1.0, 1.0, 75},
      // Starts late: reaches the note at 400 ms, then holds it.
      {"late", [](int t) { return t < 400 ? 0 : 6000; }, Verdict::in_tune, 0, 0.65, 0.65, 405},
      // A pitch in fewer than half of the judged hops.
      {"mostly silent", [](int t) { return t < 600 ? 0 : 6000; }, Verdict::not_sung, std::nullopt, 0.44, 0.44,
       600},
      {"sharp half the time", [](int t) { return t % 30 == 0 ? 6070 : 6000; }, Verdict::off, 70, 0.5, 0.5,
       std::nullopt},
      // 60 voiced hops, half 20 and half 30 cents sharp: the median is their mean.
      {"an even count", [](int t) { return t == 90       ? 0
                                           : t % 30 == 0 ? 6020
                                                         : 6030; }, Verdict::in_tune, 25,
       0.49, 0.98, 0},
  };
  const Note note{0, 1000, 60};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto take = take_judge::Judge({&note, 1}, Sung(0, 1000, c.cents));
    const auto& j = take.notes.at(0);
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.median_off, c.median_off);
    EXPECT_NEAR(j.within_25, c.within_25, 0.01);
    EXPECT_NEAR(j.within_50, c.within_50, 0.01);
    EXPECT_EQ(j.onset_delay, c.onset_delay);
  }
}

TEST(Take_judge_test, A_note_after_the_end_of_the_recording_is_not_sung) {
  const Note notes[] = {{0, 500, 60}, {600, 1000, 62}};
  const auto take = take_judge::Judge(notes, Sung(0, 500, [](int) { return 6000; }));
  EXPECT_EQ(take.notes[0].verdict, Verdict::in_tune);
  EXPECT_EQ(take.notes[1].verdict, Verdict::not_sung);
  EXPECT_DOUBLE_EQ(take.score_50, 500.0 / 900.0);
}

TEST(Take_judge_test, The_latency_moves_the_hops_back_to_the_notes_they_sang) {
  // Two notes sung exactly, the hops stamped 150 ms late.
  const Note notes[] = {{0, 300, 60}, {300, 600, 67}};
  const auto hops = Sung(0, 900, [](int t) { return t < 150 ? 0 : t < 450 ? 6000 : t < 750 ? 6700 : 0; });
  const auto late = take_judge::Judge(notes, hops);
  const auto shifted = take_judge::Judge(notes, hops, 150);
  EXPECT_LT(late.notes[1].within_50, 0.75);
  EXPECT_EQ(late.notes[0].onset_delay, 150);
  for (const auto& j : shifted.notes) {
    EXPECT_EQ(j.verdict, Verdict::in_tune);
    EXPECT_DOUBLE_EQ(j.within_50, 1.0);
    EXPECT_EQ(j.onset_delay, 0);
  }
}

TEST(Take_judge_test, The_score_weights_notes_by_their_length_and_phrases_end_at_long_rests) {
  // A in tune, B 40 cents sharp after a short rest, C (after 400 ms) not sung.
  const Note notes[] = {{0, 1000, 60}, {1100, 2000, 62}, {2400, 3000, 64}};
  const auto hops = Sung(0, 3000, [](int t) { return t < 1000 ? 6000 : t < 2000 ? 6240 : 0; });
  const auto take = take_judge::Judge(notes, hops);
  EXPECT_NEAR(take.score_50, 1900.0 / 2500.0, 1e-9);
  EXPECT_NEAR(take.score_25, 1000.0 / 2500.0, 1e-9);
  ASSERT_EQ(take.phrases.size(), 2u);
  EXPECT_EQ(take.phrases[0].first_note, 0);
  EXPECT_EQ(take.phrases[0].last_note, 1);
  EXPECT_EQ(take.phrases[0].drift, 20.0);
  EXPECT_EQ(take.phrases[1].first_note, 2);
  EXPECT_EQ(take.phrases[1].drift, std::nullopt);
  EXPECT_EQ(take.drift, 20.0);

  const take_judge::Bar bars[] = {{1, 0, 1000}, {2, 1000, 2000}, {3, 2000, 3000}, {4, 3000, 4000}};
  const auto judged = take_judge::Judge_bars(take.notes, bars);
  ASSERT_EQ(judged.size(), 4u);
  EXPECT_EQ(judged[0].in_tune, 1.0);
  EXPECT_EQ(judged[1].in_tune, 0.0);
  EXPECT_EQ(judged[2].in_tune, 0.0);
  EXPECT_EQ(judged[3].in_tune, std::nullopt);
}

TEST(Take_judge_test, An_empty_melody_scores_nothing) {
  const auto take = take_judge::Judge({}, Sung(0, 1000, [](int) { return 6000; }));
  EXPECT_TRUE(take.notes.empty());
  EXPECT_EQ(take.score_50, 0.0);
  EXPECT_EQ(take.drift, std::nullopt);
  EXPECT_EQ(take.vibrato, std::nullopt);
}

struct Vibrato_case {
  const char* name;
  double rate, extent;  // of the sung wave; the pitch also drifts 30 cents up over the note
  bool found;
};

TEST(Take_judge_test, Vibrato_is_found_on_long_notes_with_its_rate_and_extent) {
  const Vibrato_case cases[] = {
      {"singer's vibrato", 5.5, 40, true},
      {"light and fast", 7.0, 15, true},
      {"a steady note", 5.5, 2, false},
      {"a slow wobble", 1.0, 40, false},
  };
  const Note note{0, 2000, 60};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hops = Sung(0, 2000, [&](int t) {
      const double wave = c.extent * std::sin(2 * std::numbers::pi * c.rate * t / 1000.0);
      return static_cast<std::int32_t>(std::lround(6000 + 30.0 * t / 2000 + wave));
    });
    const auto take = take_judge::Judge({&note, 1}, hops);
    ASSERT_EQ(take.vibrato.has_value(), c.found);
    if (!c.found) continue;
    EXPECT_NEAR(take.vibrato->rate, c.rate, 0.3);
    EXPECT_NEAR(take.vibrato->extent, c.extent, c.extent * 0.1);
    EXPECT_EQ(take.vibrato_notes, 1);
  }
  // A short note is not asked for vibrato.
  const Note short_note{0, 500, 60};
  const auto hops = Sung(0, 500, [](int t) { return 6000 + std::lround(40 * std::sin(0.0345 * t)); });
  EXPECT_EQ(take_judge::Judge({&short_note, 1}, hops).vibrato, std::nullopt);
}

}  // namespace
}  // namespace lirko
