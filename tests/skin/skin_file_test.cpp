#include "skin/skin_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/message_box.hpp"
#include "skin/bitmaps.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/skin/bmp_fixture.hpp"

namespace lirko::skin_file {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using control_ids::Bitmap_id;

// The 18 entries of a complete skin, every bitmap read from p.bmp; `without` leaves one out.
std::string Complete_skin(std::string_view without = "") {
  // Each entry gives its keyword, how many " p.bmp" names follow it, and the trailing text. That
  // text is a pair of numbers or a font description, each starting with a space.
  const struct {
    const char* keyword;
    int files;
    const char* rest;
  } entries[] = {{"BACKGROUND", 1, ""},
                 {"MAIN_FRAME", 8, ""},
                 {"DISPLAY_FRAME", 8, ""},
                 {"THIN_FRAME", 8, ""},
                 {"FADER", 5, " 5 6"},
                 {"BUTTON_LARGE", 4, " 0 2"},
                 {"BUTTON_REC", 4, " 9 9"},
                 {"BUTTON_MEDIUM", 4, " 1 1"},
                 {"BUTTON_SMALL", 4, " 2 2"},
                 {"PLAYER", 7, ""},
                 {"ZOOM", 2, ""},
                 {"OFFSET_H", 2, ""},
                 {"OFFSET_V", 2, ""},
                 {"TARGET", 1, ""},
                 {"LIFT_H", 6, " 3 3"},
                 {"LIFT_V", 6, " 7 8"},
                 {"FONT_BUTTON", 0, " Arial 16 B 0000FF"},
                 {"FONT_LABEL", 0, " Helvetica 20 n FF0000"}};
  std::string text = "; a test skin\n";
  for (const auto& e : entries) {
    // The default empty `without` matches no keyword, so all 18 entries are written.
    if (e.keyword == without) continue;
    text += e.keyword;
    for (int i = 0; i < e.files; ++i) text += " p.bmp";
    text += std::string(e.rest) + "\n";
  }
  return text;
}

// Works inside the temporary folder from Temp_dir_test, which also provides dir_, Path, Write_file
// and Read_file.
class Skin_file_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // The bitmaps of skin "test" are looked up in skins/test/, next to skins/test.skn.
    std::filesystem::create_directories(dir_ / "skins" / "test");
    Write_file("skins/test/p.bmp", testing::Bmp().Bytes());
    // Discards boxes recorded by earlier tests so that Box_texts sees only this test's messages.
    platform::Take_recorded_boxes();
    bitmaps::Free_bitmaps();
  }
  void TearDown() override {
    bitmaps::Free_bitmaps();
    Temp_dir_test::TearDown();
  }
  // Writes the text as skin "test" and loads it with dir_ as the root, returning what Load_skin
  // returns.
  bool Load(const std::string& text) {
    Write_file("skins/test.skn", text);
    return Load_skin("test", dir_.string());
  }
  // Takes and clears the recorded boxes. Each box is also expected to carry the
  // initialisation-error caption, so only the texts are returned for matching.
  std::vector<std::string> Box_texts() {
    std::vector<std::string> texts;
    for (const auto& box : platform::Take_recorded_boxes()) {
      EXPECT_EQ(box.caption, "Error during software initialization");
      texts.push_back(box.text);
    }
    return texts;
  }
  std::string Log_text() {
    // Closing the log first puts everything logged so far into log.txt before it is read.
    log::Close();
    return Read_file("log.txt");
  }
  std::string Skin_path() const { return Path("skins/test.skn"); }
  std::string Line_error(int line) const {
    // The expected line-error box: the message with the line number, two "\n\r" pairs, then the
    // full skin file path.
    return "There is an error in the skin file at line " + std::to_string(line) + "\n\r\n\r" + Skin_path();
  }
};

