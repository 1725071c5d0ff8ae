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

TEST(Median_of_13, Returns_the_median_of_the_last_13_values_counting_missing_ones_as_0) {
  const Sequence cases[] = {
      {"six 6900 leave seven start zeros", {6900, 6900, 6900, 6900, 6900, 6900, 6900}, {0, 0, 0, 0, 0, 0, 6900}},
      {"1 to 13 then 100",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100},
       {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"negative values and repeats", {-5, -5, 3, -5, 3, 3, 3, 3, 3, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
  };
  for (const auto& c : cases) {
    Start_afresh();
    std::vector<std::int16_t> got;
    for (auto v : c.values) got.push_back(running_median::Median_of_13(v));
    EXPECT_EQ(got, c.medians) << c.name;
  }
}

TEST(Median_of_13, Agrees_with_sorting_the_window_over_a_long_run_with_repeats) {
  Start_afresh();
  std::deque<std::int16_t> window(13, 0);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-3, 3);  // few values: many repeats
  for (int i = 0; i < 5000; ++i) {
    const auto v = static_cast<std::int16_t>(value(random) * 1000);
    window.pop_front();
    window.push_back(v);
    std::vector<std::int16_t> sorted(window.begin(), window.end());
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(running_median::Median_of_13(v), sorted[6]) << "call " << i;
  }
}

}  // namespace
}  // namespace lirko
