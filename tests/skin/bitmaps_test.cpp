/*
 * Tests the bitmap store: reading 32-bit BMP data from a file or from memory, the error box and
 * FILE_ERROR that each refused file gives, the size limits checked from the header, the memory
 * budget of the store, replacement by identifier and builtin pictures. It also tests the alpha
 * rule and the drawing functions on an 8 x 8 device-independent surface. Both fixtures empty the
 * global store before and after each test, and recorded message boxes are taken first, so a test
 * sees only its own boxes and pictures.
 */
#include "skin/bitmaps.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/base/message_box.hpp"
#include "support/byte_io.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/skin/bmp_fixture.hpp"

namespace lirko::bitmaps {
namespace {

using control_ids::Bitmap_id;
using testing::Bmp;

class Bitmap_store_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    // The store is global, so freeing it keeps an earlier test's bitmaps from standing in for a
    // missing one or counting against the size budget.
    Free_bitmaps();
    // Taking the recorded boxes throws away any left by earlier tests, so the counts below start
    // at zero.
    platform::Take_recorded_boxes();
  }
  void TearDown() override {
    Free_bitmaps();
    Temp_dir_test::TearDown();
  }
  std::vector<std::uint8_t> Pixels_of(Bitmap_id id) {
    const Bitmap_record* b = Find_bitmap(id);
    // An identifier not in the store gives an empty vector, which differs from any real pixel
    // list.
    return b == nullptr ? std::vector<std::uint8_t>{}
                        : std::vector<std::uint8_t>(b->pixels.begin(), b->pixels.end());
  }
};

// A file's bytes read from memory, named bad.bmp in the messages.
void Read_from_bytes(const std::string& bytes, Bitmap_id id) {
  const std::vector<std::uint8_t> held(bytes.begin(), bytes.end());
  Read_bitmap_bytes(held, "bad.bmp", id);
}

TEST_F(Bitmap_store_test, A_valid_file_is_read_from_offset_54_whatever_its_offset_field_says) {
  Bmp bmp;
  // An offset of 122 points past all 96 bytes written (54 header, 16 pixel and 26 trailing), yet
  // the pixels still match, so the field is not used.
  bmp.pixel_offset = 122;
  Write_file("a.bmp", bmp.Bytes() + "trailing bytes are ignored");
  Load_bitmap_file("a.bmp", Bitmap_id::TARGET_ICON_ID);
  EXPECT_EQ(Bitmap_width(Bitmap_id::TARGET_ICON_ID), 2);
  EXPECT_EQ(Bitmap_height(Bitmap_id::TARGET_ICON_ID), 2);
  EXPECT_EQ(Pixels_of(Bitmap_id::TARGET_ICON_ID), bmp.Pixels());
  // The memory path gets the same file with a different tail and must give the same 16 pixel
  // bytes.
  Read_from_bytes(bmp.Bytes() + "trailing", Bitmap_id::PLUS_ICON_ID);
  EXPECT_EQ(Pixels_of(Bitmap_id::PLUS_ICON_ID), bmp.Pixels());
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());
}

// Builds the default 2 x 2 file after one change, so each case below breaks only the fields its
// lambda sets.
std::string With(void (*change)(Bmp&)) {
  Bmp bmp;
  change(bmp);
  return bmp.Bytes();
}

