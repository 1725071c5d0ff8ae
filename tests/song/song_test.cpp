/*
 * Tests for loading a song: each case writes MIDI bytes into the test's temporary folder and loads
 * them through a Load_context whose callbacks record what the loader asked, offered and cleared.
 * The results are read back as melody notes, bars, lyrics and recorded error boxes. `current` is
 * handed to the player in SetUp, so player calls such as Rewind, Seek and the player lock act on
 * the song under test. The cases cover track choice, files that are refused or unusable (the
 * previous song stays in memory), a swap that waits while a tick holds the lock, polyphony
 * verdicts, time conversion, bar placement, lyric detection and cleaning, and the lyric scores
 * shown when a melody track must be chosen.
 */
#include "song/song.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/base/message_box.hpp"
#include "song/player.hpp"
#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"

namespace lirko {
namespace {

using song::Candidate;
using song::open_end;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Track_writer;

// With 500 ticks a quarter note at the default tempo, one tick lasts one millisecond.
constexpr int ms_division = 500;

using Note = std::tuple<std::int32_t, std::int32_t, int>;      // start, end, note number
using Bar_seen = std::tuple<int, std::int32_t, std::int32_t>;  // number, start, end
using Lyric_seen = std::pair<std::int32_t, std::string>;

// Three 400 ms notes from 0; with ms_division they span 0 to 1200 ms, the length and note times
// many cases below expect.
Track_writer Tune() { return Track_writer().Melody(0, {60, 62, 64}, 400).End(); }

// Each case gets its own folder with a log.txt that cases read, and a player reset and bound to
// `current`.
class Song_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // The player is reset before Use_song so that nothing left by an earlier case refers to the
    // new song object.
    player::Reset_for_tests();
    player::Use_song(current);
    // Emptying the recorded boxes here makes Boxes() report only what this case produced.
    platform::Take_recorded_boxes();
  }
  void TearDown() override {
    player::Reset_for_tests();
    // Boxes left unread by a case are dropped so they cannot appear in the next one.
    platform::Take_recorded_boxes();
    Temp_dir_test::TearDown();
  }

  // Loads `bytes` saved as `name`; the track selection answers `choice`.
  bool Load(const std::string& name, const std::string& bytes, std::int32_t choice = -1) {
    // The file is written before Load asks for it, and ask_midi_file returns its full path in the
    // folder.
    Write_file(name, bytes);
    song::Load_context context;
    context.ask_midi_file = [&] { return Path(name); };
    // Each call replaces `shown` with the rows offered and returns `choice`. The default -1
    // cancels the choice, as the cancel case shows; `choice` is copied into the lambda and the
    // rest is captured by reference, which holds because Load runs before this function returns.
    context.select_track = [&, choice](const midi_file::Song&, const midi_file::Track*,
                                       std::span<const Candidate> rows) {
      shown.assign(rows.begin(), rows.end());
      ++selections;
      return choice;
    };
    // Records the note range the loader centres on; for Tune it is 60 to 64.
    context.centre_on_range = [&](std::int32_t low, std::int32_t high) { centred = {low, high}; };
    // Counts bar clearings. One load gives 0 and a second load gives 1, so clearing happens only
    // when a song is replaced.
    context.clear_bars = [&] { ++bar_clearings; };
    return current.Load(context);
  }
  // ms_division makes tick times equal milliseconds, so the tracks written by the cases read
  // directly in ms.
  bool Load_tracks(const std::vector<Track_writer>& tracks, std::int32_t choice = -1) {
    return Load("song.mid", testing::Midi_file(tracks, ms_division), choice);
  }

