/*
 * Tests the player in two layers. Player_test sends single messages, sets volumes, plays the test
 * note, sets the melody instrument and opens and closes the device against a virtual output whose
 * lines Sent reads back, with the fixture's Loaded_song handed to the player in SetUp. Tick_test
 * adds a clock the test moves by hand and callbacks that record the notes, bars and cuts the
 * player reports. It loads songs at one tick per millisecond and calls Tick at chosen times to
 * check timing, pause and resume, seeking, loops, the settings restored at a loop start, and when
 * a song ends.
 */
#include "song/player.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "platform/base/message_box.hpp"
#include "song/song.hpp"
#include "support/common_types.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/platform/audio_fixture.hpp"
#include "tests/song/midi_writer.hpp"

namespace lirko {
namespace {

using midi_file::Event_Kind;
using midi_file::Midi_Event;
using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

Midi_Event Event(Event_Kind kind, int channel, int data1, int data2 = 0) {
  Midi_Event event;
  event.kind = kind;
  event.channel = static_cast<std::uint8_t>(channel);
  event.data1 = static_cast<std::uint8_t>(data1);
  event.data2 = static_cast<std::uint8_t>(data2);
  return event;
}

// The two bytes go in as data1 and data2 and are expected back in that order, so Bend(0x40, 0x00)
// is sent as "E0 40 00".
Midi_Event Bend(int first, int second) { return Event(Event_Kind::PITCH_BEND, 0, first, second); }

// Sends to the virtual MIDI output, whose file the tests read back.
class Player_test : public testing::Temp_dir_test {
 protected:
  // Use_song hands the fixture's song to the player before the device opens, so a song loaded
  // through current, as Load_melody_on does, decides Melody_Channel.
  void SetUp() override {
    Temp_dir_test::SetUp();
    setenv("LIRKO_SOUNDFONT", "/no/such.sf2", 1);
    setenv("LIRKO_VIRTUAL_MIDI", Path("midi.txt").c_str(), 1);
    player::Reset_for_tests();
    player::Use_song(current);
    platform::Take_recorded_boxes();
    player::Open_Midi_device(testing::Virtual_midi_output());
  }
  void TearDown() override {
    player::Close_Midi_device();
    player::Reset_for_tests();
    platform::Take_recorded_boxes();
    unsetenv("LIRKO_VIRTUAL_MIDI");
    unsetenv("LIRKO_SOUNDFONT");
    Temp_dir_test::TearDown();
  }

  // The messages sent since the last call, without their times.
  Lines Sent() {
    Lines lines;
    std::istringstream text(Read_file("midi.txt"));
    // The part after the first space is the message. With 5 lines in the file and seen_ at 3, the
    // last 2 come back and seen_ becomes 5.
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.find(' ') + 1));
    Lines fresh(lines.begin() + static_cast<std::ptrdiff_t>(seen_), lines.end());
    seen_ = lines.size();
    return fresh;
  }

  // Holds a Player_guard around the send. melody picks the melody volume instead of the
  // accompaniment volume for note-on velocities.
  static void Send(const Midi_Event& event, bool melody = false) {
    const player::Player_guard guard;
    player::Send_Event(event, melody);
  }

  song::Loaded_song current;

  // Makes a song whose melody plays on `channel` the current one.
  void Load_melody_on(int channel) {
    Write_file("song.mid", testing::Midi_file({testing::Track_writer().Melody(channel, {60, 62}, 400).End()}));
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    ASSERT_TRUE(current.Load(context));
  }

 private:
  std::size_t seen_ = 0;
};

struct Step {
  std::int32_t transposition;
  Midi_Event event;
};

