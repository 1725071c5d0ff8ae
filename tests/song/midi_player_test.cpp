/*
 * Checks how the player package packs and sends MIDI events, using a virtual output that writes
 * each message as a text line to a file in the test's temporary directory. The fixture opens that
 * output before each test and closes and resets the package after it. Sent reads the file back and
 * returns only the lines it has not returned before, so each expectation sees just the messages of
 * the steps since the last one.
 */
#include "song/midi_player.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "platform/base/message_box.hpp"
#include "song/midi_pkg.hpp"
#include "support/common_types.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"

namespace lirko {
namespace {

using midifile_pkg::Event_Kind;
using midifile_pkg::Midi_Event;
using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// Casts each integer to a byte, so values up to 255, such as 200, reach the player unchanged and
// let the tests check that data bytes of 128 or more are refused.
Midi_Event Event(Event_Kind kind, int channel, int data1, int data2 = 0) {
  Midi_Event event;
  event.kind = kind;
  event.event_class = midifile_pkg::Class_of(kind);
  event.channel = static_cast<std::uint8_t>(channel);
  event.data1 = static_cast<std::uint8_t>(data1);
  event.data2 = static_cast<std::uint8_t>(data2);
  return event;
}

// The bend is first × 128 + second. Bend(0x40, 0x00) holds 8192 and is expected as "E0 40 00",
// while Bend(128, 0) holds 16384 and sends nothing.
Midi_Event Bend(int first, int second) {
  Midi_Event event = Event(Event_Kind::PITCH_BEND, 0, 0);
  event.bend = first * 128 + second;
  return event;
}

// Sends to the virtual MIDI output, whose file the tests read back.
class Player_test : public testing::Temp_dir_test {
 protected:
  // The virtual output's file is set inside the temporary directory before the device is opened.
  // Draining the recorded message boxes here lets a test count only the boxes it caused.
  void SetUp() override {
    Temp_dir_test::SetUp();
    setenv("LIRKO_SOUNDFONT", "/no/such.sf2", 1);
    setenv("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str(), 1);
    midi_pkg::Reset_for_tests();
    platform::Take_recorded_boxes();
    midi_pkg::Open_Midi_device(Virtual_output());
  }
  void TearDown() override {
    midi_pkg::Close_Midi_device();
    midi_pkg::Reset_for_tests();
    platform::Take_recorded_boxes();
    unsetenv("LIRKO_VIRTUAL_MIDI");
    unsetenv("LIRKO_SOUNDFONT");
    Temp_dir_test::TearDown();
  }

  // Picks the device by its name. When none matches, it records a failure and returns 0 so SetUp
  // still finishes.
  static platform::UINT Virtual_output() {
    for (platform::UINT i = 0; i < platform::midiOutGetNumDevs(); ++i) {
      platform::MIDIOUTCAPSA caps{};
      platform::midiOutGetDevCapsA(i, &caps, sizeof caps);
      if (std::strcmp(caps.szPname, "Lirko virtual MIDI output") == 0) return i;
    }
    ADD_FAILURE() << "no virtual MIDI output";
    return 0;
  }

  // The messages sent since the last call, without their times.
  Lines Sent() {
    // Each line is a time, a space and the message, and only the part after the first space is
    // kept. With 5 lines in the file and seen_ at 3, the last 2 come back and seen_ becomes 5.
    Lines lines;
    std::istringstream text(Read_file("midi.txt"));
    for (std::string line; std::getline(text, line);)
      lines.push_back(line.substr(line.find(' ') + 1));
    Lines fresh(lines.begin() + static_cast<std::ptrdiff_t>(seen_), lines.end());
    seen_ = lines.size();
    return fresh;
  }

  static void Send(const Midi_Event& event, bool melody = false) {
    const midi_pkg::Player_guard guard;
    midi_pkg::Send_Event(event, melody);
  }

  // Makes a song whose melody plays on `channel` the current one.
  void Load_melody_on(int channel) {
    // On failure, an ASSERT inside a helper ends only this helper, not the calling test.
    Write_file("song.mid",
               testing::Midi_file({testing::Track_writer().Melody(channel, {60, 62}, 400).End()}));
    midi_pkg::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    ASSERT_TRUE(midi_pkg::Load(context));
  }

 private:
  std::size_t seen_ = 0;
};

struct Step {
  std::int32_t transposition;
  Midi_Event event;
};

// The +2 case moves key 60 to 62 (3C to 3E) on channel 0, while channel 9 keeps 3C. In the range
// case, 126 + 2 = 128 and 1 − 2 = −1 are dropped, so only 127 at transposition 0 goes out. In the
// fourth case, the first note-off still ends 3E, the key sounded at +2. The second note-off, with
// no note-on left, uses 60 + 5 = 65 (41). The lyrics event sends nothing.
TEST_F(Player_test, Channel_events_are_packed_moved_by_the_transposition_or_left_unsent) {
  const Midi_Event meta = [] {
    Midi_Event e = Event(Event_Kind::META_LYRICS, 0, 0);
    e.text = "la";
    return e;
  }();
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Lines sent;
  };
  const std::vector<Case> cases = {
      {"+2 moves channel 0, not the drums of channel 9",
       {{2, Event(Event_Kind::NOTE_ON, 0, 60, 64)},
        {2, Event(Event_Kind::NOTE_ON, 9, 60, 64)},
        {2, Event(Event_Kind::NOTE_AFTERTOUCH, 0, 60, 80)},
        {2, Event(Event_Kind::NOTE_OFF, 0, 60, 0)},
        {2, Event(Event_Kind::NOTE_OFF, 9, 60, 0)}},
       {"90 3E 40", "99 3C 40", "A0 3E 50", "80 3E 00", "89 3C 00"}},
      {"keys moved outside 0..127 are not sent",
       {{2, Event(Event_Kind::NOTE_ON, 1, 126, 64)},
        {2, Event(Event_Kind::NOTE_AFTERTOUCH, 1, 126, 9)},
        {2, Event(Event_Kind::NOTE_OFF, 1, 126, 0)},
        {-2, Event(Event_Kind::NOTE_ON, 1, 1, 64)},
        {-2, Event(Event_Kind::NOTE_OFF, 1, 1, 0)},
        {0, Event(Event_Kind::NOTE_ON, 1, 127, 1)}},
       {"91 7F 01"}},
      {"data bytes of 128 or more are never sent",
       {{0, Event(Event_Kind::NOTE_ON, 0, 60, 200)},
        {-5, Event(Event_Kind::NOTE_ON, 0, 130, 64)},
        {0, Event(Event_Kind::CONTROLLER, 0, 7, 128)},
        {0, Event(Event_Kind::PROGRAM_CHANGE, 0, 255)},
        {0, Event(Event_Kind::NOTE_OFF, 0, 60, 200)},
        {0, Bend(128, 0)}},
       {}},
      {"a note-off after a change of transposition ends the key its note-on sounded",
       {{2, Event(Event_Kind::NOTE_ON, 3, 60, 64)},
        {5, Event(Event_Kind::NOTE_AFTERTOUCH, 3, 60, 7)},
        {5, Event(Event_Kind::NOTE_OFF, 3, 60, 0)},
        {5, Event(Event_Kind::NOTE_OFF, 3, 60, 0)}},
       {"93 3E 40", "A3 3E 07", "83 3E 00", "83 41 00"}},
      {"the other kinds keep their bytes, pitch bends in the order read",
       {{2, Event(Event_Kind::CONTROLLER, 1, 7, 100)},
        {2, Event(Event_Kind::PROGRAM_CHANGE, 5, 7)},
        {2, Event(Event_Kind::CHANNEL_AFTERTOUCH, 15, 48)},
        {2, Bend(0x00, 0x40)},
        {2, Bend(0x40, 0x00)},
        {2, Bend(0x7F, 0x7F)},
        {2, meta}},
       {"B1 07 64", "C5 07", "DF 30", "E0 00 40", "E0 40 00", "E0 7F 7F"}},
  };
  for (const auto& c : cases) {
    for (const auto& step : c.steps) {
      midi_pkg::Set_Transposition(step.transposition);
      Send(step.event);
    }
    EXPECT_EQ(Sent(), c.sent) << c.what;
  }
}

// At volume 25 velocities are halved, rounding down (1 to 0, 127 to 63), and at 50 they are
// unchanged. At 75 the expected values fit read × 127 / 31 rounded down, such as 15 × 127 / 31 =
// 61.4 giving 61, capped at 127 from 31 up. At 99 and 100 any nonzero velocity becomes 127. At
// every volume, 0 stays 0.
TEST_F(Player_test, Velocity_tables_follow_the_volume) {
  struct Case {
    std::int32_t volume;
    std::vector<std::pair<int, int>> velocities;  // read, sent
  };
  const std::vector<Case> cases = {
      {0, {{0, 0}, {64, 0}, {127, 0}}},
      {25, {{1, 0}, {2, 1}, {64, 32}, {127, 63}}},
      {50, {{0, 0}, {1, 1}, {64, 64}, {127, 127}}},
      {75, {{0, 0}, {15, 61}, {30, 122}, {31, 127}, {127, 127}}},  // k = 31
      {99, {{0, 0}, {1, 127}, {2, 127}}},
      {100, {{0, 0}, {1, 127}, {127, 127}}},
  };
  for (const auto& c : cases)
    for (const auto& [read, sent] : c.velocities)
      EXPECT_EQ(midi_pkg::Velocity_table_for(c.volume)[static_cast<std::size_t>(read)], sent)
          << "volume " << c.volume << ", velocity " << read;
}

// With the melody at volume 0, the melody's velocity 100 becomes 00, and the accompaniment at 75
// raises 40 past the cap to 7F. Volumes of 150 and −5 act as 100 and 0, so the melody's 1 becomes
// 7F and the accompaniment's 100 becomes 00.
TEST_F(Player_test, Melody_and_accompaniment_note_ons_take_their_own_volume) {
  midi_pkg::Set_Melody_Volume(0);
  midi_pkg::Set_Accomp_Volume(75);
  Send(Event(Event_Kind::NOTE_ON, 0, 60, 100), true);
  Send(Event(Event_Kind::NOTE_ON, 1, 60, 40));
  Send(Event(Event_Kind::NOTE_OFF, 1, 60, 40));  // note-off velocities stay
  midi_pkg::Set_Melody_Volume(150);              // kept within 0 to 100
  midi_pkg::Set_Accomp_Volume(-5);
  Send(Event(Event_Kind::NOTE_ON, 0, 60, 1), true);
  Send(Event(Event_Kind::NOTE_ON, 1, 60, 100));
  EXPECT_THAT(Sent(), ElementsAre("90 3C 00", "91 3C 7F", "81 3C 28", "90 3C 7F", "91 3C 00"));
}

// Before a song is loaded, the test note goes to channel 0 with velocity 100 (64). Once the song
// on channel 4 is loaded, the notes go there and melody volume 0 turns their velocity to 00. The
// expected list shows the note-off given true is sent as well.
TEST_F(Player_test, The_test_note_sounds_the_note_given_on_the_melody_channel) {
  midi_pkg::Set_Transposition(2);  // the test note is not moved again
  midi_pkg::Test_Note_On(60, false);
  midi_pkg::Test_Note_On(62, false);  // ends the first
  midi_pkg::Test_Note_Off(false);
  midi_pkg::Test_Note_Off(false);  // nothing sounds any more
  EXPECT_THAT(Sent(), ElementsAre("90 3C 64", "80 3C 00", "90 3E 64", "80 3E 00"));

  midi_pkg::Test_Note_On(-1, false);
  midi_pkg::Test_Note_On(128, false);
  midi_pkg::Test_Note_On(60, true);  // no MIDI device
  EXPECT_THAT(Sent(), ElementsAre());

  Load_melody_on(4);
  midi_pkg::Set_Melody_Volume(0);
  midi_pkg::Test_Note_On(0, false);
  midi_pkg::Test_Note_Off(true);  // no MIDI device: the note still sounds
  midi_pkg::Test_Note_On(127, false);
  midi_pkg::Test_Note_Off(false);
  EXPECT_THAT(Sent(), ElementsAre("94 00 00", "84 00 00", "94 7F 00", "84 7F 00"));
}

TEST_F(Player_test, The_melody_instrument_goes_to_the_melody_channel) {
  midi_pkg::Set_Melody_Instrument(true, 41);
  EXPECT_TRUE(midi_pkg::Melody_Instrument_Flag());
  EXPECT_EQ(midi_pkg::Melody_Instrument(), 41);
  midi_pkg::Send_Melody_Instrument();
  Load_melody_on(2);
  EXPECT_EQ(midi_pkg::Melody_Channel(), 2);
  midi_pkg::Send_Melody_Instrument();
  EXPECT_THAT(Sent(), ElementsAre("C0 29", "C2 29"));
}

TEST_F(Player_test, All_sound_off_silences_every_channel) {
  midi_pkg::All_Sound_Off();
  Lines expected;
  const char* hex = "0123456789ABCDEF";
  for (int channel = 0; channel < 16; ++channel)
    expected.push_back(std::string("B") + hex[channel] + " 78 00");
  EXPECT_EQ(Sent(), expected);
}

// After two closes nothing is open, so the reopen keeps the output closed and the note of key 61
// never appears. Opening device 1000 throws FATAL_ERROR and records exactly one error box.
TEST_F(Player_test, A_reopened_output_keeps_sending_and_a_refused_one_is_fatal) {
  midi_pkg::Close_and_reopen_midi_output();
  Send(Event(Event_Kind::NOTE_ON, 0, 60, 64));
  midi_pkg::Close_Midi_device();
  midi_pkg::Close_Midi_device();
  midi_pkg::Close_and_reopen_midi_output();  // nothing open: stays closed
  Send(Event(Event_Kind::NOTE_ON, 0, 61, 64));
  EXPECT_THAT(Sent(), ElementsAre("90 3C 40"));

  EXPECT_THROW(midi_pkg::Open_Midi_device(1000), common_types::FATAL_ERROR);
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith("Open_Midi_device: midiOutOpen\n\r"));
}

}  // namespace
}  // namespace lirko