  // The boxes shown since the last call, as "CAPTION|TEXT".
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    // Take_recorded_boxes also empties the record, so each call returns only the boxes shown since
    // the previous call.
    for (const auto& box : platform::Take_recorded_boxes()) boxes.push_back(box.caption + "|" + box.text);
    return boxes;
  }

  std::vector<Note> Melody_notes() {
    std::vector<Note> notes;
    // Melody notes form a singly linked list ending at nullptr, in time order.
    for (auto* n = current.First_melody_note(); n != nullptr; n = n->next)
      notes.emplace_back(n->start, n->end, n->note);
    return notes;
  }

  std::vector<Bar_seen> Bars() {
    std::vector<Bar_seen> bars;
    for (auto* b = current.First_bar(); b != nullptr; b = b->next)
      bars.emplace_back(b->number, b->start, b->end);
    return bars;
  }

  // What the lyrics panel shows from the start of the song.
  std::vector<Lyric_seen> Lyrics() {
    std::vector<Lyric_seen> lyrics;
    // Rewinding first makes the walk begin at the song's start, whatever an earlier step left; the
    // walk stops at the first result with no text, which past the last lyric has time open_end.
    player::Rewind();
    for (auto l = current.Next_Lyric(false); l.text; l = current.Next_Lyric(true)) {
      lyrics.emplace_back(l.time, *l.text);
    }
    return lyrics;
  }

  // The song under test, which the player was given in SetUp.
  song::Loaded_song current;
  // The rows of the last track selection, with `selections` counting how often one was shown.
  std::vector<Candidate> shown;
  int selections = 0;
  int bar_clearings = 0;
  std::pair<std::int32_t, std::int32_t> centred{};
};

// The drum track on channel 9 has chords, but it still leaves a single candidate, so no question
// is asked.
TEST_F(Song_test, One_monophonic_track_loads_without_asking) {
  Track_writer drums;  // chords on channel 9 are never a melody
  drums.Note_on(0, 9, 36).Note_on(0, 9, 42).Note_off(400, 9, 36).Note_off(0, 9, 42).End();
  // The name is saved with backslashes; Song_Name keeps only what follows the last one.
  ASSERT_TRUE(Load("C:\\Music\\song.kar", testing::Midi_file({drums, Tune()}, ms_division)));

  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(selections, 0);
  EXPECT_TRUE(current.Song_loaded());
  EXPECT_EQ(current.Song_Name(), "song.kar");
  // The drum chords give track 1 a largest polyphony of 0: channel 9 is not counted.
  EXPECT_EQ(current.Current_song()->tracks[0].largest_polyphony, 0);
  // Track numbers start at 1, so the tune after the drums is track 2.
  EXPECT_EQ(current.Melody_track_number(), 2);
  EXPECT_EQ(current.Song_length(), 1200);
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{0, 400, 60}, {400, 800, 62}, {800, 1200, 64}}));
  EXPECT_EQ(centred, std::make_pair(60, 64));
  // At the default tempo a quarter note lasts 500 ms, so a four-quarter bar lasts 2000 ms, and the
  // 1200 ms song fits in one bar.
  EXPECT_EQ(Bars(), (std::vector<Bar_seen>{{1, 0, 2000}}));
  EXPECT_EQ(current.Bar_Count(), 1);
  EXPECT_EQ(bar_clearings, 0);

  // With no lyrics track, the first lookup already returns open_end and no text.
  const auto no_lyric = current.Next_Lyric(false);
  EXPECT_EQ(no_lyric.time, open_end);
  EXPECT_FALSE(no_lyric.text);
}

// Each case lists the first and last notes sounding between two times, against Tune's notes at
// 0-400, 400-800 and 800-1200.
TEST_F(Song_test, Notes_in_window_are_the_run_seen_between_two_times) {
  ASSERT_TRUE(Load_tracks({Tune()}));
  struct Case {
    std::int32_t from, to;
    int first, last;  // note numbers, 0 for none
  };
  // For 500-900 the window runs from 62 to 64. 0-0 gives only 60. 400-401 includes 60, which ends
  // at 400, as well as 62. A window after 1200 is empty.
  for (const Case c :
       {Case{500, 900, 62, 64}, Case{0, 0, 60, 60}, Case{400, 401, 60, 62}, Case{1201, 5000, 0, 0}}) {
    const auto window = current.Notes_In_Window(c.from, c.to);
    EXPECT_EQ(window.first != nullptr ? window.first->note : 0, c.first) << c.from;
    EXPECT_EQ(window.last != nullptr ? window.last->note : 0, c.last) << c.from;
    EXPECT_EQ(window.start_reference, 0);
  }
}

