// The running median that smooths the sung pitch before it is stored.
//
// Threads: the main thread only.
#pragma once

#include <cstdint>

namespace lirko::running_median {

// The median of the last 13 values given, values not yet given counting as 0.
// The state lives for the whole run: it is never reset, not even by a Clear.
std::int16_t Median_of_13(std::int16_t value);

}  // namespace lirko::running_median
