#include "voice/running_median.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace lirko {
namespace {

// The median never resets; 13 zeros bring it back to the state of a fresh run.
void Start_afresh() {
  for (int i = 0; i < 13; ++i) running_median::Median_of_13(0);
}

struct Sequence {
  const char* name;
  std::vector<std::int16_t> values;
  std::vector<std::int16_t> medians;
};

// The reference: the rule applied to a whole window.
std::int16_t Median_of_window(const std::deque<std::int16_t>& window) {
  std::vector<std::int16_t> pitched;
  for (const std::int16_t v : window)
    if (v != 0) pitched.push_back(v);
  if (pitched.size() < 7) return 0;
  std::sort(pitched.begin(), pitched.end());
  return pitched[(pitched.size() - 1) / 2];
}

TEST(Median_of_13, Gives_the_median_of_the_values_other_than_0_while_they_are_7_or_more_of_the_last_13) {
  const Sequence cases[] = {
      {"six 6900 leave seven start zeros", {6900, 6900, 6900, 6900, 6900, 6900, 6900}, {0, 0, 0, 0, 0, 0, 6900}},
      {"1 to 13 then 100",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100},
       {0, 0, 0, 0, 0, 0, 4, 4, 5, 5, 6, 6, 7, 8}},
      {"negative values and repeats", {-5, -5, 3, -5, 3, 3, 3, 3, 3, 3}, {0, 0, 0, 0, 0, 0, 3, 3, 3, 3}},
      // A stray low hop in the silence before a note does not start the curve.
      {"a stray hop before a note",
       {4436, 0, 0, 0, 0, 0, 5975, 5980, 5985, 5988, 5990, 5991},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5985}},
      {"a stray hop at the end of a note",
       {6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000,
        6000, 6000, 3000, 0,    0,    0,    0,    0,    0,    0},
       {0,    0,    0,    0,    0,    0,    6000, 6000, 6000, 6000, 6000,
        6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 0}},
  };
  for (const auto& c : cases) {
    Start_afresh();
    std::vector<std::int16_t> got;
    for (auto v : c.values) got.push_back(running_median::Median_of_13(v));
    EXPECT_EQ(got, c.medians) << c.name;
  }
}

TEST(Median_of_13, Agrees_with_the_rule_applied_to_the_window_over_a_long_run_with_repeats) {
  Start_afresh();
  std::deque<std::int16_t> window(13, 0);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-3, 3);  // few values: many repeats, zeros among them
  for (int i = 0; i < 5000; ++i) {
    const auto v = static_cast<std::int16_t>(value(random) * 1000);
    window.pop_front();
    window.push_back(v);
    ASSERT_EQ(running_median::Median_of_13(v), Median_of_window(window)) << "call " << i;
  }
}

}  // namespace
}  // namespace lirko
