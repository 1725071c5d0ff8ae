/*
 * Tests the MIDI reader. midi_file::Read takes a path and Read_bytes a span of bytes; each builds
 * a Song with per-track linked lists of events and song-level tempo and time-signature lists.
 * Files are built with Track_writer, Midi_file, Header and Track_chunk, and compared through Seen
 * records. A failure throws INVALID_MIDI, or FILE_NOT_FOUND for a file that cannot be opened, and
 * leaves a reason in Last_failure_reason as well as lines in the log. A "midifile" line in
 * debug.txt turns on the step trace. Allocation counting bounds the memory a read may take.
 */
#include "song/midi_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/debug_switches.hpp"
#include "tests/common/allocations.hpp"
#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"

namespace lirko {
namespace {

using midi_file::Event_Kind;
using midi_file::INVALID_MIDI;
using midi_file::Song;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Track_writer;

class Midifile_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // Opened for every test so that Log() can close it and read what was written.
    log::Open();
  }
  void TearDown() override {
    // Removing debug.txt and rereading the switches turns the trace off again, so a trace started
    // by one test does not run into later ones.
    std::filesystem::remove("debug.txt");
    debug_switches::Read_Switches();
    Temp_dir_test::TearDown();
  }

  std::unique_ptr<Song> Read_through_file(const std::string& bytes) {
    Write_file("t.mid", bytes);
    return midi_file::Read(Path("t.mid"));
  }
  void Trace_on() {
    // Writes the switch file and rereads the switches at once; the switches only change when
    // Read_Switches runs.
    Write_file("debug.txt", "midifile\n");
    debug_switches::Read_Switches();
  }
  std::string Log() {
    log::Close();
    return Read_file("log.txt");
  }
};

// One event flattened into comparable fields; fields that do not apply to its kind are left at
// zero or empty.
struct Seen {
  Event_Kind kind;
  std::int32_t time;
  int channel, data1, data2, bend;
  std::string text;
  bool operator==(const Seen&) const = default;
};

// GoogleTest uses this overload to print a Seen when an expectation fails.
void PrintTo(const Seen& s, std::ostream* out) {
  *out << midi_file::Kind_name(s.kind) << "@" << s.time << " ch" << s.channel << " " << s.data1 << "/"
       << s.data2 << " bend " << s.bend << " '" << s.text << "'";
}

// Builds a byte string from ints, so that values above 127 can be written without escapes.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// What each event says, by its kind: the payload of the other kinds is not a channel.
std::vector<Seen> Events(const Song& song, const midi_file::Track& track) {
  std::vector<Seen> seen;
  for (auto* e = track.events.first; e != nullptr; e = e->next) {
    const bool bend = e->kind == Event_Kind::PITCH_BEND;
    const bool channel = e->event_class() == midi_file::Event_Class::CHANNEL_EVENT;
    const bool text = e->kind == Event_Kind::META_TEXT || e->kind == Event_Kind::META_LYRICS;
    // Channel, data1 and data2 are read only for channel events other than pitch bend, and the
    // bend value only for pitch bend. The text is taken only for text and lyric events.
    seen.push_back({e->kind, e->time, channel ? e->channel : 0, channel && !bend ? e->data1 : 0,
                    channel && !bend ? e->data2 : 0, bend ? e->bend() : 0,
                    text ? std::string(midi_file::Text(song, *e)) : ""});
  }
  return seen;
}