// The second load brings its own name and notes, and it clears the first song's bars once.
TEST_F(Song_test, A_second_song_replaces_the_first_as_a_whole) {
  ASSERT_TRUE(Load("first.mid", testing::Midi_file({Tune()}, ms_division)));
  ASSERT_TRUE(Load("second.mid", testing::Midi_file({Track_writer().Melody(0, {70}, 300).End()}, ms_division)));
  EXPECT_EQ(current.Song_Name(), "second.mid");
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{0, 300, 70}}));
  EXPECT_EQ(bar_clearings, 1);
}

// read_song replaces reading from disk: it gets the name from ask_midi_file and parses bytes held
// in memory.
TEST_F(Song_test, A_song_held_in_memory_loads_through_the_read_seam) {
  Track_writer words;
  words.Name("Words").Lyric(100, "la").End();
  std::string bytes = testing::Midi_file({Tune(), words}, ms_division);
  std::vector<std::string> read;
  song::Load_context context;
  context.ask_midi_file = [] { return std::string("memory/song.kar"); };
  context.read_song = [&](const std::string& file_name) {
    read.push_back(file_name);
    return midi_file::Read_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  ASSERT_TRUE(current.Load(context));
  // A name with forward slashes is also cut after its last separator.
  EXPECT_EQ(current.Song_Name(), "song.kar");
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{0, 400, 60}, {400, 800, 62}, {800, 1200, 64}}));
  EXPECT_EQ(Lyrics(), (std::vector<Lyric_seen>{{100, "la"}}));
  EXPECT_EQ(Bars(), (std::vector<Bar_seen>{{1, 0, 2000}}));

  // Bytes the reader refuses end as a file would: the box, the song kept.
  const auto* good = current.Current_song();
  // The reader captured `bytes` by reference, so the next Load parses this text instead.
  bytes = "hello";
  EXPECT_FALSE(current.Load(context));
  // The reader is called once for each Load, with the same name both times.
  EXPECT_EQ(read, (std::vector<std::string>{"memory/song.kar", "memory/song.kar"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error !|This file is not a valid MIDI file memory/song.kar"});
  // Pointer equality shows that the earlier song object itself is still current after the refusal.
  EXPECT_EQ(current.Current_song(), good);
}

// A refused song leaves the earlier song both current and loaded. The boxes give the reason, and a
// cancelled choice shows no box.
TEST_F(Song_test, Refused_songs_leave_the_previous_song_playable) {
  Track_writer chords;
  chords.Note_on(0, 0, 60).Note_on(0, 0, 64).Note_off(400, 0, 60).Note_off(0, 0, 64).End();
  // A single note on channel 1 makes a second candidate, so the selection is shown, and the -1
  // answer cancels it.
  const Track_writer other = Track_writer().Melody(1, {50}, 300).End();
  struct Case {
    const char* what;
    std::vector<Track_writer> tracks;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"only chords",
       {chords},
       {"Error !|This midi file can not be used in this application.\n\rtrack 1: two long notes overlap at 0 ms "
        "(tick 0)"}},
      {"no notes at all",
       {Track_writer().End()},
       {"Error !|This midi file can not be used in this application.\n\rno track has notes"}},
      {"track selection cancelled", {Tune(), other}, {}},
  };
  // The good song is loaded once, and every refused case is checked against that same object.
  ASSERT_TRUE(Load("good.kar", testing::Midi_file({Tune()}, ms_division)));
  const auto* good = current.Current_song();
  for (const auto& c : cases) {
    EXPECT_FALSE(Load_tracks(c.tracks, -1)) << c.what;
    EXPECT_EQ(Boxes(), c.boxes) << c.what;
    EXPECT_TRUE(current.Song_loaded()) << c.what;
    EXPECT_EQ(current.Current_song(), good) << c.what;
    EXPECT_EQ(current.Song_Name(), "good.kar") << c.what;
  }
  EXPECT_THAT(Read_file("log.txt"), Not(HasSubstr("good.kar")));  // a cancel logs nothing
}

// Unlike a refused song, an unusable file clears Song_loaded; the earlier song object, its name
// and its three notes stay in memory.
TEST_F(Song_test, Unusable_files_end_in_a_box_and_keep_the_previous_song_unplayable) {
  Track_writer crowd;  // 129 notes open at once
  // n % 128 opens note 0 twice, which makes 129 notes open at once on one channel.
  for (int n = 0; n < 129; ++n) crowd.Note_on(0, 0, n % 128);
  crowd.End();
  // 65 536 000 / 2000 = 32768 bars; the End delta is counted after the 400 ms note.
  const std::string bars_32768 =  // 2000 ms bars up to 65 536 000 ms
      testing::Midi_file({Track_writer().Melody(0, {60}, 400).End(65536000 - 400)}, ms_division);
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"a missing file", "missing.mid", "", "File not found "},
      {"a time-code division", "smpte.mid", testing::Midi_file({Tune()}, 0xE728),
       "This file is not a valid MIDI file "},
      {"no track", "empty.mid", testing::Header(1, 0, ms_division), "This file is not a valid MIDI file "},
      {"not a MIDI file", "text.mid", "hello", "This file is not a valid MIDI file "},
      {"129 open notes", "crowd.mid", testing::Midi_file({crowd}, ms_division),
       "This file is not a valid MIDI file "},
      {"a time beyond 2^31 ms", "long.mid",
       testing::Midi_file({Track_writer().Melody(0, {60}, 400).End(0x7FFFFFF)}, 1),
       "This file is not a valid MIDI file "},
      {"32768 bars", "bars.mid", bars_32768, "This file is not a valid MIDI file "},
  };
  ASSERT_TRUE(Load("good.kar", testing::Midi_file({Tune()}, ms_division)));
  const auto* good = current.Current_song();
  for (const auto& c : cases) {
    // An empty byte string marks the case whose file is never written, so the path given does not
    // exist.
    if (c.bytes.empty()) {
      song::Load_context context;
      context.ask_midi_file = [&] { return Path(c.name); };
      EXPECT_FALSE(current.Load(context));
    } else {
      EXPECT_FALSE(Load(c.name, c.bytes)) << c.what;
    }
    // Every box is captioned "Error !" and ends with the full path of the file.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error !|" + std::string(c.text) + Path(c.name)}) << c.what;
    EXPECT_FALSE(current.Song_loaded()) << c.what;
    EXPECT_EQ(current.Current_song(), good) << c.what;
    EXPECT_EQ(current.Song_Name(), "good.kar") << c.what;
    EXPECT_EQ(Melody_notes().size(), 3u) << c.what;
  }
}

