/*
 * Checks that note names come out in both octave numberings, the program's numbering running one
 * octave below scientific, and that a negative note is refused.
 */
#include "support/note_names.hpp"

#include <gtest/gtest.h>

#include "support/common_types.hpp"

namespace lirko::note_names {
namespace {

TEST(Note_names, Notes_are_named_in_either_octave_numbering) {
  const struct {
    std::int32_t note;
    const char *program, *scientific;
  } cases[] = {{69, "A3", "A4"}, {60, "C3", "C4"}, {59, "B2", "B3"}, {61, "C#3", "C#4"}, {0, "C-2", "C-1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Name(c.note, Numbering::program), c.program) << c.note;
    EXPECT_EQ(Name(c.note, Numbering::scientific), c.scientific) << c.note;
  }
  EXPECT_EQ(Octave_in(3, Numbering::scientific), 4);
  EXPECT_THROW(Name(-1, Numbering::program), common_types::CONSTRAINT_ERROR);
}

}  // namespace
}  // namespace lirko::note_names
