// The names of the General MIDI instruments and of their 16 families, as the
// track selection and options dialogs show them.
//
// Threads: any thread (the table is constant).
#pragma once

#include <cstdint>
#include <string_view>

namespace lirko::instruments {

// Program 0 to 127; anything else is a failed range check.
std::string_view Instrument_name(std::int32_t program);
// Family 0 to 15; family f holds programs 8 * f to 8 * f + 7.
std::string_view Family_name(std::int32_t family);

}  // namespace lirko::instruments