// At +2, key 60 on channel 0 is sent as 3E, while drums on channel 9 keep 3C. The moves 126 + 2
// and 1 − 2 leave 0..127 and are dropped. In the fourth case, the first note-off ends 3E, the key
// its note-on sounded, while the second, with nothing sounding, uses 60 + 5 = 65 (41).
TEST_F(Player_test, Channel_events_are_packed_moved_by_the_transposition_or_left_unsent) {
  const Midi_Event meta = Event(Event_Kind::META_LYRICS, 0, 0);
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
      player::Set_Transposition(step.transposition);
      Send(step.event);
    }
    EXPECT_EQ(Sent(), c.sent) << c.what;
  }
}

// The expected tables halve velocities at 25, keep them at 50, and at 75 fit read × 127 / 31
// rounded down (15 gives 61), reaching 127 at 31. At 99 and 100 any nonzero velocity is 127.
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
      EXPECT_EQ(player::Velocity_table_for(c.volume)[static_cast<std::size_t>(read)], sent)
          << "volume " << c.volume << ", velocity " << read;
}

// Volumes of 150 and −5 act as 100 and 0. The note-off keeps its velocity 40 (28), while the
// note-on's 40 at volume 75 is capped at 7F.
TEST_F(Player_test, Melody_and_accompaniment_note_ons_take_their_own_volume) {
  player::Set_Melody_Volume(0);
  player::Set_Accompaniment_Volume(75);
  Send(Event(Event_Kind::NOTE_ON, 0, 60, 100), true);
  Send(Event(Event_Kind::NOTE_ON, 1, 60, 40));
  Send(Event(Event_Kind::NOTE_OFF, 1, 60, 40));  // note-off velocities stay
  player::Set_Melody_Volume(150);                // kept within 0 to 100
  player::Set_Accompaniment_Volume(-5);
  Send(Event(Event_Kind::NOTE_ON, 0, 60, 1), true);
  Send(Event(Event_Kind::NOTE_ON, 1, 60, 100));
  EXPECT_THAT(Sent(), ElementsAre("90 3C 00", "91 3C 7F", "81 3C 28", "90 3C 7F", "91 3C 00"));
}

// Test notes ignore the transposition, so 60 stays 3C at +2, and keys −1 and 128 send nothing.
// After the song on channel 4 is loaded, notes go there at velocity 00 under melody volume 0, and
// the note-off given true is sent too.
TEST_F(Player_test, The_test_note_sounds_the_note_given_on_the_melody_channel) {
  player::Set_Transposition(2);  // the test note is not moved again
  player::Test_Note_On(60, false);
  player::Test_Note_On(62, false);  // ends the first
  player::Test_Note_Off(false);
  player::Test_Note_Off(false);  // nothing sounds any more
  EXPECT_THAT(Sent(), ElementsAre("90 3C 64", "80 3C 00", "90 3E 64", "80 3E 00"));

  player::Test_Note_On(-1, false);
  player::Test_Note_On(128, false);
  player::Test_Note_On(60, true);  // no MIDI device
  EXPECT_THAT(Sent(), ElementsAre());

  Load_melody_on(4);
  player::Set_Melody_Volume(0);
  player::Test_Note_On(0, false);
  player::Test_Note_Off(true);  // no MIDI device: the note still sounds
  player::Test_Note_On(127, false);
  player::Test_Note_Off(false);
  EXPECT_THAT(Sent(), ElementsAre("94 00 00", "84 00 00", "94 7F 00", "84 7F 00"));
}

TEST_F(Player_test, The_melody_instrument_goes_to_the_melody_channel) {
  player::Set_Melody_Instrument(true, 41);
  EXPECT_TRUE(player::Melody_Instrument_Flag());
  EXPECT_EQ(player::Melody_Instrument(), 41);
  player::Send_Melody_Instrument();
  Load_melody_on(2);
  EXPECT_EQ(player::Melody_Channel(), 2);
  player::Send_Melody_Instrument();
  EXPECT_THAT(Sent(), ElementsAre("C0 29", "C2 29"));
}