TEST_F(Skin_file_test, The_default_name_in_any_case_or_an_empty_one_loads_the_builtin_skin) {
  // The name is matched without regard to case, and an empty name counts as default. The folder
  // does not exist, so these widths and fonts come from the built-in skin and not from files.
  for (const char* name : {"Default", "", "DEFAULT"}) {
    // Freed on every pass so that each name's load fills the store again rather than leaving the
    // previous widths in place.
    bitmaps::Free_bitmaps();
    EXPECT_TRUE(Load_skin(name, "/nonexistent/folder")) << name;
    EXPECT_EQ(bitmaps::Bitmap_width(Bitmap_id::TARGET_ICON_ID), 20);
    EXPECT_EQ(bitmaps::Bitmap_width(Bitmap_id::RECORD_BUTTON_ON_ID), 60);  // the large button's picture
    EXPECT_EQ(bitmaps::Bitmap_width(Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID), 13);
  }
  EXPECT_TRUE(Box_texts().empty());
  EXPECT_EQ(Current().button_font.face, "Times");
  EXPECT_EQ(Current().button_font.height, 18);
  EXPECT_EQ(Current().label_font.height, 24);
  EXPECT_EQ(Current().label_font.weight, 700);
  EXPECT_EQ(Current().fader.first, 4);
  EXPECT_EQ(Current().vertical_scrollbar.second, 4);
  EXPECT_EQ(Current().large_button.second, 0);
  ASSERT_NE(Current().button_font.handle, nullptr);
  EXPECT_EQ(Current().button_font.handle->weight, 700);
}

TEST_F(Skin_file_test, A_complete_skin_fills_the_store_and_the_settings) {
  // Every bitmap is p.bmp here. A target width of 2 rather than the built-in 20 shows that the
  // file was used.
  ASSERT_TRUE(Load(Complete_skin()));
  EXPECT_TRUE(Box_texts().empty());
  EXPECT_EQ(bitmaps::Bitmap_width(Bitmap_id::TARGET_ICON_ID), 2);
  const Settings& s = Current();
  // Taken from BUTTON_LARGE " 0 2". The 8 checked below comes from the second number of LIFT_V " 7
  // 8".
  EXPECT_EQ(s.large_button.first, 0);
  EXPECT_EQ(s.large_button.second, 2);
  EXPECT_EQ(s.fader.first, 5);
  EXPECT_EQ(s.vertical_scrollbar.second, 8);
  EXPECT_EQ(s.button_font.face, "Arial");
  EXPECT_EQ(s.button_font.height, 16);
  // The weight code "B" gives 700, and "n" on FONT_LABEL gives the 400 checked for the label font.
  EXPECT_EQ(s.button_font.weight, 700);
  ASSERT_NE(s.button_font.handle, nullptr);
  EXPECT_EQ(s.label_font.handle->weight, 400);
  // Colours are 0x00BBGGRR: the token 0000FF is red, FF0000 blue.
  EXPECT_EQ(s.button_colour, platform::RGB(255, 0, 0));
  EXPECT_EQ(s.label_colour, platform::RGB(0, 0, 255));
}

TEST_F(Skin_file_test, Windows_line_ends_and_a_byte_order_mark_are_accepted) {
  // A UTF-8 byte order mark followed by CRLF line ends throughout.
  std::string text = "\xEF\xBB\xBF";
  for (const char c : Complete_skin()) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(Load(text));
  EXPECT_TRUE(Box_texts().empty());
  EXPECT_FALSE(Load(text + "TARGET\r\n"));
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(Line_error(20)));
}

TEST_F(Skin_file_test, Keywords_ignore_case_and_values_run_across_lines_and_comments) {
  const std::string text = Complete_skin("BUTTON_LARGE") +
                           "button_large p.bmp p.bmp # the pressed ones next\n"
                           "\n"
                           "   / a slash comment\n"
                           "\tp.bmp p.bmp ; numbers below\n"
                           "- a minus comment\n"
                           "16#A# 1_2\n"
                           "fader p.bmp p.bmp p.bmp p.bmp p.bmp -12\n"
                           "2E1 3\n";
  ASSERT_TRUE(Load(text));
  EXPECT_TRUE(Box_texts().empty());
  EXPECT_EQ(Current().large_button.first, 10);
  EXPECT_EQ(Current().large_button.second, 12);
  EXPECT_EQ(Current().fader.first, 20);
  EXPECT_EQ(Current().fader.second, 3);
}

