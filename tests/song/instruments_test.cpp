/*
 * Checks the instrument tables: program numbers 0 to 127 name instruments in General MIDI order,
 * spelled as the tables spell them. Family f names the eight programs 8f to 8f+7. Numbers outside
 * the tables raise CONSTRAINT_ERROR.
 */
#include "song/instruments.hpp"

#include <gtest/gtest.h>

#include "support/common_types.hpp"

namespace lirko {
namespace {

TEST(Instruments, Names_follow_the_general_midi_order_in_the_program_wording) {
  struct Case {
    std::int32_t program;
    std::string_view name;
  };
  for (const Case c :
       {Case{0, "Acoustic Grand"}, Case{33, "Electric Bass(finger)"}, Case{46, "Orchestral Strings"},
        Case{77, "Skakuhachi"}, Case{87, "Lead 8 (bass+lead)"}, Case{127, "Gunshot"}}) {
    EXPECT_EQ(instruments::Instrument_name(c.program), c.name) << c.program;
  }
}

TEST(Instruments, Families_group_eight_programs) {
  struct Case {
    std::int32_t family;
    std::string_view name, first, last;
  };
  for (const Case c :
       {Case{0, "Piano", "Acoustic Grand", "Clavinet"}, Case{5, "Solo string", "Violin", "Timpani"},
        Case{14, "Percusive", "Tinkle Bell", "Reverse Cymbal"},
        Case{15, "Sound effects", "Guitar Fret Noise", "Gunshot"}}) {
    EXPECT_EQ(instruments::Family_name(c.family), c.name);
    // Family 15 runs from program 120 to program 127.
    EXPECT_EQ(instruments::Instrument_name(8 * c.family), c.first);
    EXPECT_EQ(instruments::Instrument_name(8 * c.family + 7), c.last);
  }
}

TEST(Instruments, Numbers_outside_the_table_fail_the_range_check) {
  // Valid programs are 0 to 127 and valid families 0 to 15, so 128, -1 and 16 each fall just
  // outside.
  EXPECT_THROW(instruments::Instrument_name(128), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(instruments::Instrument_name(-1), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(instruments::Family_name(16), common_types::CONSTRAINT_ERROR);
}

}  // namespace
}  // namespace lirko