TEST_F(Bitmap_store_test, Broken_files_are_refused_with_their_text_and_the_file_name) {
  // The truncated case keeps the 54 header bytes and 15 of the 16 pixel bytes a 2 x 2 picture
  // needs, so it fails only while reading pixels.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {With([](Bmp& b) { b.type = "MB"; }), "This file is not a valid bitmap file"},
      {With([](Bmp& b) { b.header_size = 124; }), "Invalid header size"},
      {With([](Bmp& b) { b.height = -2; }), "Invalid top-down image"},
      {With([](Bmp& b) { b.planes = 2; }), "Invalid number of planes"},
      {With([](Bmp& b) { b.bits = 24; }), "This bitmap is not in 32 bits"},
      {With([](Bmp& b) { b.compression = 3; }), "Invalid bitmap: compressed"},
      {With([](Bmp& b) {
         // Both densities are 3780 pixels per metre rather than the accepted default of 2834, and
         // the horizontal text is the one reported, so that check comes first.
         b.x_density = 3780;
         b.y_density = 3780;
       }),
       "Horizontal density /= 72 dpi"},
      {With([](Bmp& b) { b.y_density = 3780; }), "Vertical density /= 72 dpi"},
      {With([](Bmp& b) { b.colours_used = 256; }), "This bit maps is not in true color"},
      {With([](Bmp&) {}).substr(0, 54 + 15), "Error while reading the bitmap"},
      // The first broken rule is the one reported.
      {With([](Bmp& b) {
         // Three fields are broken here and the bit count is the one reported, which fixes the
         // order of the checks: bits, then compression, then density.
         b.bits = 24;
         b.compression = 1;
         b.x_density = 3780;
       }),
       "This bitmap is not in 32 bits"},
  };
  for (const auto& c : cases) {
    // Each case goes through both the file path and the memory path, and both must give the same
    // exception, box and empty slot.
    for (const bool from_file : {true, false}) {
      if (from_file) {
        Write_file("bad.bmp", c.bytes);
        EXPECT_THROW(Load_bitmap_file("bad.bmp", Bitmap_id::MAIN_FRAME_LEFT_ID), byte_io::FILE_ERROR) << c.text;
      } else {
        EXPECT_THROW(Read_from_bytes(c.bytes, Bitmap_id::MAIN_FRAME_LEFT_ID), byte_io::FILE_ERROR) << c.text;
      }
      const auto boxes = platform::Take_recorded_boxes();
      ASSERT_EQ(boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes[0].caption, "Error during software initialization");
      // The box text is the message, then "\n\r", then the name; the memory path shows bad.bmp
      // because Read_from_bytes passes that name.
      EXPECT_EQ(boxes[0].text, std::string(c.text) + "\n\rbad.bmp");
      // A refused file leaves nothing under its identifier, not a half-read picture.
      EXPECT_EQ(Find_bitmap(Bitmap_id::MAIN_FRAME_LEFT_ID), nullptr) << c.text;
    }
  }
}

// A header that asks for more than a screen shows is refused before any pixel
// is read: the file holds 4 pixel bytes and nothing is allocated for the rest.
TEST_F(Bitmap_store_test, Pictures_larger_than_a_screen_are_refused_from_their_header) {
  // The cases bound a picture at 16384 pixels a side and at 16384 x 2048 x 4 = 134,217,728 bytes,
  // the largest picture the next test reads; 8192 x 8192 x 4 is twice that.
  const struct {
    std::int32_t width, height;
  } cases[] = {
      {30000, 30000},            // 3.6 GB, no overflow
      {0x7FFFFFFF, 0x7FFFFFFF},  // overflows 32 bits
      {16385, 1},                // one side too long
      {8192, 8192},              // sides fit, 256 MiB does not
  };
  for (const auto& c : cases) {
    Bmp bmp;
    bmp.width = c.width;
    bmp.height = c.height;
    bmp.pixels = {1, 2, 3, 4};
    Write_file("bad.bmp", bmp.Bytes());
    EXPECT_THROW(Load_bitmap_file("bad.bmp", Bitmap_id::MAIN_FRAME_LEFT_ID), byte_io::FILE_ERROR) << c.width;
    EXPECT_THROW(Read_from_bytes(bmp.Bytes(), Bitmap_id::MAIN_FRAME_LEFT_ID), byte_io::FILE_ERROR) << c.width;
    const auto boxes = platform::Take_recorded_boxes();
    // Two boxes, one from each path, both with the general reading text rather than a message
    // about size.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) EXPECT_EQ(box.text, "Error while reading the bitmap\n\rbad.bmp");
    EXPECT_EQ(Find_bitmap(Bitmap_id::MAIN_FRAME_LEFT_ID), nullptr);
  }
}