TEST_F(Midifile_test, A_track_keeps_its_channel_events_texts_and_names) {
  Track_writer t;
  // Two track names in a row: the track keeps the later one, "Lead".
  t.Name("Melody").Name("Lead").Instrument("Flute");
  // Three program changes on channel 2, the last at tick 10. The track's program ends up as 73,
  // the second change at tick 0, not the later 5.
  t.Program(0, 2, 0).Program(0, 2, 73).Program(10, 2, 5);
  // Raw status bytes A2, B2 and D2 are polyphonic aftertouch, a controller and channel aftertouch
  // on channel 2. Channel aftertouch carries a single data byte.
  t.Note_on(0, 2, 60, 100).Event(0, {0xA2, 60, 30}).Event(0, {0xB2, 7, 90}).Event(0, {0xD2, 44});
  t.Event(0, {0xE2, 0x00, 0x40});
  // A text with a byte above 127 and a lyric of four bytes ending in a NUL byte. Both are expected
  // back unchanged and at full length.
  t.Text(10, "caf\xE9").Lyric(0, std::string("\x82t\xE9\0", 4));
  // The system-exclusive event and meta types 7F and 02 do not appear in the expected list.
  t.Event(0, {0xF0, 0x03, 1, 2, 3}).Meta(0, 0x7F, "xyz").Meta(0, 0x02, "(c)");
  // A note-on with velocity 0 is read as NOTE_OFF. Its time is 10 + 10 + 5 = 25 ticks, since delta
  // times accumulate.
  t.Note_on(5, 2, 60, 0).End();
  const auto song = Read_through_file(testing::Midi_file({t}, 96));

  ASSERT_EQ(song->tracks.size(), 1u);
  const auto& track = song->tracks[0];
  EXPECT_EQ(song->division, 96);
  EXPECT_EQ(track.number, 1);
  EXPECT_EQ(track.name, "Lead");
  EXPECT_EQ(track.instrument_name, "Flute");
  EXPECT_EQ(track.program, 73);
  const std::vector<Seen> expected = {
      {Event_Kind::PROGRAM_CHANGE, 0, 2, 0, 0, 0, ""},
      {Event_Kind::PROGRAM_CHANGE, 0, 2, 73, 0, 0, ""},
      {Event_Kind::PROGRAM_CHANGE, 10, 2, 5, 0, 0, ""},
      {Event_Kind::NOTE_ON, 10, 2, 60, 100, 0, ""},
      {Event_Kind::NOTE_AFTERTOUCH, 10, 2, 60, 30, 0, ""},
      {Event_Kind::CONTROLLER, 10, 2, 7, 90, 0, ""},
      {Event_Kind::CHANNEL_AFTERTOUCH, 10, 2, 44, 0, 0, ""},
      {Event_Kind::PITCH_BEND, 10, 2, 0, 0, 64, ""},
      {Event_Kind::META_TEXT, 20, 0, 0, 0, 0, "caf\xE9"},
      {Event_Kind::META_LYRICS, 20, 0, 0, 0, 0, std::string("\x82t\xE9\0", 4)},
      {Event_Kind::NOTE_OFF, 25, 2, 60, 0, 0, ""},
      {Event_Kind::META_END_OF_TRACK, 25, 0, 0, 0, 0, ""},
  };
  EXPECT_EQ(Events(*song, track), expected);
  // The track has no tempo event, so the song's tempo list stays empty.
  EXPECT_EQ(song->tempo_list.first, nullptr);
}

TEST_F(Midifile_test, Running_status_goes_on_across_meta_events_and_tracks) {
  Track_writer first;
  // After the 0x90 status, the data pair 3C 00 reuses it and, with velocity 0, becomes NOTE_OFF.
  // The pair after the meta text still runs on 0x90.
  first.Event(0, {0x90, 0x3C, 0x40}).Event(0, {0x3C, 0x00}).Text(0, "x").Event(0, {0x3E, 0x50}).End();
  Track_writer second;
  // The second track opens with data bytes and takes the status left by the first track, giving a
  // note-off on channel 0.
  second.Event(7, {0x3E, 0x00}).End();
  const auto song = Read_through_file(testing::Midi_file({first, second}));

  const std::vector<Seen> expected_first = {
      {Event_Kind::NOTE_ON, 0, 0, 60, 64, 0, ""},         {Event_Kind::NOTE_OFF, 0, 0, 60, 0, 0, ""},
      {Event_Kind::META_TEXT, 0, 0, 0, 0, 0, "x"},        {Event_Kind::NOTE_ON, 0, 0, 62, 80, 0, ""},
      {Event_Kind::META_END_OF_TRACK, 0, 0, 0, 0, 0, ""},
  };
  const std::vector<Seen> expected_second = {
      {Event_Kind::NOTE_OFF, 7, 0, 62, 0, 0, ""},
      {Event_Kind::META_END_OF_TRACK, 7, 0, 0, 0, 0, ""},
  };
  EXPECT_EQ(Events(*song, song->tracks[0]), expected_first);
  EXPECT_EQ(Events(*song, song->tracks[1]), expected_second);
}

