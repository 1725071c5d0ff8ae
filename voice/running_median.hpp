// The running median that smooths the sung pitch before it is stored.
//
// Threads: the main thread only.
#pragma once

#include <cstdint>

namespace lirko::running_median {

// Of the last 13 values given (values not yet given counting as 0): 0 while 7 or
// more of them are 0, else the median of those that are not (of an even count,
// the lower middle one). A 0 is "no pitch": it decides whether there is a pitch
// but never drags the pitch itself, so the first point after a silence is not the
// lowest pitch of the window, nor a stray hop heard in the silence.
// The state lives for the whole run: it is never reset, not even by a Clear.
std::int16_t Median_of_13(std::int16_t value);

}  // namespace lirko::running_median