// On every channel: controller 120, the pedal released, the bend centred.
Lines Sound_off_lines() {
  Lines lines;
  const char* hex = "0123456789ABCDEF";
  for (int channel = 0; channel < 16; ++channel)
    for (const char* rest : {"B? 78 00", "B? 40 00", "E? 00 40"}) {
      std::string line = rest;
      // Index 1 is the '?' of each template, replaced by the channel's hex digit, so channel 10
      // gives "BA 78 00".
      line[1] = hex[channel];
      lines.push_back(line);
    }
  return lines;
}

TEST_F(Player_test, All_sound_off_silences_every_channel_and_lets_its_pedal_and_bend_go) {
  player::All_Sound_Off();
  EXPECT_EQ(Sent(), Sound_off_lines());
}

// After two closes nothing is open, so the reopen keeps the output closed and key 61 is never
// sent. Device 1000 throws FATAL_ERROR with one error box.
TEST_F(Player_test, A_reopened_output_keeps_sending_and_a_refused_one_is_fatal) {
  player::Close_and_reopen_midi_output();
  Send(Event(Event_Kind::NOTE_ON, 0, 60, 64));
  player::Close_Midi_device();
  player::Close_Midi_device();
  player::Close_and_reopen_midi_output();  // nothing open: stays closed
  Send(Event(Event_Kind::NOTE_ON, 0, 61, 64));
  EXPECT_THAT(Sent(), ElementsAre("90 3C 40"));

  EXPECT_THROW(player::Open_Midi_device(1000), common_types::FATAL_ERROR);
  const auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error !");
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith("Open_Midi_device: midiOutOpen\n\r"));
}

// The analysis side as the tick sees it: a clock the test moves by hand and the
// history it records.
std::int32_t clock_now = 0;
// Holds entries like "note start..end pitch", "bar number start..end at position" and "cut time",
// in the order reported. The expected histories show key 60 reported as pitch 6000.
std::vector<std::string> history;

void Record_note(std::int32_t start, std::int32_t end, std::int16_t pitch) {
  history.push_back("note " + std::to_string(start) + ".." + std::to_string(end) + " " + std::to_string(pitch));
}
void Record_bar(std::int32_t start, std::int32_t end, std::int32_t position, std::int16_t number) {
  history.push_back("bar " + std::to_string(number) + " " + std::to_string(start) + ".." + std::to_string(end) +
                    " at " + std::to_string(position));
}
void Record_cut(std::int32_t t) { history.push_back("cut " + std::to_string(t)); }

// One tick of a millisecond each at 480 ticks a quarter: 480000 us a quarter.
constexpr std::uint32_t ms_tempo = 480000;

class Tick_test : public Player_test {
 protected:
  // Both globals outlive each test, so they are cleared here. Connect gives the player a clock
  // that reads clock_now, plus the three recorders.
  void SetUp() override {
    Player_test::SetUp();
    clock_now = 0;
    history.clear();
    player::Connect({[] { return clock_now; }, Record_note, Record_bar, Record_cut});
  }
  void TearDown() override {
    player::Connect({});
    Player_test::TearDown();
  }

  // Makes `tracks` the current song, track 1 the melody, looping over every bar.
  void Load_song(const std::vector<testing::Track_writer>& tracks) {
    Write_file("song.mid", testing::Midi_file(tracks));
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    context.select_track = [](auto&&...) { return 1; };
    ASSERT_TRUE(current.Load(context));
    player::Set_Loop_Start(1);
    player::Set_Loop_End(current.Bar_Count());
    // Drops whatever the output has received so far, so a test's first Sent sees only what comes
    // after loading.
    Sent();
  }

  static player::Tick_notice Tick_at(std::int32_t now) {
    clock_now = now;
    const player::Player_guard guard;
    return player::Tick(now);
  }
  // Moves the clock without ticking, for Play, Pause and Seek, which take their time from the
  // clock.
  static void At(std::int32_t now) { clock_now = now; }