TEST_F(Skin_file_test, Reading_errors_name_the_line_being_read) {
  const std::string complete = Complete_skin();
  const struct {
    std::string text;
    int line;
  } cases[] = {
      // The last entry lacks one file name: the file ends inside it.
      {complete + "TARGET\n", 20},
      {complete + "ZOOM p.bmp", 20},
      // The minus starts a comment, so the numbers are looked for on the next line.
      {complete + "FADER p.bmp p.bmp p.bmp p.bmp p.bmp -12\nTARGET p.bmp\n", 21},
      {complete + "\nBACKGROUND _p.bmp\n", 21},
      {complete + "BACKGROUND .p.bmp\n", 20},
      {complete + "BACKGROUND p.bmp\nBUTTONS p.bmp\n", 21},
      {complete + "BUTTON_SMALL p.bmp p.bmp p.bmp p.bmp 1.5 2\n", 20},
      {complete + "BUTTON_SMALL p.bmp p.bmp p.bmp p.bmp 2147483648 2\n", 20},
      // A file name may not lead out of the skin's folder.
      {complete + "TARGET x/../../test/p.bmp\n", 20},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_THAT(Box_texts(), ::testing::ElementsAre(Line_error(c.line))) << c.text;
  }
}

TEST_F(Skin_file_test, Font_descriptions_that_do_not_convert_are_logged) {
  // Refused inputs include the weight code "Bold", which is not one of the nine codes, and a
  // height that is not an integer or is above 1024 (1024 itself parses in the Skin_text test
  // below). A colour token that is not hexadecimal is refused, and so is 80000000.
  const struct {
    const char* font;
    const char* logged;
  } cases[] = {
      {"Arial 16 Bold 000000", "Invalide font weight"},
      {"Arial x16 B 000000", "Invalide font height"},
      // Taller than a screen shows: drawing one label would take gigabytes.
      {"Arial 30000 B 000000", "Invalide font height"},
      {"Arial 1025 B 000000", "Invalide font height"},
      {"Arial 16 B 00GG00", "Invalid color"},
      {"Arial 16 B 80000000", "Invalid color"},
  };
  for (const auto& c : cases) {
    // One bad font description fails the whole load, with the usual line-20 box and the reason
    // logged after a tab.
    EXPECT_FALSE(Load(Complete_skin() + "FONT_LABEL " + c.font + "\n")) << c.font;
    EXPECT_THAT(Box_texts(), ::testing::ElementsAre(Line_error(20)));
    EXPECT_THAT(Log_text(), HasSubstr(std::string("\t") + c.logged + "\n")) << c.font;
    // Resets the log so that the next case's reason is looked for in a fresh log.
    log::Reset_for_tests();
  }
  // Every code of the nine weights is accepted, in any case.
  for (const auto& [code, weight] : std::vector<std::pair<std::string, int>>{{"T", 100},
                                                                             {"et", 200},
                                                                             {"L", 300},
                                                                             {"N", 400},
                                                                             {"m", 500},
                                                                             {"Sb", 600},
                                                                             {"B", 700},
                                                                             {"EB", 800},
                                                                             {"h", 900}}) {
    // The weight codes are matched without regard to case, and the colour token "0" is accepted as
    // a value.
    ASSERT_TRUE(Load(Complete_skin() + "FONT_LABEL Arial 16 " + code + " 0\n")) << code;
    EXPECT_EQ(Current().label_font.weight, weight);
  }
}

TEST_F(Skin_file_test, A_skin_text_longer_than_64_KiB_is_an_error_where_it_passes_the_bound) {
  // Two characters, 97 x's and the newline make a 100-byte comment line.
  const std::string comment = "; " + std::string(97, 'x') + "\n";  // 100 bytes
  std::string text = Complete_skin();
  // The complete skin has 19 lines. The loop appends the smallest number of comments n for which
  // the size passes the bound, which is floor((bound - size) / 100) + 1. For example, 250 bytes of
  // headroom gives n = 3. The failing line is the last one appended, 19 + n.
  const int lines = 19 + static_cast<int>((longest_skin_text - text.size()) / comment.size()) + 1;
  while (text.size() <= longest_skin_text) text += comment;
  EXPECT_FALSE(Load(text));
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre(Line_error(lines)));
  // The first longest_skin_text bytes load, so a text of exactly the bound is accepted even when
  // the cut ends inside a comment.
  EXPECT_TRUE(Load(text.substr(0, longest_skin_text)));
  EXPECT_TRUE(Box_texts().empty());
}

