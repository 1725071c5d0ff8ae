// Names of notes and octaves as the displays show them, in the program's
// octave numbering (A 440 Hz, note 69, is in octave 3) or in the scientific one
// (middle C, note 60, is C4). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace lirko::note_names {

enum class Numbering : std::int32_t { program = 0, scientific = 1 };

// An octave counted in the program's numbering, counted in `numbering`.
std::int32_t Octave_in(std::int32_t program_octave, Numbering numbering);
// Letter and octave without a space: "C3", "F#4"; a note below 0 is a CONSTRAINT_ERROR.
std::string Name(std::int32_t note, Numbering numbering);
// Cents with their sign: "+12", "-7", "0".
std::string Signed_cents(std::int32_t cents);

}  // namespace lirko::note_names
