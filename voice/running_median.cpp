#include "voice/running_median.hpp"

#include <algorithm>
#include <array>

namespace lirko::running_median {
namespace {

constexpr int size = 13;

std::array<std::int16_t, size> recent{};  // by position of arrival, 0-based
int last_position = -1;                   // -1: nothing stored yet
std::array<std::int16_t, size> sorted{};  // ascending

// Takes `value` out of the first 12 sorted places; when it is not there it is
// the 13th, which the insertion overwrites anyway.
void Remove(std::int16_t value) {
  for (int i = 0; i < size - 1; ++i) {
    if (sorted[i] == value) {
      for (int j = i; j < size - 1; ++j) sorted[j] = sorted[j + 1];
      return;
    }
  }
}

// Puts `value` in front of the first of the 12 kept places that is not smaller;
// after all of them it becomes the 13th.
void Insert(std::int16_t value) {
  int place = 0;
  while (place < size - 1 && sorted[place] < value) ++place;
  for (int j = size - 1; j > place; --j) sorted[j] = sorted[j - 1];
  sorted[place] = value;
}

}  // namespace

std::int16_t Median_of_13(std::int16_t value) {
  int position = 0;
  if (last_position >= 0) {
    position = (last_position + 1) % size;
    Remove(recent[position]);
  }
  recent[position] = value;
  last_position = position;
  Insert(value);
  const auto zeros = std::count(sorted.begin(), sorted.end(), 0);
  if (zeros > size / 2) return 0;
  // The middle one of the values other than 0; the zeros sit together in `sorted`.
  const auto below_zero = std::count_if(sorted.begin(), sorted.end(), [](std::int16_t v) { return v < 0; });
  const auto middle = (size - zeros - 1) / 2;
  return sorted[static_cast<std::size_t>(middle < below_zero ? middle : middle + zeros)];
}

}  // namespace lirko::running_median