TEST_F(Midifile_test, Bytes_after_the_end_of_track_are_discarded_and_the_end_is_optional) {
  Track_writer ended;
  // End(4) places the end-of-track event 4 ticks after the note.
  ended.Note_on(0, 0, 60).End(4);
  ended.bytes += "\x05\x42\xFF\xFF";  // would be invalid if read as events
  Track_writer open;
  // This track has no end-of-track event, so its last event is the note-on itself.
  open.Note_on(0, 1, 64);
  const auto song = Read_through_file(testing::Midi_file({ended, open}));

  ASSERT_EQ(song->tracks.size(), 2u);
  EXPECT_EQ(song->tracks[0].events.last->kind, Event_Kind::META_END_OF_TRACK);
  EXPECT_EQ(song->tracks[0].events.last->time, 4);
  EXPECT_EQ(song->tracks[1].events.last->kind, Event_Kind::NOTE_ON);
}

TEST_F(Midifile_test, Division_is_ticks_per_quarter_or_zero_for_a_time_code) {
  struct Case {
    int division_field;
    std::int32_t division;
  };
  // A division field with the top bit set is a time code and reads as 0; 0x7FFF is the largest
  // ticks-per-quarter value. Each header declares no tracks.
  for (const Case c : {Case{480, 480}, Case{0x7FFF, 0x7FFF}, Case{0xE728, 0}, Case{0x8001, 0}}) {
    const auto song = Read_through_file(testing::Header(0, 0, c.division_field));
    EXPECT_EQ(song->division, c.division) << c.division_field;
    EXPECT_EQ(song->track_count, 0);
  }
}

using Entries = std::vector<std::pair<std::int32_t, std::int32_t>>;  // tick, tempo

Entries Tempo_entries(const Song& song) {
  Entries entries;
  // Walks the song's tempo list from first to next and records each tick with its tempo value.
  for (auto* e = song.tempo_list.first; e != nullptr; e = e->next) entries.emplace_back(e->time, e->tempo());
  return entries;
}

TEST_F(Midifile_test, Song_level_lists_stay_in_tick_order_across_tracks) {
  struct Case {
    const char* what;
    Track_writer first, second;
    Entries expected;
  };
  // In the fourth case the second track's deltas 240, 0, 480 and 0 give ticks 240, 240, 720 and
  // 720. At each repeated tick the later value replaces the earlier, leaving (240, 2) and (720, 4)
  // between the first track's entries.
  Case cases[] = {
      {"two tempos at tick 0 keep the second value",
       Track_writer().Tempo(0, 500000).End(),
       Track_writer().Tempo(0, 600000).End(),
       {{0, 600000}}},
      {"a tempo at tick 0 in a later track overwrites the first entry, not the last",
       Track_writer().Tempo(0, 500000).Tempo(960, 250000).End(),
       Track_writer().Tempo(0, 400000).End(),
       {{0, 400000}, {960, 250000}}},
      {"an earlier tick in a later track is inserted at its place",
       Track_writer().Tempo(0, 500000).Tempo(960, 250000).End(),
       Track_writer().Tempo(480, 300000).End(),
       {{0, 500000}, {480, 300000}, {960, 250000}}},
      {"several earlier ticks in a later track go to their places",
       Track_writer().Tempo(0, 500000).Tempo(960, 250000).End(),
       Track_writer().Tempo(240, 1).Tempo(0, 2).Tempo(480, 3).Tempo(0, 4).End(),
       {{0, 500000}, {240, 2}, {720, 4}, {960, 250000}}},
      {"a later tick is appended",
       Track_writer().Tempo(0, 500000).End(),
       Track_writer().Tempo(1, 1).End(),
       {{0, 500000}, {1, 1}}},
  };
  for (auto& c : cases) {
    const auto song = Read_through_file(testing::Midi_file({c.first, c.second}));
    EXPECT_EQ(Tempo_entries(*song), c.expected) << c.what;
  }

  Track_writer conductor;
  conductor.Time_signature(0, 3, 2).Time_signature(960, 6, 3).End();
  Track_writer other;
  // The second track's signature at tick 0 replaces the conductor's, as tempos at the same tick
  // do. Only the first byte, the numerator, is checked for the entry at tick 960.
  other.Time_signature(0, 2, 2).End();
  const auto song = Read_through_file(testing::Midi_file({conductor, other}));
  const auto* first = song->time_signature_list.first;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(midi_file::Signature(*song, *first), (std::array<std::uint8_t, 4>{2, 2, 24, 8}));
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->time, 960);
  EXPECT_EQ(midi_file::Signature(*song, *first->next)[0], 6);
}