// With no_midi_device set, Load fails with the device box before ask_midi_file is called.
TEST_F(Song_test, Without_a_midi_device_nothing_is_asked) {
  song::Load_context context;
  context.no_midi_device = true;
  context.ask_midi_file = [] {
    ADD_FAILURE() << "asked for a file";
    return std::string();
  };
  EXPECT_FALSE(current.Load(context));
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Error in the MIDI device|No MIDI device could be found on this computer"});
}

// The exception from the file question does not leave Load: it becomes a "File not found" box and
// a failed load.
TEST_F(Song_test, A_failing_file_question_ends_in_a_box_and_never_leaves_load) {
  ASSERT_TRUE(Load("good.kar", testing::Midi_file({Tune()}, ms_division)));
  const auto* good = current.Current_song();
  song::Load_context context;
  context.ask_midi_file = []() -> std::string {
    throw common_types::DIALOG_TEMPLATE_ERROR("the folder could not be kept");
  };
  bool loaded = true;
  EXPECT_NO_THROW(loaded = current.Load(context));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error !|File not found "});
  // Last_load_error gives the error's code name, which is not the name of the type that was
  // thrown.
  EXPECT_EQ(current.Last_load_error(), "COMMON_TYPES.BANAL_ERROR");
  // Song_loaded is cleared, but Current_song still points to the earlier song.
  EXPECT_FALSE(current.Song_loaded());
  EXPECT_EQ(current.Current_song(), good);
}

TEST_F(Song_test, A_failure_while_the_old_song_is_let_go_leaves_the_new_song_whole) {
  // Reopening the output device can raise a fatal error; the model must not point
  // into the released song when it does.
  ASSERT_TRUE(Load("first.mid", testing::Midi_file({Tune()}, ms_division)));
  Track_writer words;
  words.Name("Words").Lyric(100, "la").End();
  Write_file("second.kar", testing::Midi_file({Tune(), words}, ms_division));
  song::Load_context context;
  context.ask_midi_file = [&] { return Path("second.kar"); };
  // Bars are cleared after the new song is in place: when this throws, the name, notes and lyrics
  // checked below already belong to the second song.
  context.clear_bars = [] { throw common_types::FATAL_ERROR("device"); };
  EXPECT_THROW(current.Load(context), common_types::FATAL_ERROR);
  ASSERT_NE(current.Current_song(), nullptr);
  EXPECT_EQ(current.Song_Name(), "second.kar");
  EXPECT_EQ(Melody_notes().size(), 3u);
  EXPECT_EQ(Lyrics(), (std::vector<Lyric_seen>{{100, "la"}}));
}