  // Two melody notes of 400 ms and a bass note under them on channel 1.
  void Load_two_notes() {
    // At one tick per millisecond, the melody plays 60 from 0 to 400 and 62 from 400 to 800, and
    // the bass plays 48 on channel 1 from 0 to 800.
    Load_song({testing::Track_writer().Tempo(0, ms_tempo).Melody(0, {60, 62}, 400).End(),
               testing::Track_writer().Note_on(0, 1, 48).Note_off(800, 1, 48).End()});
  }

  // A channel message at its song time.
  struct Timed {
    std::uint32_t ms;
    std::vector<int> bytes;
  };
  // Twelve one-bar melody notes on channel 0 with its own program 10, and a
  // track that holds a note on channel 1 through the song and sends `settings`.
  void Load_song_with_settings(const std::vector<Timed>& settings) {
    testing::Track_writer melody, accompaniment;
    // Twelve notes of 1920 ticks, one per bar, so bar n starts at (n − 1) × 1920 and bar 3 starts
    // at 3840.
    melody.Tempo(0, ms_tempo)
        .Program(0, 0, 10)
        .Melody(0, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, 1920);
    accompaniment.Note_on(0, 1, 36);
    std::uint32_t at = 0;
    for (const auto& [ms, bytes] : settings) {
      // The delta is ms − at in unsigned arithmetic, so settings must be in order of time.
      // Settings at the same ms get a delta of 0.
      accompaniment.bytes += testing::Vlq(ms - at);
      for (const int byte : bytes) accompaniment.bytes.push_back(static_cast<char>(byte));
      at = ms;
    }
    // The bass note ends at 12 × 1920 = 23040, the end of the last bar, whatever time the last
    // setting had.
    Load_song({melody.End(), accompaniment.Note_off(12 * 1920 - at, 1, 36).End()});
  }
};

using player::Play_state;
using player::Tick_notice;

// Play at clock 1000 puts song time 400 at 1400. The late tick at 1405 sends both the note-off and
// the next note-on. The history shows the second note running 400 ms from 1405, while bar 1 runs
// its 1920 ms from 1000.
TEST_F(Tick_test, Events_go_out_at_their_times_and_the_melody_notes_are_expected) {
  Load_two_notes();
  At(1000);
  player::Play();
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
  EXPECT_EQ(Tick_at(1000), Tick_notice::none);
  EXPECT_THAT(Sent(), ElementsAre("90 3C 64", "91 30 64"));
  EXPECT_EQ(Tick_at(1399), Tick_notice::none);
  EXPECT_THAT(Sent(), ElementsAre());
  EXPECT_EQ(player::Position(), 399);
  EXPECT_EQ(Tick_at(1405), Tick_notice::none);
  EXPECT_THAT(Sent(), ElementsAre("80 3C 00", "90 3E 64"));
  EXPECT_THAT(history, ElementsAre("bar 1 1000..2920 at 0", "note 1000..1400 6000", "note 1405..1805 6200"));
  EXPECT_EQ(Tick_at(1800), Tick_notice::stop);  // the last events went out
  EXPECT_THAT(Sent(), ElementsAre("80 3E 00", "81 30 00"));
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);  // the main window stops it

  player::Stop_player();
  EXPECT_EQ(Sent(), Sound_off_lines());
  EXPECT_EQ(player::Player_State(), Play_state::STOPPED);
  EXPECT_EQ(player::Position(), 0);
  EXPECT_EQ(Tick_at(5000), Tick_notice::none);  // stopped: nothing plays
  EXPECT_THAT(Sent(), ElementsAre());
}

