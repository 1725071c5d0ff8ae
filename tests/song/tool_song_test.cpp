/*
 * Tests the song-report tool and the helpers it writes with: JSON string escaping, the Json_writer
 * layout and decimal rounding, Windows-1252 to UTF-8 conversion, and Song_report, which loads a
 * MIDI or karaoke file and writes a JSON report. Tool_song_test resets the player state around
 * every run, so one run's loaded song cannot leak into the next. Two regex helpers pull out the
 * top-level keys and each track's not_candidate reason, so the tests need not match whole reports.
 * The tests expect exit code 0 for a report, 1 for a refused file or a file with no melody
 * candidate, and 2 for bad arguments or a melody choice that is missing or wrong.
 */
#include "tools/tool_song.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "song/player.hpp"
#include "song/song.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"
#include "tools/json_writer.hpp"

namespace lirko {
namespace {

using ::testing::HasSubstr;
using testing::Track_writer;

TEST(Json_writer, Texts_are_escaped_and_kept_valid_utf8) {
  struct Case {
    std::string text, json;
  };
  // The nul case passes an explicit length of 13 because a plain literal would stop at the nul
  // byte.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string("tab\there\nnul\0", 13), "\"tab\\u0009here\\u000anul\\u0000\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5\""},
      {"bad \xE9 end \xC3", "\"bad \xEF\xBF\xBD end \xEF\xBF\xBD\""},
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::Json_string(c.text), c.json) << c.text;
}

TEST(Json_writer, Outer_keys_go_on_their_own_lines_and_inner_values_stay_compact) {
  tools::Json_writer json;
  json.Begin_object().Key("a").Value(1).Key("list").Begin_array();
  json.Begin_array().Value(-2).Value("x").End_array().Begin_object().Key("k").Null().End_object();
  json.End_array().Key("empty").Begin_array().End_array().End_object();
  // Only top-level keys get a newline and a two-space indent. Everything nested is written without
  // spaces, the text always ends in a newline, and an empty object stays "{}".
  EXPECT_EQ(json.Text(), "{\n  \"a\": 1,\n  \"list\": [[-2,\"x\"],{\"k\":null}],\n  \"empty\": []\n}\n");
  EXPECT_EQ(tools::Json_writer().Begin_object().End_object().Text(), "{}\n");
}

TEST(Json_writer, Decimals_are_rounded_to_their_places_and_never_read_minus_zero) {
  tools::Json_writer json;
  json.Begin_object().Key("d").Begin_array();
  json.Decimal(0.8126, 3).Decimal(-40.04, 1).Decimal(-0.04, 1).Decimal(-0.4, 0).Decimal(2.7, 0).Decimal(-0.5,
                                                                                                        0);
  // Each value is rounded to the given number of places. Values that round to zero print without a
  // minus sign: -0.04 at one place gives 0.0, and -0.4 and -0.5 at none give 0.
  EXPECT_EQ(json.End_array().End_object().Text(), "{\n  \"d\": [0.813,-40.0,0.0,0,3,0]\n}\n");
}

TEST(Windows_1252, Bytes_become_utf8_characters) {
  struct Case {
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x80", "\xE2\x82\xAC"},
      {"\x93Hi\x94", "\xE2\x80\x9CHi\xE2\x80\x9D"},
      {"\x81\x9F\xFF", "\xC2\x81\xC5\xB8\xC3\xBF"},
  };
  // ASCII bytes pass through unchanged. Every other byte becomes a multi-byte sequence, including
  // bytes the code page leaves undefined.
  for (const auto& c : cases) EXPECT_EQ(tools::Windows_1252_to_utf8(c.bytes), c.utf8) << c.bytes;
}

class Tool_song_test : public testing::Temp_dir_test {
 protected:
  // The player is reset before the base class tears down the temporary directory.
  void TearDown() override {
    player::Reset_for_tests();
    Temp_dir_test::TearDown();
  }

  // Clears the report and resets the player, so several runs in one test each start from nothing.
  // Returns Song_report's exit code.
  int Run(std::vector<std::string_view> words) {
    report.clear();
    player::Reset_for_tests();
    return tools::Song_report(words, report);
  }
  static std::string Demo(const std::string& name) { return std::string(LIRKO_DEMO_DIR) + "/" + name; }