TEST_F(Skin_file_test, A_refused_bitmap_shows_its_own_message_before_the_line) {
  EXPECT_FALSE(Load("BACKGROUND p.bmp\nTARGET missing.bmp\n"));
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre("Missing bitmap file\n\r" + Path("skins/test/missing.bmp"),
                                                  Line_error(2)));
}

TEST_F(Skin_file_test, A_skin_without_target_is_read_to_its_end_then_found_incomplete) {
  // Without TARGET the whole text is still read, as the label font set by the last entry shows.
  // Only then does one box name the missing bitmap id.
  EXPECT_FALSE(Load(Complete_skin("TARGET")));
  EXPECT_THAT(Box_texts(), ::testing::ElementsAre("Invalid skin, a file is missing for\n\rBMAP_CIBLE_ID"));
  EXPECT_EQ(Current().label_font.face, "Helvetica") << "entries after the gap were read";
}

TEST_F(Skin_file_test, Missing_skins_and_names_that_leave_the_skins_folder_cannot_be_opened) {
  // A complete skin placed one level above the skins folder. None of the names may reach it, so
  // each gives the same "unable to open" box with the path built from the name as given.
  Write_file("outside.skn", Complete_skin());
  for (const std::string name : {"nope", "../outside", "test/../../outside", "..\\outside"}) {
    EXPECT_FALSE(Load_skin(name, dir_.string())) << name;
    EXPECT_THAT(Box_texts(), ::testing::ElementsAre("Unable to open the skin file:\n\r" + dir_.string() +
                                                    "/skins/" + name + ".skn"));
  }
}

TEST_F(Skin_file_test, Listed_skins_start_with_default_and_are_lowered_and_loadable) {
  // A folder with no skins still lists one entry, the built-in "default".
  EXPECT_EQ(List_skins(Path("elsewhere")), 1);
  EXPECT_EQ(Skin_name(1), "default");

  // Only the three .skn files are listed, after the built-in entry, giving a count of 4. A
  // default.skn on disk appears as a second "default", and notes.txt is skipped.
  for (const char* name : {"Zeta.skn", "default.skn", "\xC3\x89t\xC3\xA9.skn", "notes.txt"}) {
    Write_file(std::string("skins/") + name, Complete_skin());
  }
  std::filesystem::create_directories(dir_ / "skins" / "Zeta");
  // The bitmap is spelled P.BMP on disk while the skin text says p.bmp, and the folder is "Zeta"
  // while the listed name is "zeta".
  Write_file("skins/Zeta/P.BMP", testing::Bmp().Bytes());
  ASSERT_EQ(List_skins(dir_.string()), 4);
  EXPECT_EQ(Skin_name(1), "default");
  // The rest come in the file system's order.
  EXPECT_THAT((std::vector<std::string>{Skin_name(2), Skin_name(3), Skin_name(4)}),
              ::testing::UnorderedElementsAre("default", "zeta", "\xC3\xA9t\xC3\xA9"));
  // Skin_name accepts indices 1 to the count returned by the last List_skins; 0 and 5 are outside
  // that range.
  EXPECT_THROW(Skin_name(5), common_types::CONSTRAINT_ERROR);
  EXPECT_THROW(Skin_name(0), common_types::CONSTRAINT_ERROR);

  // The listed name finds the file and the bitmaps however they are spelled on disk.
  std::filesystem::create_directories(dir_ / "skins" / "\xC3\x89t\xC3\xA9");
  Write_file("skins/\xC3\x89t\xC3\xA9/p.bmp", testing::Bmp().Bytes());
  // Each listed name, lowered as it is, loads without any box, including the escaped name whose
  // file and folder keep their original spelling.
  for (std::int32_t i = 2; i <= 4; ++i) {
    EXPECT_TRUE(Load_skin(Skin_name(i), dir_.string())) << Skin_name(i);
  }
  EXPECT_THAT(Box_texts(), ::testing::IsEmpty());
}