TEST_F(Midifile_test, Named_checks_log_their_items_and_the_file_name) {
  // One well-formed track chunk, reused after the broken headers below.
  const std::string good_track = testing::Track_chunk(Track_writer().Note_on(0, 0, 60).End().bytes);
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"not a MIDI file", "RIFF....WAVE", "Invalid MIDI header file\t\n"},
      {"header length 10",
       "MThd" + testing::Big_endian(10, 4) + testing::Big_endian(1, 2) + testing::Big_endian(1, 2) +
           testing::Big_endian(480, 2) + std::string(4, '\0') + good_track,
       "(Previous track: 1)\tInvalid track header\t\n"},
      {"another chunk type between tracks",
       testing::Header(1, 2, 480) + good_track + "XFIH" + testing::Big_endian(0, 4),
       "(Previous track: 2)\tInvalid track header\t\n"},
      {"a data byte before any status", testing::Midi_file({Track_writer().Event(0, {0x3C, 0x40}).End()}),
       "[ 0 ]\tTrack 1\tInvalid channel event code: 0\t\n"},
      {"a tempo of four bytes",
       testing::Midi_file(
           {Track_writer().End(), Track_writer().Meta(960, 0x51, Bytes({0x07, 0xA1, 0x20, 0x00})).End()}),
       "[ 960 ]\tTrack 2\tInvalid length in tempo event\t\n"},
      {"a time signature of three bytes",
       testing::Midi_file({Track_writer().Meta(5, 0x58, "\x04\x02\x18").End()}),
       "[ 5 ]\tTrack 1\tInvalid length in time signature event\t\n"},
  };
  for (const auto& c : cases) {
    // Reopened for each case because Log() closes the log.
    log::Open();
    EXPECT_THROW(Read_through_file(c.bytes), INVALID_MIDI) << c.what;
    // Each named check logs its reason and then a "File:" line with the path that was read.
    EXPECT_THAT(Log(), HasSubstr(std::string(c.logged) + "File:\t" + Path("t.mid") + "\t\n")) << c.what;
  }
}