TEST_F(Bitmap_store_test, The_store_holds_two_screens_of_pixels_until_it_is_emptied) {
  Bmp screen;  // 16384 x 2048: the largest picture, 128 MiB
  screen.width = 16384;
  screen.height = 2048;
  // The four pixel bytes only keep Bytes() small; just the 54 header bytes are used, and resize
  // adds the pixels.
  screen.pixels = {0, 0, 0, 0};
  const std::string headers = screen.Bytes().substr(0, 54);
  std::vector<std::uint8_t> large(headers.begin(), headers.end());
  // 54 + 16384 x 2048 x 4 = 134,217,782 bytes: the header plus exactly the pixels it asks for, all
  // 0x7F.
  large.resize(54 + std::size_t{16384} * 2048 * 4, 0x7F);
  Read_bitmap_bytes(large, "large.bmp", Bitmap_id::MAIN_BACKGROUND_ID);
  // Reading again under the same identifier is accepted, and the second copy still counts: after
  // it, even a 2 x 2 picture is refused.
  Read_bitmap_bytes(large, "large.bmp", Bitmap_id::MAIN_BACKGROUND_ID);
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());
  // With two 128 MiB pictures held, the 16 pixel bytes of a default picture are refused with one
  // box and nothing is stored.
  EXPECT_THROW(Read_from_bytes(Bmp().Bytes(), Bitmap_id::TARGET_ICON_ID), byte_io::FILE_ERROR);
  EXPECT_EQ(platform::Take_recorded_boxes().size(), 1u);
  EXPECT_EQ(Find_bitmap(Bitmap_id::TARGET_ICON_ID), nullptr);
  // Freeing the store also frees its budget, so the same small picture is then read.
  Free_bitmaps();
  Read_from_bytes(Bmp().Bytes(), Bitmap_id::TARGET_ICON_ID);
  EXPECT_EQ(Bitmap_width(Bitmap_id::TARGET_ICON_ID), 2);
}

TEST_F(Bitmap_store_test, A_missing_file_is_reported_and_a_file_ending_in_its_headers_is_not) {
  // Path gives the full path in the temp directory, and the missing-file box shows that full path,
  // not a bare name.
  EXPECT_THROW(Load_bitmap_file(Path("none.bmp"), Bitmap_id::MAIN_FRAME_LEFT_ID), byte_io::FILE_ERROR);
  auto boxes = platform::Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Missing bitmap file\n\r" + Path("none.bmp"));

  // Thirty bytes end inside the 54-byte header: both paths throw FILE_ERROR but, unlike every
  // other refusal here, show no box.
  Write_file("short.bmp", Bmp().Bytes().substr(0, 30));
  EXPECT_THROW(Load_bitmap_file("short.bmp", Bitmap_id::MAIN_FRAME_LEFT_ID), byte_io::FILE_ERROR);
  EXPECT_THROW(Read_from_bytes(Bmp().Bytes().substr(0, 30), Bitmap_id::MAIN_FRAME_LEFT_ID),
               byte_io::FILE_ERROR);
  EXPECT_TRUE(platform::Take_recorded_boxes().empty());
  EXPECT_EQ(Find_bitmap(Bitmap_id::MAIN_FRAME_LEFT_ID), nullptr);
}

TEST_F(Bitmap_store_test, A_later_bitmap_for_the_same_identifier_hides_the_earlier_one) {
  // Both builtin pictures go to one identifier; lookups return the later, 20 x 20 one, byte for
  // byte as Find_builtin gives it.
  Load_builtin_bitmap("but_1_off", Bitmap_id::LARGE_BUTTON_OFF_ID);
  Load_builtin_bitmap("cible", Bitmap_id::LARGE_BUTTON_OFF_ID);
  EXPECT_EQ(Bitmap_width(Bitmap_id::LARGE_BUTTON_OFF_ID), 20);
  EXPECT_EQ(Bitmap_height(Bitmap_id::LARGE_BUTTON_OFF_ID), 20);
  const auto target = control_ids::Find_builtin("cible");
  EXPECT_EQ(Pixels_of(Bitmap_id::LARGE_BUTTON_OFF_ID),
            std::vector<std::uint8_t>(target.pixels.begin(), target.pixels.end()));

  // After Free_bitmaps an absent identifier gives nullptr and a width of 0 instead of raising.
  Free_bitmaps();
  EXPECT_EQ(Find_bitmap(Bitmap_id::LARGE_BUTTON_OFF_ID), nullptr);
  EXPECT_EQ(Bitmap_width(Bitmap_id::LARGE_BUTTON_OFF_ID), 0);
}

TEST_F(Bitmap_store_test, An_unknown_builtin_name_adds_an_empty_picture) {
  // Builtin lookup is case-sensitive, so "Cible" finds nothing, yet a record is still stored with
  // zero width and no pixels.
  Load_builtin_bitmap("Cible", Bitmap_id::TARGET_ICON_ID);
  const Bitmap_record* b = Find_bitmap(Bitmap_id::TARGET_ICON_ID);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->header.width, 0);
  EXPECT_TRUE(b->pixels.empty());
}