// Pausing at 200 keeps song time 200. Resuming at clock 5200 sets the reference to 5200 − 200 =
// 5000, so the events at song time 400 fall due at 5400, not 5399.
TEST_F(Tick_test, Pause_and_resume_continue_where_the_song_paused) {
  Load_two_notes();
  player::Play();
  Tick_at(0);
  Tick_at(200);
  Sent();
  At(200);
  player::Pause();
  EXPECT_EQ(player::Player_State(), Play_state::PAUSED);
  EXPECT_EQ(Sent(), Sound_off_lines());
  for (std::int32_t now = 300; now <= 5000; now += 10) Tick_at(now);
  EXPECT_THAT(Sent(), ElementsAre());
  At(5200);
  player::Pause();
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
  EXPECT_EQ(player::Start_Reference(), 5000);
  Tick_at(5399);
  EXPECT_THAT(Sent(), ElementsAre());
  Tick_at(5400);
  EXPECT_THAT(Sent(), ElementsAre("80 3C 00", "90 3E 64"));
}

// The new reference 599 puts clock 1000 at song time 401, just past the target 400, so the first
// tick sends the events at 400. The history starts with a cut at 1000.
TEST_F(Tick_test, A_seek_while_paused_plays_on_from_the_target) {
  Load_two_notes();
  player::Play();
  Tick_at(0);
  At(100);
  player::Pause();
  Sent();
  history.clear();
  At(1000);
  player::Seek(400);
  EXPECT_EQ(player::Player_State(), Play_state::PLAYING);
  EXPECT_EQ(player::Start_Reference(), 599);
  EXPECT_THAT(Sent(), ElementsAre());  // paused: the sound was already off
  Tick_at(1000);
  EXPECT_THAT(Sent(), ElementsAre("80 3C 00", "90 3E 64"));
  EXPECT_THAT(history, ElementsAre("cut 1000", "note 1000..1400 6200"));
}

// Bars 3 to 5 span ticks 3840 to 9600, 5760 ms, with the clock at 0 when Play starts at bar 3.
// With the loop on, the jumps come near 5760, 11520 and 17280, and the last pass reaches bar 4
// before 20000. The melody keys of these bars are 62, 63 and 64 (3E, 3F, 40).
TEST_F(Tick_test, A_loop_plays_its_bars_again_and_without_the_flag_stops_when_the_next_bar_begins) {
  testing::Track_writer melody;
  melody.Tempo(0, ms_tempo).Melody(0, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}, 1920).End();
  for (const bool loop : {true, false}) {
    Load_song({melody});
    ASSERT_EQ(current.Bar_Count(), 12);
    player::Set_Loop_Start(3);
    player::Set_Loop_End(5);
    player::Set_Loop(loop);
    history.clear();
    At(0);
    player::Play();  // from bar 3, which starts at 3840
    std::vector<std::string> bars;
    Lines melody_ons;
    Tick_notice last = Tick_notice::none;
    std::int32_t loops = 0;
    std::int32_t now = 0;
    for (; now <= 20000 && last != Tick_notice::stop; now += 10) {
      last = Tick_at(now);
      if (last == Tick_notice::after_seek) ++loops;
      for (const auto& line : Sent())
        if (line.starts_with("90")) melody_ons.push_back(line);
    }
    for (const auto& entry : history)
      if (entry.starts_with("bar")) bars.push_back(entry.substr(0, entry.find(' ', 4)));
    if (loop) {
      EXPECT_EQ(loops, 3);
      EXPECT_THAT(bars, ElementsAre("bar 3", "bar 4", "bar 5", "bar 3", "bar 4", "bar 5", "bar 3", "bar 4",
                                    "bar 5", "bar 3", "bar 4"));
      EXPECT_THAT(melody_ons,
                  ElementsAre("90 3E 64", "90 3F 64", "90 40 64", "90 3E 64", "90 3F 64", "90 40 64",
                              "90 3E 64", "90 3F 64", "90 40 64", "90 3E 64", "90 3F 64"));
    } else {
      // Bar 6 starts at 9600: position = now + 3841.
      EXPECT_EQ(now - 10, 5760);
      EXPECT_EQ(loops, 0);
      EXPECT_THAT(bars, ElementsAre("bar 3", "bar 4", "bar 5"));
      EXPECT_THAT(melody_ons, ElementsAre("90 3E 64", "90 3F 64", "90 40 64"));
    }
    player::Stop_player();
  }
}