TEST_F(Midifile_test, Every_other_failure_becomes_invalid_midi_without_a_file_line) {
  // With the trace on, the log also records the failure's cause after a tab.
  Trace_on();
  const std::string header = testing::Header(0, 1, 480);
  struct Case {
    const char* what;
    std::string bytes;
    const char* cause;
  };
  // The delta 88 80 80 80 00 carries the 7-bit groups 8, 0, 0, 0 and 0, which is 8 × 2^28 = 2^31,
  // one past the largest 32-bit signed value. The sum 0x7FFFFFFF + 1 reaches the same value by
  // adding two deltas.
  const Case cases[] = {
      {"events past the chunk's length", header + "MTrk" + testing::Big_endian(3, 4) + Bytes({0, 0x90, 60, 64}),
       "CONSTRAINT_ERROR"},
      {"a text longer than its chunk",
       header + "MTrk" + testing::Big_endian(8, 4) + Bytes({0, 0xFF, 0x01, 0x7F}) + "abcd", "CONSTRAINT_ERROR"},
      {"a file shorter than its chunk",
       header + "MTrk" + testing::Big_endian(100, 4) + Bytes({0, 0x90, 60, 64}), "BYTE_IO.FILE_ERROR"},
      {"a truncated header", "MThd", "BYTE_IO.FILE_ERROR"},
      {"a file that ends inside a wrong tag", "MX", "BYTE_IO.FILE_ERROR"},
      {"a file that ends inside a wrong track tag", header + "MX", "BYTE_IO.FILE_ERROR"},
      {"a delta time of 2^31",
       testing::Midi_file({Track_writer{Bytes({0x88, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1})}}),
       "CONSTRAINT_ERROR"},
      {"delta times adding up to 2^31",
       testing::Midi_file({Track_writer().Note_on(0x7FFFFFFF, 0, 60).Note_on(1, 0, 62)}), "CONSTRAINT_ERROR"},
      {"a chunk length of 2^31", header + "MTrk" + testing::Big_endian(0x80000000u, 4), "CONSTRAINT_ERROR"},
  };
  for (const auto& c : cases) {
    log::Open();
    try {
      Read_through_file(c.bytes);
      // Reached only if the read returned a song. Any exception other than INVALID_MIDI leaves the
      // loop and fails the test.
      ADD_FAILURE() << c.what << " was read";
    } catch (const INVALID_MIDI& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.cause)) << c.what;
    }
    const std::string logged = Log();
    // These failures carry the cause name in the exception message and the log, but no "File:"
    // line.
    EXPECT_THAT(logged, Not(HasSubstr("File:"))) << c.what;
    EXPECT_THAT(logged, HasSubstr(std::string("\t") + c.cause)) << c.what;
  }
}