TEST(Alpha_rule, Blends_with_truncating_whole_numbers_and_keeps_the_background_alpha) {
  // Every case fits result = (source x alpha + background x (255 - alpha)) / 255 per colour
  // channel, truncated, with the background's alpha kept: 200 over 100 at alpha 100 gives (20000 +
  // 15500) / 255 = 139.2, so 139, and 255 over 0 at alpha 128 gives 32640 / 255 = 128.
  const struct {
    std::array<std::uint8_t, 4> source, background, result;
  } cases[] = {
      {{255, 255, 255, 128}, {0, 0, 0, 7}, {128, 128, 128, 7}},
      {{10, 20, 30, 255}, {200, 200, 200, 0}, {10, 20, 30, 0}},
      {{10, 20, 30, 0}, {200, 201, 202, 99}, {200, 201, 202, 99}},
      {{255, 0, 200, 1}, {0, 255, 100, 255}, {1, 254, 100, 255}},
      {{200, 0, 0, 100}, {100, 0, 0, 255}, {139, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    auto pixel = c.background;
    // Blend_pixel writes the result into the background pixel in place and only reads the source.
    Blend_pixel(c.source.data(), pixel.data());
    EXPECT_EQ(pixel, c.result) << int(c.source[3]);
  }
}

TEST(Alpha_rule, Blend_into_pixels_clips_to_the_target_and_counts_rows_from_the_bottom) {
  // Source 2 x 2, opaque, values 1..4 in memory order; target 3 x 3 of zeros.
  std::vector<std::uint8_t> source;
  for (std::uint8_t v = 1; v <= 4; ++v) source.insert(source.end(), {v, v, v, 255});
  const auto blended = [&](int x, int y) {
    std::vector<std::uint8_t> target(3 * 3 * 4, 0);
    // Arguments are source, its width and height, target, its width and height, then x and y,
    // where the source's first memory row goes onto target memory row y.
    Blend_into_pixels(source.data(), 2, 2, target.data(), 3, 3, x, y);
    std::vector<int> blues;
    for (std::size_t i = 0; i < target.size(); i += 4) blues.push_back(target[i]);
    return blues;
  };
  // At (0, 0) source memory rows 0 and 1 land on target indices 0-1 and 3-4; memory row 0 is the
  // bottom row of each picture.
  EXPECT_EQ(blended(0, 0), (std::vector<int>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
  // At (2, 1) only source column 0 fits: index 1 x 3 + 2 = 5 gets 1 and index 2 x 3 + 2 = 8 gets
  // 3.
  EXPECT_EQ(blended(2, 1), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 3}));
  EXPECT_EQ(blended(3, 0), std::vector<int>(9, 0));
  // A negative y draws nothing at all, not even the source row that would fall on target row 0; x
  // = 3 starts past the right edge.
  EXPECT_EQ(blended(0, -1), std::vector<int>(9, 0));
  std::vector<std::uint8_t> target(4, 9);
  // A null source leaves the target as it was.
  Blend_into_pixels(nullptr, 1, 1, target.data(), 1, 1, 0, 0);
  EXPECT_EQ(target, std::vector<std::uint8_t>(4, 9));
}

}  // namespace
}  // namespace lirko::bitmaps