// While the guard is held, the loader thread reaches the swap and calls the lock-wait hook.
TEST_F(Song_test, A_tick_holding_the_player_lock_keeps_the_old_song_until_it_lets_go) {
  ASSERT_TRUE(Load("first.mid", testing::Midi_file({Tune()}, ms_division)));
  Write_file("second.mid", testing::Midi_file({Track_writer().Melody(0, {70}, 300).End()}, ms_division));
  std::promise<void> loader_waits;
  std::atomic<bool> told{false};
  // exchange makes only the first wait fulfil the promise; a second set_value on the same promise
  // would throw.
  player::On_player_lock_wait_for_tests([&] {
    if (!told.exchange(true)) loader_waits.set_value();
  });
  // Keeping the guard in an optional lets the case release the lock partway through with reset.
  std::optional<player::Player_guard> tick;
  tick.emplace();
  bool loaded = false;
  std::thread loader([&] {
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("second.mid"); };
    loaded = current.Load(context);
  });
  // A deadline, not a pause: it only ends the test when the swap never waits.
  const bool waited = loader_waits.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // The loader has the second song ready and waits at the swap; the tick still
  // walks the first one, whole.
  EXPECT_EQ(current.Song_Name(), "first.mid");
  // The first song can still be read whole while the loader waits, down to its first event.
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{0, 400, 60}, {400, 800, 62}, {800, 1200, 64}}));
  EXPECT_EQ(current.Current_song()->tracks.front().events.first->data1, 60);
  // Releasing the lock lets the swap go ahead; the join comes before the new song is checked.
  tick.reset();
  loader.join();
  // The hook captures locals of this case by reference, so it is cleared before they go out of
  // scope.
  player::On_player_lock_wait_for_tests({});
  EXPECT_TRUE(waited);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(current.Song_Name(), "second.mid");
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{0, 300, 70}}));
}

// Polyphonies returns one analysis per track, in track order, and the loader stores the same
// largest polyphony on each track.
TEST_F(Song_test, The_track_analysis_says_why_a_track_is_not_a_melody) {
  using song::Melody_verdict;
  Track_writer overlap;  // a short overlap at 100 ms does not count; the long one at 700 ms does
  overlap.Note_on(0, 0, 60).Note_on(100, 0, 62).Note_off(100, 0, 62).Note_off(200, 0, 60);
  overlap.Note_on(200, 0, 64).Note_on(100, 0, 65).Note_off(300, 0, 65).Note_off(0, 0, 64).End();
  struct Case {
    const char* what;
    Track_writer track;
    Melody_verdict verdict;
    std::int32_t largest;
  };
  const Case cases[] = {
      {"texts only", Track_writer().Name("Words").Text(0, "hello").End(), Melody_verdict::no_notes, 0},
      {"drums", Track_writer().Note_on(0, 9, 36).Note_off(400, 9, 36).End(), Melody_verdict::drums_only, 0},
      {"notes of 200 ms", Track_writer().Melody(0, {60, 62}, 200).End(), Melody_verdict::short_notes_only, 0},
      {"long notes at once", overlap, Melody_verdict::overlapping_notes, 2},
      {"a tune", Tune(), Melody_verdict::candidate, 1},
  };
  std::vector<Track_writer> tracks;
  for (const auto& c : cases) tracks.push_back(c.track);
  ASSERT_TRUE(Load_tracks(tracks));
  const auto& song = *current.Current_song();
  const auto polyphonies = song::Polyphonies(song);
  ASSERT_EQ(polyphonies.size(), std::size(cases));
  for (std::size_t i = 0; i < polyphonies.size(); ++i) {
    EXPECT_EQ(polyphonies[i].verdict, cases[i].verdict) << cases[i].what;
    EXPECT_EQ(polyphonies[i].largest, cases[i].largest) << cases[i].what;
    EXPECT_EQ(song.tracks[i].largest_polyphony, cases[i].largest) << cases[i].what;
    // Only the overlapping track reports a first overlap; the other verdicts carry none.
    EXPECT_EQ(polyphonies[i].first_overlap != nullptr, i == 3) << cases[i].what;
  }
  ASSERT_NE(polyphonies[3].first_overlap, nullptr);
  // The overlap counted is note 65 starting at 700 ms while 64 still sounds, which makes a largest
  // polyphony of 2.
  EXPECT_EQ(polyphonies[3].first_overlap->ms, 700);
  EXPECT_EQ(polyphonies[3].first_overlap->data1, 65);
}