// The loop is bar 3 alone, so Play at clock 0 sends the chased settings at once, and the jump back
// comes near clock 1920, inside the 3000 searched. C0 29 goes out only at Play, and in its case
// the melody's own C0 0A is not chased.
TEST_F(Tick_test, A_loop_first_gives_each_channel_its_settings_as_the_song_left_them_at_the_loop_start) {
  struct Case {
    const char* what;
    std::vector<Timed> settings;
    bool instrument;  // the melody plays with program 41 instead of its own
    Lines chased;     // before the loop's first note, at every pass
  };
  // In the expectations, bank controllers 0 and 32 precede the program, and the later program 7
  // wins. The last volume 60, pan 20, expression 70 and modulation 30 come back as 3C, 14, 46 and
  // 1E, while controller 91 is not sent. A pedal released at 2000 is chased as 00. Settings made
  // inside the loop come back as program 0, the pedal off and the bend at 00 40, and the volume
  // set at 3840 gets no chased line.
  const std::vector<Case> cases = {
      {"the last program and its bank, the bank first",
       {{0, {0xB1, 0, 1}}, {0, {0xB1, 32, 2}}, {0, {0xC1, 5}}, {1000, {0xC1, 7}}},
       false,
       {"C0 0A", "B1 00 01", "B1 20 02", "C1 07"}},
      {"volume, pan, expression, modulation and bend as last set; other controllers are left",
       {{0, {0xB1, 7, 80}},
        {500, {0xB1, 7, 60}},
        {500, {0xB1, 10, 20}},
        {600, {0xB1, 11, 70}},
        {700, {0xB1, 1, 30}},
        {800, {0xE1, 0x00, 0x50}},
        {800, {0xB1, 91, 40}}},
       false,
       {"C0 0A", "B1 07 3C", "B1 0A 14", "B1 0B 46", "B1 01 1E", "E1 00 50"}},
      {"a pedal held at the loop start is held again, one let go before it is let go",
       {{1000, {0xB1, 64, 127}}, {1000, {0xB2, 64, 127}}, {2000, {0xB2, 64, 0}}},
       false,
       {"C0 0A", "B1 40 7F", "B2 40 00"}},
      {"what the loop itself sets goes back to its default, unless set at the loop start",
       {{3840, {0xB1, 7, 20}}, {4000, {0xC1, 30}}, {4500, {0xB1, 64, 127}}, {5000, {0xE1, 0, 0x70}}},
       false,
       {"C0 0A", "C1 00", "B1 40 00", "E1 00 40"}},
      {"the melody keeps the instrument chosen for it", {{0, {0xC1, 5}}}, true, {"C1 05"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Load_song_with_settings(c.settings);
    player::Set_Melody_Instrument(c.instrument, 41);
    player::Set_Loop_Start(3);  // 3840 to 5760
    player::Set_Loop_End(3);
    player::Set_Loop(true);
    At(0);
    player::Play();
    Lines expected = c.instrument ? Lines{"C0 29"} : Lines{};
    expected.insert(expected.end(), c.chased.begin(), c.chased.end());
    EXPECT_EQ(Sent(), expected);

    Lines jump;  // what the tick that jumps back to the loop start sends
    for (std::int32_t now = 0; now <= 3000 && jump.empty(); now += 10) {
      const bool jumped = Tick_at(now) == Tick_notice::after_seek;
      // Sent is called after every tick, so the jump's lines are only those of the tick that
      // reported after_seek.
      const Lines sent = Sent();
      if (jumped) jump = sent;
    }
    expected = Sound_off_lines();
    expected.insert(expected.end(), c.chased.begin(), c.chased.end());
    EXPECT_EQ(jump, expected);
    player::Stop_player();
  }
}

TEST_F(Tick_test, A_pause_lets_the_pedal_and_bend_go_and_playing_on_holds_them_again) {
  Load_song_with_settings({{100, {0xB1, 64, 127}}, {100, {0xE1, 0x00, 0x60}}});
  At(0);
  player::Play();
  EXPECT_THAT(Sent(), ElementsAre("B1 40 00", "E1 00 40"));  // set later: from their defaults
  Tick_at(0);
  Tick_at(200);
  EXPECT_THAT(Sent(), ElementsAre("C0 0A", "90 3C 64", "91 24 64", "B1 40 7F", "E1 00 60"));
  player::Pause();
  EXPECT_EQ(Sent(), Sound_off_lines());
  At(5000);
  player::Pause();
  // Resuming at 5000 resends the program, the held pedal and the bend of 60, but no note-ons.
  EXPECT_THAT(Sent(), ElementsAre("C0 0A", "B1 40 7F", "E1 00 60"));
  player::Stop_player();
  EXPECT_EQ(Sent(), Sound_off_lines());
}

// The drum note on channel 9 runs to 5000, yet the tick at 400, when the melody note ends, already
// reports stop, and no channel 9 message appears.
TEST_F(Tick_test, The_song_ends_when_only_an_unplayed_drum_track_has_events_left) {
  Load_song({testing::Track_writer().Tempo(0, ms_tempo).Melody(0, {60}, 400).End(),
             testing::Track_writer().Note_on(0, 9, 36).Note_off(5000, 9, 36).End()});
  player::Play();
  EXPECT_EQ(Tick_at(0), Tick_notice::none);
  EXPECT_EQ(Tick_at(400), Tick_notice::stop);
  EXPECT_THAT(Sent(), ElementsAre("90 3C 64", "80 3C 00"));  // the drums never sound
}

// The text track ends at 10000 ticks, past 5 × 1920 = 9600, so the song has at least six bars
// while its notes end at 3840. Both loops, bars 4 to 6 after the last note and the reversed 2 to
// 1, make the first tick report stop.
TEST_F(Tick_test, A_loop_over_bars_with_nothing_left_to_play_ends_the_song) {
  // The melody fills two bars; a track of no notes makes the song six bars long.
  Load_song({testing::Track_writer().Tempo(0, ms_tempo).Melody(0, {60, 62}, 1920).End(),
             testing::Track_writer().Text(0, "x").End(10000)});
  ASSERT_GE(current.Bar_Count(), 5);
  EXPECT_FALSE(player::Seek_Bar(99));  // no such bar: nothing changes
  EXPECT_EQ(player::Player_State(), Play_state::STOPPED);
  player::Set_Loop(true);
  struct Case {
    std::int32_t loop_start, loop_end;
  };
  for (const Case c : {Case{4, 6}, Case{2, 1}}) {  // after the last note; backwards
    player::Set_Loop_Start(c.loop_start);
    player::Set_Loop_End(c.loop_end);
    player::Play();
    Sent();
    EXPECT_EQ(Tick_at(clock_now + 10), Tick_notice::stop) << c.loop_start;
    player::Stop_player();
  }
}

// With the clock starting at 2000000000, the open note begins at 2000000400 and is recorded as
// ending at 2147483647, the largest std::int32_t.
TEST_F(Tick_test, A_note_that_never_ends_is_expected_until_the_end_of_time) {
  // No note-off and no end of track: the last note stays open.
  Load_song({testing::Track_writer().Tempo(0, ms_tempo).Melody(0, {60}, 400).Note_on(0, 0, 62)});
  const std::int32_t late = 2000000000;
  At(late);
  player::Play();
  Tick_at(late + 400);
  EXPECT_THAT(history, ::testing::Contains("note 2000000400..2147483647 6200"));
}

}  // namespace
}  // namespace lirko