TEST(Skin_text, Gives_the_settings_and_the_named_bitmaps_with_their_lines_without_touching_files) {
  Settings base;
  base.fader = {4, 4};
  base.horizontal_scrollbar = {1, 1};
  const Skin_text skin = Parse_skin_text(
      "\xEF\xBB\xBFTARGET t.bmp\r\nFADER f1 f2\n f3 f4 f5 6 7\nFONT_LABEL Arial 1024 sb 00FF00\n", base);
  EXPECT_EQ(skin.error_line, 0);
  ASSERT_EQ(skin.bitmaps.size(), 6u);
  EXPECT_EQ(skin.bitmaps[0].file, "t.bmp");
  EXPECT_EQ(skin.bitmaps[0].id, Bitmap_id::TARGET_ICON_ID);
  EXPECT_EQ(skin.bitmaps[0].line, 1);
  EXPECT_EQ(skin.bitmaps[3].file, "f3");
  EXPECT_EQ(skin.bitmaps[3].id, Bitmap_id::FADER_TRACK_END_ID);
  EXPECT_EQ(skin.bitmaps[3].line, 3);
  EXPECT_EQ(skin.settings.fader.first, 6);
  EXPECT_EQ(skin.settings.horizontal_scrollbar.first, 1) << "what the text does not set stays as given";
  EXPECT_EQ(skin.settings.label_font.face, "Arial");
  EXPECT_EQ(skin.settings.label_font.height, 1024);
  // Parsing records the font description but creates no font handle.
  EXPECT_EQ(skin.settings.label_font.handle, nullptr);
  EXPECT_EQ(skin.settings.label_colour, platform::RGB(0, 255, 0));

  const Skin_text broken = Parse_skin_text("TARGET t.bmp\n\nZOOM a.bmp\n");
  EXPECT_EQ(broken.error_line, 3);
  EXPECT_EQ(broken.bitmaps.size(), 2u);
}

TEST(Skin_numbers, Decimal_based_and_exponent_forms_convert_and_others_do_not) {
  // Besides plain decimals, the accepted forms are single underscores between digits, based
  // literals base#digits# with a base from 2 to 16, and a non-negative exponent E that scales by
  // the base. For example, 16#ff#E1 is 255 × 16 = 4080 and 1E3 is 1000. A result must fit in a
  // 32-bit signed integer. That is why 0E99 gives 0 but 9E99 and 2147483648 are refused.
  const struct {
    const char* token;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"42", 42},
      {"0", 0},
      {"1_000", 1000},
      {"16#1F#", 31},
      {"2#1010#", 10},
      {"16#ff#E1", 4080},
      {"1E3", 1000},
      {"1e+2", 100},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"16#7FFF_FFFF#", 2147483647},
      {"16#80000000#", std::nullopt},
      {"1__0", std::nullopt},
      {"1_", std::nullopt},
      {"17#1#", std::nullopt},
      {"16#1G#", std::nullopt},
      {"16#1F", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
      {"1E-2", std::nullopt},
      {"0E99", 0},
      {"9E99", std::nullopt},
      {"Bold", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Integer_value(c.token), c.value) << c.token;
}

}  // namespace
}  // namespace lirko::skin_file

namespace lirko::skin_file {
namespace {

// Reads the skin installed with the program's resources. This is not a fixture test, so it clears
// the recorded boxes itself and frees the bitmaps at the end.
TEST(Installed_skins, Our_amber_skin_is_complete_and_listed) {
  const std::string install = LIRKO_RESOURCES_DIR;
  platform::Take_recorded_boxes();
  ASSERT_TRUE(Load_skin("amber", install));
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());
  EXPECT_EQ(bitmaps::Bitmap_width(control_ids::Bitmap_id::LARGE_BUTTON_OFF_ID), 60);
  EXPECT_EQ(Current().label_font.weight, 600);
  const std::int32_t count = List_skins(install);
  std::vector<std::string> names;
  for (std::int32_t i = 1; i <= count; ++i) names.push_back(Skin_name(i));
  // The built-in default is listed first, then the one installed skin.
  EXPECT_THAT(names, ::testing::ElementsAre("default", "amber"));
  bitmaps::Free_bitmaps();
}

}  // namespace
}  // namespace lirko::skin_file
