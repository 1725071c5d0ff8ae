// lirko-tool take, run as a user runs it: the demo recording sung through the
// demo song, and the picture of the main window it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/layout.hpp"
#include "tests/common/temp_dir.hpp"
#include "tools/tool_pitch.hpp"
#include "tools/tool_play.hpp"
#include "tools/tool_skin.hpp"
#include "tools/tool_song.hpp"
#include "tools/tool_take.hpp"

namespace lirko {
namespace {

// The pixels of a PNG as the program writes it: 8-bit RGB, no filter, stored
// deflate blocks.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

std::uint32_t Big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

Picture Decode(const std::string& png) {
  Picture picture;
  std::string zlib;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t size = Big_endian(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      picture.width = static_cast<int>(Big_endian(png, at + 8));
      picture.height = static_cast<int>(Big_endian(png, at + 12));
    }
    if (type == "IDAT") zlib += png.substr(at + 8, size);
    at += 12 + size;
  }
  const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
  std::string raw(picture.height * (row + 1), '\0');
  uLongf size = raw.size();
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(zlib.data()),
                 zlib.size()) != Z_OK) {
    return picture;
  }
  for (int y = 0; y < picture.height && (y + 1) * (row + 1) <= raw.size(); ++y)
    picture.rgb.insert(picture.rgb.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
  return picture;
}

constexpr std::uint32_t teal = 0x15C0A8;  // the played notes
constexpr std::uint32_t red = 0xDA2246;   // the sung pitch

class Tool_take_test : public testing::Temp_dir_test {
 protected:
  int Run(const std::string& arguments, const char* command_name = "take") {
    const std::string command = "cd " + Path("") + " && " + LIRKO_TOOL + " " + command_name + " " + arguments +
                                " >" + Path("printed.txt") + " 2>" + Path("errors.txt");
    return WEXITSTATUS(std::system(command.c_str()));
  }
  const std::string demo_ = LIRKO_DEMO_DIR;
};

TEST_F(Tool_take_test, The_demo_take_shows_the_sung_curve_along_the_played_notes) {
  ASSERT_EQ(Run(demo_ + "/demo_song.kar " + demo_ + "/demo_voice.wav --png x.png"), 0)
      << Read_file("errors.txt");
  const Picture picture = Decode(Read_file("x.png"));
  EXPECT_EQ(picture.width, layout::min_window_width);
  EXPECT_EQ(picture.height, layout::min_window_height);
  ASSERT_EQ(picture.rgb.size(), static_cast<std::size_t>(picture.width) * picture.height * 3);
  // The notes are drawn only in the note view: their extent is the view's.
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != teal) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GT(right, left + 50) << "no played notes";
  // Within it, the sung curve runs close above or below a note in the same column.
  int sung = 0, near_a_note = 0;
  for (int x = left; x <= right; ++x) {
    for (int y = top; y <= bottom; ++y) {
      if (picture.At(x, y) != red) continue;
      ++sung;
      bool near = false;
      for (int d = -12; d <= 12 && !near; ++d)
        near = y + d >= 0 && y + d < picture.height && picture.At(x, y + d) == teal;
      near_a_note += near ? 1 : 0;
    }
  }
  EXPECT_GT(sung, 100);
  EXPECT_GT(near_a_note, sung / 2);
  EXPECT_NE(Read_file("log.txt").find("Log closed at"), std::string::npos);
}