  std::string report;
};

// Matches only keys that follow a newline and exactly two spaces. Given Json_writer's layout these
// are the top-level keys; compact nested keys never match.
std::vector<std::string> Outer_keys(const std::string& json) {
  std::vector<std::string> keys;
  const std::regex key("\n  \"([a-z_]+)\": ");
  for (std::sregex_iterator i(json.begin(), json.end(), key), end; i != end; ++i) keys.push_back((*i)[1]);
  return keys;
}

// The "not_candidate" of every track, in order; "-" for null.
std::vector<std::string> Why_not(const std::string& json) {
  std::vector<std::string> reasons;
  // Group 2 matches only when the value is a quoted string, so a null reason is recorded as "-". A
  // reason containing a quote would not match.
  const std::regex reason("\"not_candidate\":(null|\"([^\"]*)\")");
  for (std::sregex_iterator i(json.begin(), json.end(), reason), end; i != end; ++i)
    reasons.push_back((*i)[2].matched ? (*i)[2].str() : "-");
  return reasons;
}

TEST_F(Tool_song_test, A_loaded_song_is_reported_with_every_key) {
  const std::string file = Demo("demo_song.kar");
  // Tracks are numbered from 1: the third track has no reason and is the chosen melody. The run
  // also leaves a log file in the working directory.
  ASSERT_EQ(Run({file}), 0) << report;
  EXPECT_EQ(Outer_keys(report), (std::vector<std::string>{
                                    "file", "song_name", "division", "track_count", "tempos", "time_signatures",
                                    "tracks", "lyrics_track", "candidates", "melody_track", "song_length_ms",
                                    "lowest_note", "highest_note", "melody_notes", "bars", "lyrics"}));
  EXPECT_THAT(report, HasSubstr("\"file\": \"" + file + "\",\n  \"song_name\": \"demo_song.kar\""));
  EXPECT_THAT(report, HasSubstr("\"melody_track\": 3,"));
  EXPECT_THAT(report, HasSubstr("\"lyrics\": [[0,\"  Morning song\"],[2400,\" Sing\"],"));
  EXPECT_EQ(Why_not(report), (std::vector<std::string>{
                                 "no notes", "no notes", "-", "two long notes overlap at 2400 ms (tick 1920)",
                                 "two long notes overlap at 2400 ms (tick 1920)", "drums only"}));
  EXPECT_THAT(Read_file("log.txt"), HasSubstr("Log closed at"));
}

TEST_F(Tool_song_test, Texts_from_the_file_are_decoded_from_windows_1252) {
  Track_writer melody;
  // The names are written as raw single bytes. The report shows them as UTF-8, and a missing name
  // or instrument becomes null.
  melody.Name("M\xE9lodie").Melody(0, {60}, 500).End();
  Track_writer words;
  words.Instrument("\x93Voice\x94").Lyric(100, "caf\xE9").End();
  Write_file("song.kar", testing::Midi_file({melody, words}));
  ASSERT_EQ(Run({"song.kar"}), 0) << report;
  EXPECT_THAT(report, HasSubstr("\"name\":\"M\xC3\xA9lodie\",\"instrument_name\":null"));
  EXPECT_THAT(report, HasSubstr("\"name\":null,\"instrument_name\":\"\xE2\x80\x9CVoice\xE2\x80\x9D\""));
}

TEST_F(Tool_song_test, Several_candidates_need_a_melody_choice) {
  const std::string file = Demo("two_voices.mid");
  // With two candidates and no choice, the report holds only the candidates and their labels. A
  // number that is not a candidate is refused, and the option may come before the file.
  EXPECT_EQ(Run({file}), 2);
  EXPECT_EQ(report, "{\n  \"candidates\": [3,4],\n  \"labels\": [\" 1: Melody\",\" 2: Harmony\"]\n}\n");
  EXPECT_EQ(Run({file, "--melody", "5"}), 2);
  EXPECT_EQ(Run({"--melody", "4", file}), 0);
  EXPECT_THAT(report, HasSubstr("\"melody_track\": 4,"));
}

TEST_F(Tool_song_test, Refused_files_report_the_error_and_the_box) {
  Write_file("smpte.mid", testing::Midi_file({Track_writer().Melody(0, {60}, 500)}, 0xE728));
  // Two tracks announced, the second one's header damaged.
  Write_file("bad.mid", std::string("MThd\0\0\0\6\0\1\0\2\0\x60MTrk\0\0\0\4\0\xff\x2f\0XXXX", 30));
  struct Case {
    std::string file, report;
  };
  // Each refusal exits with 1 and reports the error name and the box text, with "|" between its
  // title and message. A "reason" key is added only when the loader gives one.
  const Case cases[] = {
      {"missing.mid",
       "{\n  \"error\": \"MIDIFILE_PKG.FILE_NOT_FOUND\",\n  \"box\": \"Error !|File not found "
       "missing.mid\"\n}\n"},
      {"smpte.mid",
       "{\n  \"error\": \"CONSTRAINT_ERROR\",\n  \"box\": \"Error !|This file is not a valid MIDI "
       "file smpte.mid\"\n}\n"},
      {"bad.mid",
       "{\n  \"error\": \"MIDIFILE_PKG.INVALID_MIDI\",\n  \"box\": \"Error !|This file is not a valid MIDI "
       "file bad.mid\",\n  \"reason\": \"Invalid track header (track 2, offset 30)\"\n}\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run({c.file}), 1) << c.file;
    EXPECT_EQ(report, c.report);
  }
}

// One tick lasts one millisecond.
std::string Ms_file(const std::vector<Track_writer>& tracks) { return testing::Midi_file(tracks, 500); }

// Channel 9 is the General MIDI percussion channel, so a track whose only note is on it is
// reported as "drums only".
Track_writer Drums() { return Track_writer().Note_on(0, 9, 36).Note_off(400, 9, 36).End(); }

TEST_F(Tool_song_test, A_file_without_a_melody_says_why_no_track_is_one) {
  Track_writer chords;  // long notes together from 600 ms, tick 600
  // Delta times are relative: 60 plays from 0 to 300, then 64 and 67 both start at 600 and end at
  // 1000, which gives the overlap the reason names.
  chords.Note_on(0, 0, 60).Note_off(300, 0, 60).Note_on(300, 0, 64).Note_on(0, 0, 67);
  chords.Note_off(400, 0, 64).Note_off(0, 0, 67).End();
  Write_file("none.mid", Ms_file({Track_writer().Name("Words").Lyric(0, "la").End(), Drums(),
                                  Track_writer().Melody(0, {60, 62, 64}, 200).End(), chords}));
  // The box lists reasons only for the tracks that have notes, joined by "; ", after an escaped
  // line break. The tracks key still lists every track.
  ASSERT_EQ(Run({"none.mid"}), 1);
  EXPECT_EQ(Outer_keys(report), (std::vector<std::string>{"error", "box", "tracks"}));
  EXPECT_THAT(report,
              HasSubstr("\"error\": \"NO_CANDIDATE\",\n  \"box\": \"Error !|This midi file "
                        "can not be used in this application.\\u000a\\u000dtrack 2: drums only; track 3: "
                        "notes never longer than 200 ms; track 4: two long notes overlap at 600 ms (tick "
                        "600)\",\n"));
  EXPECT_EQ(Why_not(report),
            (std::vector<std::string>{"no notes", "drums only", "notes never longer than 200 ms",
                                      "two long notes overlap at 600 ms (tick 600)"}));
  // The drums track counts 3 events: its note-on, its note-off and the end of the track.
  EXPECT_THAT(report, HasSubstr("{\"number\":2,\"name\":null,\"instrument_name\":null,"
                                "\"program\":0,\"largest_polyphony\":0,\"lyrics_score\":0,"
                                "\"events\":3,\"not_candidate\":\"drums only\"}"));
}

TEST_F(Tool_song_test, A_melody_choice_that_is_no_candidate_says_why) {
  Write_file("song.mid", Ms_file({Track_writer().Melody(0, {60}, 400).End(),
                                  Track_writer().Melody(1, {50}, 400).End(), Drums()}));
  struct Case {
    std::string melody, says;
  };
  const Case cases[] = {
      {"3", "lirko-tool: track 3 is not a melody candidate: drums only\n"},
      {"7", "lirko-tool: track 7 is not a melody candidate: there is no such track\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // Track 3 is refused as drums, and track 7 does not exist; both exit with 2. stderr gives the
    // reason first, then the candidate rows.
    EXPECT_EQ(Run({"song.mid", "--melody", c.melody}), 2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, ::testing::StartsWith(c.says));
    // The rows as the dialog shows them: name, instrument, notes, range, score.
    EXPECT_THAT(said, ::testing::ContainsRegex(" 1: \\?\\?\\? +Acoustic Grand +1 notes  C3 +0 %\n"));
    EXPECT_THAT(said, ::testing::ContainsRegex(" 2: \\?\\?\\? +Acoustic Grand +1 notes  D2 +0 %\n"));
    EXPECT_EQ(Outer_keys(report), (std::vector<std::string>{"candidates", "labels", "tracks"}));
    // The tracks key appears only when a wrong choice was given, not when the choice is simply
    // missing.
    EXPECT_EQ(Why_not(report), (std::vector<std::string>{"-", "-", "drums only"}));
  }
  EXPECT_EQ(Run({"song.mid"}), 2);
  EXPECT_EQ(Outer_keys(report), (std::vector<std::string>{"candidates", "labels"}));
}

TEST_F(Tool_song_test, Wrong_arguments_are_a_usage_error) {
  for (const auto& words : std::vector<std::vector<std::string_view>>{{},
                                                                      {""},
                                                                      {"a.mid", "b.mid"},
                                                                      {"a.mid", "--melody"},
                                                                      {"a.mid", "--melody", "x"},
                                                                      {"--loud", "a.mid"}}) {
    // Each word list is a usage error: exit code 2 and an empty report.
    EXPECT_EQ(Run(words), 2);
    EXPECT_EQ(report, "");
  }
}

}  // namespace
}  // namespace lirko