namespace lirko::bitmaps {
namespace {

using control_ids::Bitmap_id;
using platform::COLORREF;
using platform::RGB;

// A picture of w x h pixels given top row first, as a bitmap of the store.
void Add_picture(Bitmap_id id, int w, int h, std::vector<std::array<std::uint8_t, 4>> top_down_bgra) {
  control_ids::Bitmap_header header;
  header.width = w;
  header.height = h;
  std::vector<std::uint8_t> pixels;
  // The list is top row first, but the store keeps the bottom row first, as in a BMP file, so rows
  // are read from the last one up.
  for (int row = h - 1; row >= 0; --row) {
    for (int col = 0; col < w; ++col) {
      const auto& p = top_down_bgra[row * w + col];
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  }
  Add_bitmap(id, header, pixels);
}

class Bitmap_drawing_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    Free_bitmaps();
    platform::BITMAPINFO info{};
    // Width 8 and a positive height of 8 give a bottom-up, uncompressed 32-bit surface.
    info.bmiHeader = {40, 8, 8, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    surface_bitmap_ = platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    surface_ = platform::CreateCompatibleDC(nullptr);
    // previous_ keeps the DC's original bitmap so TearDown can select it back before deleting the
    // DIB.
    previous_ = platform::SelectObject(surface_, surface_bitmap_);
    const platform::RECT all{0, 0, 8, 8};
    const platform::HBRUSH white = platform::CreateSolidBrush(RGB(255, 255, 255));
    // The surface starts white, so any pixel still white after a draw was not touched.
    platform::FillRect(surface_, &all, white);
    platform::DeleteObject(white);
  }
  void TearDown() override {
    Free_bitmaps();
    // Clears any back buffer a test left set, so the next test starts without one.
    Set_back_buffer(nullptr);
    platform::SelectObject(surface_, previous_);
    platform::DeleteDC(surface_);
    platform::DeleteObject(surface_bitmap_);
    Temp_dir_test::TearDown();
  }
  COLORREF At(int x, int y) const { return platform::GetPixel(surface_, x, y); }

  platform::HDC surface_ = nullptr;
  platform::HBITMAP surface_bitmap_ = nullptr;
  platform::HGDIOBJ previous_ = nullptr;
};

// Bytes are blue, green, red, alpha, so red is {0, 0, 255, 255}, while RGB() below takes red
// first.
constexpr std::array<std::uint8_t, 4> red{0, 0, 255, 255}, blue{255, 0, 0, 255}, green{0, 255, 0, 255},
    black{0, 0, 0, 255};

TEST_F(Bitmap_drawing_test, Copies_place_the_top_row_at_y_and_stretch_along_one_axis) {
  Add_picture(Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 2, 2, {red, blue, green, black});
  // The 2 x 2 picture at (1, 2) covers x 1-2 and y 2-3, with the top row of the list at y = 2.
  Draw_bitmap(surface_, Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 1, 2);
  EXPECT_EQ(At(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(At(1, 3), RGB(0, 255, 0));
  EXPECT_EQ(At(0, 2), RGB(255, 255, 255));
  Draw_bitmap(surface_, Bitmap_id::MAIN_FRAME_LEFT_ID, 0, 0);  // not in the store: nothing
  EXPECT_EQ(At(0, 0), RGB(255, 255, 255));

  Add_picture(Bitmap_id::MAIN_FRAME_RIGHT_ID, 1, 2, {red, blue});
  // The 1 x 2 picture at x = 6 is stretched to 4 rows from y = 0: rows 0-1 red, rows 2-3 blue, row
  // 4 untouched.
  Stretch_bitmap_vertically(surface_, Bitmap_id::MAIN_FRAME_RIGHT_ID, 6, 0, 4);
  EXPECT_EQ(At(6, 1), RGB(255, 0, 0));
  EXPECT_EQ(At(6, 2), RGB(0, 0, 255));
  EXPECT_EQ(At(6, 4), RGB(255, 255, 255));
  EXPECT_EQ(At(7, 0), RGB(255, 255, 255)) << "keeps its own width";
  // The same picture at (0, 6) is stretched to 5 columns: x 0-4 red on row 6 and blue on row 7,
  // its height of 2 kept.
  Stretch_bitmap_horizontally(surface_, Bitmap_id::MAIN_FRAME_RIGHT_ID, 0, 6, 5);
  EXPECT_EQ(At(4, 6), RGB(255, 0, 0));
  EXPECT_EQ(At(4, 7), RGB(0, 0, 255));
  EXPECT_EQ(At(5, 6), RGB(255, 255, 255));
}

TEST_F(Bitmap_drawing_test, A_file_of_no_width_is_kept_as_an_empty_picture_that_draws_nothing) {
  // With a positive width, a height of 0x7FFFFFFF is refused, but with a width of 0 or below the
  // file is stored.
  for (const std::int32_t width : {0, -3, -0x7FFFFFFF}) {
    Bmp bmp;
    bmp.width = width;
    bmp.height = 0x7FFFFFFF;
    bmp.pixels = {1, 2, 3, 4};
    Write_file("empty.bmp", bmp.Bytes());
    Load_bitmap_file("empty.bmp", Bitmap_id::MAIN_FRAME_TOP_LEFT_ID);
    ASSERT_NE(Find_bitmap(Bitmap_id::MAIN_FRAME_TOP_LEFT_ID), nullptr) << width;
    // The width is kept as read, negative values included.
    EXPECT_EQ(Bitmap_width(Bitmap_id::MAIN_FRAME_TOP_LEFT_ID), width);
    Draw_bitmap(surface_, Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 1, 1);
    Stretch_bitmap_vertically(surface_, Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 1, 1, 3);
    Stretch_bitmap_horizontally(surface_, Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 1, 1, 3);
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
      EXPECT_EQ(At(x, y), RGB(255, 255, 255)) << width << " at " << x << "," << y;
    }
  }
}

TEST_F(Bitmap_drawing_test, A_refused_copy_is_logged_and_fatal) {
  log::Open();
  Add_picture(Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 1, 1, {red});
  // A null device context makes the copy fail; the failure is logged and raised as FATAL_ERROR.
  EXPECT_THROW(Draw_bitmap(nullptr, Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 0, 0), common_types::FATAL_ERROR);
  log::Close();
  // The test expects this exact log line, tab-separated, with the code 6 given for the null
  // context.
  EXPECT_THAT(Read_file("log.txt"), ::testing::HasSubstr("\nErreur GDI\tAffiche_bitmap\tcode= 6\t\n"));
}

TEST_F(Bitmap_drawing_test, Blending_over_the_window_uses_the_background_image_not_the_surface) {
  // A 2 x 2 background stretched to 8 x 8: the top-left quarter red, the top-right blue.
  Add_picture(Bitmap_id::MAIN_BACKGROUND_ID, 2, 2, {red, blue, green, black});
  const platform::HDC back = platform::CreateCompatibleDC(nullptr);
  Set_back_buffer(back);
  // Stretching the 2 x 2 background to 8 x 8 gives each of its pixels a 4 x 4 block: (3, 3) is in
  // the red block and (4, 0) in the blue one.
  Stretch_background(8, 8);
  EXPECT_EQ(platform::GetPixel(back, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(platform::GetPixel(back, 4, 0), RGB(0, 0, 255));

  // Half-white over the window at (x + control x, y + control y) = (3, 1) and (4, 1).
  Add_picture(Bitmap_id::PLUS_ICON_ID, 2, 1, {{255, 255, 255, 128}, {0, 0, 0, 0}});
  // Blending twice gives the same pixels as once, so each blend starts from the background image,
  // not from what the surface already holds.
  for (int twice = 0; twice < 2; ++twice) Blend_over_window(surface_, Bitmap_id::PLUS_ICON_ID, 1, 0, 2, 1);
  // Green is 255 x 128 / 255 = 128, from the half-white source over the red block's 0.
  EXPECT_EQ(At(1, 0), RGB(255, 128, 128)) << "red 255 stays, 0 becomes 128";
  EXPECT_EQ(At(2, 0), RGB(0, 0, 255)) << "transparent: the background image, not the white surface";
  Set_back_buffer(nullptr);  // frees the background image made for it
  platform::DeleteDC(back);
}

TEST_F(Bitmap_drawing_test, Blending_over_a_bitmap_takes_its_rows_counted_from_the_top) {
  // Rows listed top first: red blue, then green black, then blue red; the icon's two transparent
  // pixels let them through unchanged.
  Add_picture(Bitmap_id::LARGE_BUTTON_OFF_ID, 2, 3, {red, blue, green, black, blue, red});
  Add_picture(Bitmap_id::PLAY_ICON_ID, 1, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}});
  // At (1, 1) the icon's two rows take background rows 1 and 2 of column 1 and draw them at the
  // same place on the surface.
  Blend_over_bitmap(surface_, Bitmap_id::PLAY_ICON_ID, Bitmap_id::LARGE_BUTTON_OFF_ID, 1, 1);
  EXPECT_EQ(At(1, 1), RGB(0, 0, 0)) << "the background's row 1, column 1";
  EXPECT_EQ(At(1, 2), RGB(255, 0, 0)) << "its row 2";
  // Outside the background, or a missing one: nothing.
  Blend_over_bitmap(surface_, Bitmap_id::PLAY_ICON_ID, Bitmap_id::LARGE_BUTTON_OFF_ID, 1, 2);
  // The call above would need background row 3 of a 3-row picture, and this one names a background
  // never added; both draw nothing.
  Blend_over_bitmap(surface_, Bitmap_id::PLAY_ICON_ID, Bitmap_id::LARGE_BUTTON_ON_ID, 0, 0);
  EXPECT_EQ(At(1, 3), RGB(255, 255, 255));
  EXPECT_EQ(At(0, 0), RGB(255, 255, 255));
}

}  // namespace
}  // namespace lirko::bitmaps