TEST_F(Song_test, Long_songs_with_a_fine_division_convert_in_wide_arithmetic) {
  // 500 ms notes at 32767 ticks a quarter; an end 2^31 - 1 ticks in, about nine hours.
  const auto tune = Track_writer().Melody(0, {60}, 32767).End(0x7FFFFFFF - 32767);
  ASSERT_TRUE(Load("long.mid", testing::Midi_file({tune}, 0x7FFF)));
  // 500 × 2147483647 is over 10^12, well past 32 bits, before it is divided by 32767; the result
  // is 32769000 ms.
  EXPECT_EQ(current.Song_length(), 500LL * 0x7FFFFFFF / 0x7FFF);
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{0, 500, 60}}));
}

// At division 480 the first 480 ticks use 500000 µs a quarter, so the note starts at 500 ms. Its
// 480 ticks at 1000000 µs add 1000 ms, ending it at 1500.
TEST_F(Song_test, Tempo_before_the_first_tempo_event_is_500000) {
  Track_writer tune;
  tune.Tempo(480, 1000000).Note_on(0, 0, 60).Note_off(480, 0, 60).End();
  ASSERT_TRUE(Load("t.mid", testing::Midi_file({tune}, 480)));
  EXPECT_EQ(Melody_notes(), (std::vector<Note>{{500, 1500, 60}}));
  EXPECT_EQ(current.Song_length(), 1500);
}

TEST_F(Song_test, Melody_notes_end_at_their_note_off_the_next_start_or_the_track_end) {
  Track_writer t;
  // 62 starts at 300 while 60 still sounds until 400, so 60 ends at 300.
  t.Note_on(0, 0, 60).Note_on(300, 0, 62).Note_off(100, 0, 60).Note_off(300, 0, 62);  // legato
  // 65 ends where 67 starts, at 1200, and 67, which is never switched off, ends at the track end,
  // 1200 + 500 = 1700.
  t.Note_on(100, 0, 65).Note_on(400, 0, 67).End(500);                                 // no note-offs
  ASSERT_TRUE(Load_tracks({t}));
  EXPECT_EQ(Melody_notes(),
            (std::vector<Note>{{0, 300, 60}, {300, 700, 62}, {800, 1200, 65}, {1200, 1700, 67}}));
}

TEST_F(Song_test, Bars_follow_the_signature_the_tempo_and_the_melody) {
  struct Case {
    const char* what;
    Track_writer track;
    std::vector<Bar_seen> bars;
  };
  const Case cases[] = {
      {"6/8 bars are six quarter notes long",
       Track_writer().Time_signature(0, 6, 3).Melody(0, {60}, 400).End(6600),
       {{1, 0, 3000}, {2, 3000, 6000}, {3, 6000, 9000}}},
      {"a melody starting 1500 ms into a bar shifts every bar",
       Track_writer().Note_on(1500, 0, 60).Note_off(400, 0, 60).End(3100),
       {{1, 1500, 3500}, {2, 3500, 5500}, {3, 5500, 5000}}},
      {"a tempo change on a bar line applies to that bar",
       Track_writer().Melody(0, {60}, 400).Tempo(1600, 250000).End(2000),
       {{1, 0, 2000}, {2, 2000, 3000}}},
      {"a numerator of 0 keeps the previous one",
       Track_writer().Time_signature(0, 3, 2).Melody(0, {60}, 400).Time_signature(1100, 0, 2).End(2500),
       {{1, 0, 1500}, {2, 1500, 3000}, {3, 3000, 4500}}},
      {"a bar line moves onto a note start within 99 ms",
       Track_writer().Note_on(0, 0, 60).Note_off(1900, 0, 60).Note_on(50, 0, 62).Note_off(450, 0, 62),
       {{1, 0, 2000}, {2, 1950, 4000}}},
      {"a bar line moves onto a note end within 99 ms",
       Track_writer().Note_on(0, 0, 60).Note_off(2080, 0, 60).Note_on(220, 0, 62).Note_off(300, 0, 62),
       {{1, 0, 2000}, {2, 2080, 4000}}},
      {"a bar line after a rest moves back onto the end of the note before it",
       Track_writer().Note_on(0, 0, 60).Note_off(1950, 0, 60).Note_on(550, 0, 62).Note_off(400, 0, 62),
       {{1, 0, 2000}, {2, 1950, 4000}}},
  };
  // Each Load_tracks replaces the previous case's song, so the bars come from this track alone.
  for (const auto& c : cases) {
    ASSERT_TRUE(Load_tracks({c.track})) << c.what;
    EXPECT_EQ(Bars(), c.bars) << c.what;
    EXPECT_EQ(current.Bar_Count(), static_cast<int>(c.bars.size())) << c.what;
  }
}