std::unique_ptr<Song> Read_from_memory(const std::string& bytes) {
  // Reads the string's bytes in place as unsigned bytes, without writing a file.
  return midi_file::Read_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Reads `bytes` from memory; the reason of the failure, or "" for a song.
std::string Failure_from_memory(const std::string& bytes) {
  try {
    Read_from_memory(bytes);
  } catch (const INVALID_MIDI& e) {
    // The stored reason matches the exception message. After a successful read it must be empty,
    // so a success clears any earlier reason.
    EXPECT_EQ(e.Message(), midi_file::Last_failure_reason());
    return e.Message();
  }
  EXPECT_EQ(midi_file::Last_failure_reason(), "");
  return "";
}

TEST_F(Midifile_test, The_reason_of_a_failure_says_what_and_where) {
  const std::string header = testing::Header(0, 1, 480);
  struct Case {
    std::string bytes;
    std::string reason;
  };
  // Offsets count bytes consumed. The 14-byte header plus "XTrk" gives 18. A one-track file's
  // chunk header ends at 22, so delta 0 and the data byte 3C bring the offset to 24. A chunk of
  // length 100 holding 4 bytes ends the file at 26. A chunk of length 3 is overrun at byte 25.
  const Case cases[] = {
      {"RIFF....WAVE", "Invalid MIDI header file (offset 4)"},
      {header + "XTrk", "Invalid track header (track 1, offset 18)"},
      {testing::Midi_file({Track_writer().Event(0, {0x3C, 0x40}).End()}),
       "Invalid channel event code: 0 (track 1, offset 24)"},
      {header + "MTrk" + testing::Big_endian(100, 4) + Bytes({0, 0x90, 60, 64}),
       "BYTE_IO.FILE_ERROR: end of file (track 1, offset 26)"},
      {header + "MTrk" + testing::Big_endian(3, 4) + Bytes({0, 0x90, 60, 64}),
       "CONSTRAINT_ERROR: read past the end of the track chunk (track 1, offset 25)"},
      {header + "MTrk" + testing::Big_endian(0x80000000u, 4),
       "CONSTRAINT_ERROR: chunk length of 2^31 or more (track 1, offset 22)"},
      {testing::Midi_file({Track_writer().Note_on(0, 0, 60).End()}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Failure_from_memory(c.bytes), c.reason);

  EXPECT_THROW(midi_file::Read(Path("missing.mid")), midi_file::FILE_NOT_FOUND);
  // A file that cannot be opened throws FILE_NOT_FOUND rather than INVALID_MIDI, and still leaves
  // a reason.
  EXPECT_EQ(midi_file::Last_failure_reason(), "the file cannot be opened");
}

// What a read made of a file: its shape, or the reason it failed.
struct Outcome {
  // Empty for a song. Otherwise it holds the Last_failure_reason text, and the other fields keep
  // their defaults.
  std::string failure;
  std::int32_t division = 0, track_count = 0;
  std::vector<std::vector<Seen>> events;
  std::vector<std::optional<std::string>> names;
  Entries tempos;
  bool operator==(const Outcome&) const = default;
};

// Runs the given read and records the song's shape, or the failure reason if INVALID_MIDI is
// thrown. Two outcomes then compare equal field by field.
Outcome Outcome_of(const std::function<std::unique_ptr<Song>()>& read) {
  Outcome outcome;
  try {
    const auto song = read();
    outcome.division = song->division;
    outcome.track_count = song->track_count;
    for (const auto& track : song->tracks) {
      outcome.events.push_back(Events(*song, track));
      outcome.names.push_back(track.name);
    }
    outcome.tempos = Tempo_entries(*song);
  } catch (const INVALID_MIDI&) {
    outcome.failure = midi_file::Last_failure_reason();
  }
  return outcome;
}

TEST_F(Midifile_test, Bytes_in_memory_read_as_their_file_does) {
  Track_writer rich;
  rich.Name("Lead").Tempo(0, 500000).Program(0, 2, 73).Note_on(10, 2, 60).Lyric(0, "la\xE9");
  rich.Event(0, {0xF0, 0x02, 1, 2}).Event(0, {0x3C, 0}).Meta(3, 0x7F, "xyz").End(2);
  // A rich track plus an open one, a time-code header with no tracks, a truncated header, a tempo
  // of two bytes, and a second chunk header of length 9 with nothing after it. Memory and file
  // reads must agree on each, failures included.
  const std::string files[] = {
      testing::Midi_file({rich, Track_writer().Tempo(0, 400000).Note_on(5, 1, 64)}, 96),
      testing::Header(2, 0, 0xE728),
      "MThd",
      testing::Midi_file({Track_writer().Meta(0, 0x51, "\x07\xA1").End()}),
      testing::Header(1, 2, 480) + testing::Track_chunk(rich.bytes) + "MTrk" + testing::Big_endian(9, 4),
  };
  for (const std::string& bytes : files) {
    const Outcome from_memory = Outcome_of([&] { return Read_from_memory(bytes); });
    const Outcome from_file = Outcome_of([&] { return Read_through_file(bytes); });
    EXPECT_EQ(from_memory, from_file) << from_file.failure;
  }
}

TEST_F(Midifile_test, Lengths_beyond_the_chunk_or_the_file_cost_no_memory) {
  const std::string header = testing::Header(0, 1, 480);
  constexpr std::uint32_t huge = 0x7FFFFFF7;  // 2^31 - 9
  const auto cap = static_cast<std::uint32_t>(midi_file::largest_file);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // The chunk length is set to cap - 22 so that the 22 bytes of headers plus the chunk come to
  // exactly largest_file, the longest accepted.
  const std::string longest_chunk = header + "MTrk" + testing::Big_endian(cap - 22, 4);
  const Case cases[] = {
      {"a lyric of 2^31 - 9 bytes in a chunk of 2^31 - 1",
       header + "MTrk" + testing::Big_endian(0x7FFFFFFF, 4) + Bytes({0, 0xFF, 0x05}) + testing::Vlq(huge),
       "chunk longer than a song file may be"},
      {"a lyric of 2^31 - 9 bytes in a short chunk",
       header + testing::Track_chunk(Bytes({0, 0xFF, 0x05}) + testing::Vlq(huge) + "la"),
       "read past the end of the track chunk"},
      {"a lyric longer than the file in a chunk as long as a file may be",
       longest_chunk + Bytes({0, 0xFF, 0x05}) + testing::Vlq(cap - 40) + "la", "end of file"},
      {"a system-exclusive event longer than the file",
       longest_chunk + Bytes({0, 0xF0}) + testing::Vlq(cap - 40), "end of file"},
      {"an ignored meta event of 2^31 - 9 bytes", longest_chunk + Bytes({0, 0xFF, 0x7F}) + testing::Vlq(huge),
       "read past the end of the track chunk"},
      {"65535 tracks in a few bytes", testing::Header(1, 65535, 480) + testing::Track_chunk(""), "end of file"},
  };
  for (const auto& c : cases) {
    // Only the file read is counted: counting starts inside the second lambda, after the memory
    // read has finished.
    const Outcome outcomes[] = {
        Outcome_of([&] { return Read_from_memory(c.bytes); }),
        Outcome_of([&] {
          Write_file("t.mid", c.bytes);
          testing::Start_counting_allocations();
          return midi_file::Read(Path("t.mid"));
        }),
    };
    // The declared lengths reach almost 2^31 bytes, yet the file read may allocate less than 1 MiB
    // in all.
    EXPECT_LT(testing::Stop_counting_allocations().bytes, 1u << 20) << c.what;
    for (const Outcome& outcome : outcomes) {
      EXPECT_THAT(outcome.failure, HasSubstr(c.reason)) << c.what;
    }
  }
}

// Twenty bytes an event, a text's bytes and four more: a bound for each form of file.
TEST_F(Midifile_test, A_read_song_holds_a_few_bytes_per_byte_of_its_file) {
  // Each status note takes four bytes: a delta, the status byte and two data bytes. In running
  // status it takes three. Each lyric takes six: a delta, FF, 05, the length and "la".
  Track_writer status, running, lyrics;
  running.Note_on(0, 1, 60);
  for (int i = 0; i < 4000; ++i) {
    const int note = 60 + i % 12;
    status.Note_on(10, 1, note).Note_off(10, 1, note);
    running.Event(10, {note, 100}).Event(10, {note, 0});
    lyrics.Lyric(10, "la");
  }
  struct Case {
    const char* what;
    std::string file;
    double most_per_byte;
  };
  const Case cases[] = {
      {"notes of four bytes", testing::Midi_file({status.End()}), 5.2},
      {"notes in running status, three bytes", testing::Midi_file({running.End()}), 7},
      {"lyrics of six bytes", testing::Midi_file({lyrics.End()}), 4.5},
  };
  for (const auto& c : cases) {
    testing::Start_counting_allocations();
    const auto song = Read_from_memory(c.file);
    // The bytes still allocated after the read, which is the memory the song holds.
    const long held = testing::Stop_counting_allocations().held;
    EXPECT_LE(static_cast<double>(held), c.most_per_byte * static_cast<double>(c.file.size())) << c.what;
  }
}

TEST_F(Midifile_test, Files_up_to_the_largest_size_are_read) {
  // A file of exactly largest_file bytes is read; one byte more is refused.
  for (std::int64_t size : {midi_file::largest_file, midi_file::largest_file + 1}) {
    std::string file = testing::Midi_file({Track_writer().Note_on(0, 0, 60).End()});
    // The padding follows the end-of-track event, so it is discarded as trailing bytes.
    file.resize(static_cast<std::size_t>(size), '\xFF');  // discarded after the end
    // Bytes 18 to 21 hold the track chunk's length, after the 14-byte header and "MTrk". Setting
    // it to size - 22 makes the chunk reach the end of the padded file.
    file.replace(18, 4, testing::Big_endian(static_cast<std::uint32_t>(size - 22), 4));
    const std::string failure = Failure_from_memory(file);
    const std::string refused = "CONSTRAINT_ERROR: chunk longer than a song file may be (track 1, offset 22)";
    EXPECT_EQ(failure, size > midi_file::largest_file ? refused : "") << size;
  }
}

TEST_F(Midifile_test, A_missing_file_is_not_found_and_logged) {
  EXPECT_THROW(midi_file::Read(Path("missing.kar")), midi_file::FILE_NOT_FOUND);
  // Even a file that cannot be opened leaves its "File:" line in the log.
  EXPECT_THAT(Log(), HasSubstr("File:\t" + Path("missing.kar") + "\t\n"));
}

TEST_F(Midifile_test, The_midifile_trace_describes_every_step) {
  Trace_on();
  Track_writer t;
  t.Name("Voice").Instrument("Oboe").Tempo(0, 600000).Note_on(480, 3, 60, 100).Lyric(0, "la");
  t.Event(0, {0xF0, 0x01, 0x7E}).Meta(0, 0x59, "\x00\x00").Event(0, {0xE3, 0x01, 0x02}).End();
  const auto song = Read_through_file(testing::Midi_file({t}, 480, 0));
  std::string logged = Log();
  // The log's opening line and everything from "Log closed" on are cut, leaving only the reader's
  // trace.
  logged = logged.substr(logged.find('\n') + 1);          // opening line
  logged = logged.substr(0, logged.rfind("Log closed"));  // closing line
  // Meta type 0x59 appears as code 89 in decimal. The expected trace has no line for the tempo
  // event written at tick 0.
  EXPECT_EQ(logged,
            "File header , nbr_tracks = 1, ticks/beat = 480\t\n"
            "Track header, size= " +
                std::to_string(t.bytes.size()) +
                "\t\n"
                "-- Starting track data --\t\n"
                "[ 0 ]\tTrack name: \"Voice\"\t\n"
                "[ 0 ]\tInstrument name: \"Oboe\"\t\n"
                "[ 480 ]\tNOTE_ON\t Channel= 3\tNote= 60\tValue= 100\t\n"
                "[ 480 ]\tMETA_LYRICS\t  \"la\"\t\n"
                "[ 480 ]\tSYSEX, Ignored\t\n"
                "[ 480 ]\tMETA, Ignored, code= 89\t\n"
                "[ 480 ]\tPITCH_BEND\t Channel= 3\tValue= 130\t\n"
                "[ 480 ]\tMETA_END_OF_TRACK\t\n"
                "*** End of file ***\t\n");
}

TEST(Midifile_kinds, Codes_and_classes_follow_the_kind_order) {
  // Channel kinds give their status nibble (9 for note-on, 14 for pitch bend). Meta kinds give
  // their type byte, such as 88 (0x58) for a time signature, and META_SEQUENCE gives 255.
  // SYSEX_AUTHORIZATION gives 247.
  EXPECT_EQ(midi_file::Code(Event_Kind::NOTE_ON), 9);
  EXPECT_EQ(midi_file::Code(Event_Kind::PITCH_BEND), 14);
  EXPECT_EQ(midi_file::Code(Event_Kind::META_SEQUENCE), 255);
  EXPECT_EQ(midi_file::Code(Event_Kind::META_TIME_SIGNATURE), 88);
  EXPECT_EQ(midi_file::Code(Event_Kind::SYSEX_AUTHORIZATION), 247);
  // Class_of places META_SPECIFIC among meta events and SYSEX_NORMAL among system-exclusive
  // events.
  EXPECT_EQ(midi_file::Class_of(Event_Kind::PITCH_BEND), midi_file::Event_Class::CHANNEL_EVENT);
  EXPECT_EQ(midi_file::Class_of(Event_Kind::META_SEQUENCE), midi_file::Event_Class::META_EVENT);
  EXPECT_EQ(midi_file::Class_of(Event_Kind::META_SPECIFIC), midi_file::Event_Class::META_EVENT);
  EXPECT_EQ(midi_file::Class_of(Event_Kind::SYSEX_NORMAL), midi_file::Event_Class::SYSEX_EVENT);
}

}  // namespace
}  // namespace lirko