// The options reach the window's controls; the picture is taken at the song time asked.
TEST_F(Tool_take_test, Options_choose_the_melody_and_the_moment) {
  ASSERT_EQ(Run(demo_ + "/two_voices.mid " + demo_ + "/demo_voice.wav --melody 3 --transpose 40 --at 2000"), 0)
      << Read_file("errors.txt");
  EXPECT_EQ(Read_file("printed.txt"), "take.png\n");
  EXPECT_NE(Read_file("errors.txt").find("transposition 40 is out of the program's limits"), std::string::npos);
  EXPECT_EQ(Decode(Read_file("take.png")).width, layout::min_window_width);
  // --classic draws the same take with the classic analysis: another curve.
  const std::string take = demo_ + "/demo_song.kar " + demo_ + "/demo_voice.wav --at 3000 --png ";
  ASSERT_EQ(Run(take + "precise.png"), 0) << Read_file("errors.txt");
  ASSERT_EQ(Run(take + "classic.png --classic"), 0) << Read_file("errors.txt");
  EXPECT_NE(Decode(Read_file("precise.png")).rgb, Decode(Read_file("classic.png")).rgb);
  // --scientific renames the octaves: only the pitch axis at the note view's
  // left and the read-outs of the top band change.
  ASSERT_EQ(Run(take + "scientific.png --scientific"), 0) << Read_file("errors.txt");
  const Picture precise = Decode(Read_file("precise.png"));
  const Picture scientific = Decode(Read_file("scientific.png"));
  ASSERT_EQ(precise.rgb.size(), scientific.rgb.size());
  int changed = 0, elsewhere = 0;
  for (int y = 0; y < precise.height; ++y) {
    for (int x = 0; x < precise.width; ++x) {
      if (precise.At(x, y) == scientific.At(x, y)) continue;
      ++changed;
      elsewhere += x >= 70 && y >= 110;
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(elsewhere, 0);
}

// What a skin's maker wants to see: the whole window in the skin, before any song.
TEST_F(Tool_take_test, A_skin_shows_the_whole_window_in_its_colours) {
  const std::string resources = LIRKO_RESOURCES_DIR;
  std::vector<Picture> windows;
  for (const char* skin : {"default", "amber"}) {
    ASSERT_EQ(Run(std::string(skin) + " --exedir " + resources + " --window " + skin + ".png", "skin"), 0)
        << Read_file("errors.txt");
    windows.push_back(Decode(Read_file(std::string(skin) + ".png")));
    EXPECT_EQ(windows.back().width, layout::min_window_width) << skin;
    EXPECT_EQ(windows.back().height, layout::min_window_height) << skin;
  }
  EXPECT_NE(windows[0].rgb, windows[1].rgb);
  EXPECT_EQ(Run("nope --exedir " + resources + " --window nope.png", "skin"), 1);
  EXPECT_EQ(Read_file("nope.png"), "");
}

// Wherever --help or -h stands, the command prints its usage and does nothing else.
TEST_F(Tool_take_test, Every_command_answers_help_with_its_usage_on_standard_output) {
  const struct {
    const char* command;
    const char* arguments;
    const char* usage;
  } cases[] = {
      {"song", "--help", tools::Song_usage},
      {"pitch", "--help", tools::Pitch_usage},
      {"skin", "-h", tools::Skin_usage},
      {"play", "song.mid --help", tools::Play_usage},
      {"take", "a.mid b.wav -h --png x.png", tools::Take_usage},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments, c.command), 0) << c.command;
    EXPECT_EQ(Read_file("printed.txt"), c.usage) << c.command;
    EXPECT_EQ(Read_file("errors.txt"), "") << c.command;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("log.txt")));
}

TEST_F(Tool_take_test, Wrong_arguments_refused_songs_and_unreadable_recordings_have_their_status) {
  Write_file("not.wav", "RIFF....WAVEjunk");
  Write_file("not.mid", "MThd junk");
  const struct {
    std::string arguments;
    int status;
  } cases[] = {
      {"", 2},
      {demo_ + "/demo_song.kar", 2},
      {demo_ + "/demo_song.kar " + demo_ + "/demo_voice.wav --at", 2},
      {demo_ + "/demo_song.kar " + demo_ + "/demo_voice.wav --octave one", 2},
      {demo_ + "/demo_song.kar " + Path("not.wav"), 1},
      {demo_ + "/demo_song.kar " + Path("missing.wav"), 1},
      {Path("not.mid") + " " + demo_ + "/demo_voice.wav", 1},
      {demo_ + "/drums_only.mid " + demo_ + "/demo_voice.wav", 1},
      {demo_ + "/two_voices.mid " + demo_ + "/demo_voice.wav", 2},  // a melody to choose
      {demo_ + "/two_voices.mid " + demo_ + "/demo_voice.wav --melody 7", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), c.status) << c.arguments << "\n" << Read_file("errors.txt");
    EXPECT_NE(Read_file("errors.txt"), "") << c.arguments;
  }
}

}  // namespace
}  // namespace lirko