TEST_F(Song_test, The_lyrics_track_is_found_by_name_or_by_its_texts) {
  // Unnamed lyrics 100 ms apart; the 21 and 20 cases give the threshold for finding a lyrics track
  // by its texts alone.
  auto texts = [](int count) {
    Track_writer t;
    for (int i = 0; i < count; ++i) t.Lyric(100, "la");
    return t;
  };
  struct Case {
    const char* what;
    Track_writer track;
    bool is_lyrics;
  };
  const Case cases[] = {
      {"tab then Lyrics", Track_writer().Name("\tLyrics").Lyric(0, "la"), true},
      {"words of the song", Track_writer().Name("words of the song").Lyric(0, "la"), true},
      {"Paroles", Track_writer().Name("Paroles"), true},
      {"single text as name", Track_writer().Text(0, "Lyrics"), true},
      {"blank then Lyrics", Track_writer().Name(" Lyrics").Lyric(0, "la"), false},
      {"My Lyrics", Track_writer().Name("My Lyrics").Lyric(0, "la"), false},
      {"21 texts", texts(21), true},
      {"20 texts", texts(20), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Load_tracks({Tune(), c.track})) << c.what;
    const auto* lyrics = current.Lyrics_track();
    // The candidate track is always track 1 here, so a lyrics track must be number 2.
    EXPECT_EQ(lyrics != nullptr && lyrics->number == 2, c.is_lyrics) << c.what;
  }
}

TEST_F(Song_test, Karaoke_texts_are_cleaned_for_the_lyrics_panel) {
  Track_writer words;
  words.Name("Words").Text(0, "@KMIDI KARAOKE FILE").Text(0, "@THello").Lyric(100, "\\Sun/shine2");
  // The lone "@" lyric at 200 ms yields no entry, and the empty lyric at 400 ms is kept as an
  // empty entry.
  words.Lyric(100, "@").Lyric(100, "\x82t\x82 \x87\x97").Lyric(100, "").Lyric(100, "caf\xE9").End();
  ASSERT_TRUE(Load_tracks({Tune(), words}));
  EXPECT_EQ(
      Lyrics(),
      (std::vector<Lyric_seen>{
          {0, "  Hello"}, {100, " Sun shine "}, {300, "\xE9t\xE9 \xE7\xF9"}, {400, ""}, {500, "caf\xE9"}}));
  // A step past the last lyric returns open_end.
  EXPECT_EQ(current.Next_Lyric(true).time, open_end);
}

