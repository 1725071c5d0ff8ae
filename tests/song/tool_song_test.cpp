#include "tools/tool_song.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "song/midi_pkg.hpp"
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
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string("tab\there\nnul\0", 13), "\"tab\\u0009here\\u000anul\\u0000\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5\""},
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
  EXPECT_EQ(json.Text(),
            "{\n  \"a\": 1,\n  \"list\": [[-2,\"x\"],{\"k\":null}],\n  \"empty\": []\n}\n");
  EXPECT_EQ(tools::Json_writer().Begin_object().End_object().Text(), "{}\n");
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
  for (const auto& c : cases) EXPECT_EQ(tools::Windows_1252_to_utf8(c.bytes), c.utf8) << c.bytes;
}

class Tool_song_test : public testing::Temp_dir_test {
 protected:
  void TearDown() override {
    midi_pkg::Reset_for_tests();
    Temp_dir_test::TearDown();
  }

  int Run(std::vector<std::string_view> words) {
    report.clear();
    midi_pkg::Reset_for_tests();
    return tools::Song_report(words, report);
  }
  static std::string Demo(const std::string& name) {
    return std::string(LIRKO_DEMO_DIR) + "/" + name;
  }

  std::string report;
};

std::vector<std::string> Outer_keys(const std::string& json) {
  std::vector<std::string> keys;
  const std::regex key("\n  \"([a-z_]+)\": ");
  for (std::sregex_iterator i(json.begin(), json.end(), key), end; i != end; ++i)
    keys.push_back((*i)[1]);
  return keys;
}

TEST_F(Tool_song_test, A_loaded_song_is_reported_with_every_key) {
  const std::string file = Demo("demo_song.kar");
  ASSERT_EQ(Run({file}), 0) << report;
  EXPECT_EQ(Outer_keys(report),
            (std::vector<std::string>{"file", "song_name", "division", "track_count", "tempos",
                                      "time_signatures", "tracks", "lyrics_track", "candidates",
                                      "melody_track", "song_length_ms", "lowest_note",
                                      "highest_note", "melody_notes", "bars", "lyrics"}));
  EXPECT_THAT(report, HasSubstr("\"file\": \"" + file + "\",\n  \"song_name\": \"demo_song.kar\""));
  EXPECT_THAT(report, HasSubstr("\"melody_track\": 3,"));
  EXPECT_THAT(report, HasSubstr("\"lyrics\": [[0,\"  Morning song\"],[2400,\" Sing\"],"));
  EXPECT_THAT(Read_file("log.txt"), HasSubstr("Log closed at"));
}

TEST_F(Tool_song_test, Texts_from_the_file_are_decoded_from_windows_1252) {
  Track_writer melody;
  melody.Name("M\xE9lodie").Melody(0, {60}, 500).End();
  Track_writer words;
  words.Instrument("\x93Voice\x94").Lyric(100, "caf\xE9").End();
  Write_file("song.kar", testing::Midi_file({melody, words}));
  ASSERT_EQ(Run({"song.kar"}), 0) << report;
  EXPECT_THAT(report, HasSubstr("\"name\":\"M\xC3\xA9lodie\",\"instrument_name\":null"));
  EXPECT_THAT(report,
              HasSubstr("\"name\":null,\"instrument_name\":\"\xE2\x80\x9CVoice\xE2\x80\x9D\""));
}

TEST_F(Tool_song_test, Several_candidates_need_a_melody_choice) {
  const std::string file = Demo("two_voices.mid");
  EXPECT_EQ(Run({file}), 2);
  EXPECT_EQ(report,
            "{\n  \"candidates\": [3,4],\n  \"labels\": [\" 1: Melody\",\" 2: Harmony\"]\n}\n");
  EXPECT_EQ(Run({file, "--melody", "5"}), 2);
  EXPECT_EQ(Run({"--melody", "4", file}), 0);
  EXPECT_THAT(report, HasSubstr("\"melody_track\": 4,"));
}

TEST_F(Tool_song_test, Refused_files_report_the_error_and_the_box) {
  Write_file("smpte.mid", testing::Midi_file({Track_writer().Melody(0, {60}, 500)}, 0xE728));
  struct Case {
    std::string file, report;
  };
  const Case cases[] = {
      {Demo("drums_only.mid"),
       "{\n  \"error\": \"NO_CANDIDATE\",\n  \"box\": \"Error !|This midi file can not be used in "
       "this application.\"\n}\n"},
      {"missing.mid",
       "{\n  \"error\": \"MIDIFILE_PKG.FILE_NOT_FOUND\",\n  \"box\": \"Error !|File not found "
       "missing.mid\"\n}\n"},
      {"smpte.mid",
       "{\n  \"error\": \"CONSTRAINT_ERROR\",\n  \"box\": \"Error !|This file is not a valid MIDI "
       "file smpte.mid\"\n}\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run({c.file}), 1) << c.file;
    EXPECT_EQ(report, c.report);
  }
}

TEST_F(Tool_song_test, Wrong_arguments_are_a_usage_error) {
  for (const auto& words : std::vector<std::vector<std::string_view>>{{},
                                                                      {""},
                                                                      {"a.mid", "b.mid"},
                                                                      {"a.mid", "--melody"},
                                                                      {"a.mid", "--melody", "x"},
                                                                      {"--loud", "a.mid"}}) {
    EXPECT_EQ(Run(words), 2);
    EXPECT_EQ(report, "");
  }
}

}  // namespace
}  // namespace lirko
