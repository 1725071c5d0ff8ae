/*
 * Builds note names from a twelve-letter table and octave arithmetic, and Name relies on Octave_in
 * to switch the numbering.
 */
#include "support/note_names.hpp"

#include <array>
#include <string_view>

#include "support/common_types.hpp"

namespace lirko::note_names {
namespace {

constexpr std::array<std::string_view, 12> letters = {"C",  "C#", "D",  "D#", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

std::int32_t Octave_in(std::int32_t program_octave, Numbering numbering) {
  return numbering == Numbering::scientific ? program_octave + 1 : program_octave;
}

std::string Name(std::int32_t note, Numbering numbering) {
  std::string name(letters[checked::Index(note % 12, letters.size())]);
  // Note 69 gives "A" and 69 / 12 - 2 = 3, so "A3", or "A4" in the scientific numbering.
  name += std::to_string(Octave_in(note / 12 - 2, numbering));
  return name;
}

// Only positive cents get a "+", since negative ones already carry their "-".
std::string Signed_cents(std::int32_t cents) { return (cents > 0 ? "+" : "") + std::to_string(cents); }

}  // namespace lirko::note_names