TEST_F(Song_test, Several_candidates_are_offered_with_their_lyrics_scores) {
  Track_writer words;
  words.Name("Words").Lyric(1200, "one").Lyric(400, "two").Lyric(400, "three").End();
  Track_writer on_time;  // a note under every lyric
  on_time.Name("A name that is much longer than twenty-five").Program(0, 0, 73);
  on_time.Note_on(1200, 0, 60).Note_off(300, 0, 60).Note_on(100, 0, 62).Note_off(300, 0, 62);
  on_time.Note_on(100, 0, 64).Note_off(300, 0, 64).End();
  Track_writer late;  // every note 300 ms after its lyric
  late.Instrument("Oboe").Note_on(1500, 1, 57).Note_off(300, 1, 57).Note_on(100, 1, 62).Note_off(300, 1, 62);
  late.Note_on(100, 1, 73).Note_off(300, 1, 73).End();

  // The words track is not offered, so only two rows are shown; choosing 3 makes the late track
  // the melody.
  ASSERT_TRUE(Load_tracks({words, on_time, late}, 3));
  EXPECT_EQ(selections, 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(std::tie(shown[0].track_number, shown[0].label, shown[0].instrument, shown[0].score, shown[0].notes,
                     shown[0].range),
            std::make_tuple(2, std::string(" 1: A name that is much longe"), std::string("Flute"),
                            std::string(" 100 %"), std::string(" 3"),
                            std::string("C3\x96"
                                        "E3")));
  // The A at 440 Hz is A3, as the pitch read-out names it.
  EXPECT_EQ(std::tie(shown[1].track_number, shown[1].label, shown[1].instrument, shown[1].score, shown[1].notes,
                     shown[1].range),
            std::make_tuple(3, std::string(" 2: Oboe"), std::string("Acoustic Grand"), std::string(" 66 %"),
                            std::string(" 3"),
                            std::string("A2\x96"
                                        "C#4")));
  EXPECT_EQ(current.Melody_track_number(), 3);
  EXPECT_EQ(std::get<0>(Melody_notes().front()), 1500);
}

TEST_F(Song_test, A_note_and_a_lyric_coincide_from_150_ms_before_to_149_ms_after) {
  // One lyric at 2000 ms and notes at 2000 + offset: each is checked against the other.
  struct Case {
    std::vector<int> offsets;  // 50 ms notes, the last one 300 ms
    const char* score;
  };
  // At -150 the note lies within the window seen from the lyric, but the lyric at +150 lies
  // outside the note's window, so only one of the two matches counts: 50 %.
  const Case cases[] = {
      {{-151}, " 0 %"}, {{-150}, " 50 %"}, {{-149}, " 100 %"},    {{149}, " 100 %"},
      {{150}, " 50 %"}, {{151}, " 0 %"},   {{-50, 50}, " 100 %"},  // one lyric, matched once
  };
  for (const auto& c : cases) {
    Track_writer words;
    words.Name("Words").Lyric(2000, "la").End();
    auto voice = [&](int channel) {
      Track_writer t;
      int time = 0;
      for (std::size_t i = 0; i < c.offsets.size(); ++i) {
        // Each note lasts 50 ms except the last, which lasts 300.
        const int length = i + 1 < c.offsets.size() ? 50 : 300;
        // Deltas are counted from the end of the previous note, kept in `time`, so each note
        // starts at 2000 + its offset.
        t.Note_on(2000 + c.offsets[i] - time, channel, 60).Note_off(length, channel, 60);
        time = 2000 + c.offsets[i] + length;
      }
      return t.End();
    };
    // Identical voices on channels 0 and 1 make two candidates, so the scores are shown.
    ASSERT_TRUE(Load_tracks({words, voice(0), voice(1)}, 2)) << c.offsets[0];
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].score, c.score) << c.offsets[0];
  }
}

TEST_F(Song_test, Lyrics_scores_hold_up_to_the_largest_time) {
  constexpr std::uint32_t last = 2147483600;  // ms, close to 2^31 - 1
  Track_writer words;
  words.Name("Words").Lyric(last, "end").End();
  // Both voices are the same, so both rows must get the same score.
  auto voice = [&](int channel) {  // a long first note, then a short one under the lyric
    return Track_writer()
        .Note_on(0, channel, 60)
        .Note_off(400, channel, 60)
        .Note_on(last - 400, channel, 62)
        .Note_off(40, channel, 62)
        .End();
  };
  // The song itself is refused after the choice: its bars reach beyond 2^31 ms.
  EXPECT_FALSE(Load_tracks({words, voice(0), voice(1)}, 2));
  // The rows are shown before the song is refused, so the scores are computed for times near 2^31
  // ms.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].score, " 66 %");  // the late note matches both ways; the first only counts
  EXPECT_EQ(shown[1].score, " 66 %");
}

}  // namespace
}  // namespace lirko
