/*
 * Tests the identifier tables: integer positions mapped to control identifiers and their image
 * names, the positions of bitmap identifiers, the builtin picture library looked up by exact name,
 * the sizes and alpha of its pictures, and the shared pens, brushes and fonts. Picture pixels are
 * 4 bytes each, blue, green, red, alpha, with the bottom row stored first.
 */
#include "skin/control_ids.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/common_types.hpp"

namespace lirko::control_ids {
namespace {

TEST(Control_ids, Positions_map_to_identifiers_and_outside_values_raise) {
  EXPECT_EQ(To_control_id(0), Control_id::NULL_ID);
  EXPECT_EQ(To_control_id(21), Control_id::EXIT_ID);
  EXPECT_EQ(To_control_id(46), Control_id::LOOP_END_BAR_ID);
  EXPECT_EQ(To_control_id(48), Control_id::MELODY_CENTS_ID);
  // Image gives the stored name, which need not match the enumerator's spelling.
  EXPECT_EQ(Image(To_control_id(2)), "VOL_MELODIE_ID");
  // 48 is the last position; 49 and any negative value raise CONSTRAINT_ERROR rather than being
  // wrapped or clamped.
  for (const int outside : {49, -1, 255}) {
    EXPECT_THROW(To_control_id(outside), common_types::CONSTRAINT_ERROR) << outside;
  }
}

TEST(Bitmap_ids, Families_keep_their_positions_and_images) {
  const struct {
    Bitmap_id id;
    int position;
    const char* image;
  } cases[] = {
      {Bitmap_id::NULL_ID, 0, "NULL_ID"},
      {Bitmap_id::MAIN_BACKGROUND_ID, 1, "MAIN_BACKGROUND_ID"},
      {Bitmap_id::DISPLAY_FRAME_TOP_LEFT_ID, 10, "DISP_CHG_ID"},
      {Bitmap_id::FADER_TRACK_START_ID, 26, "FADER_FOND_1_ID"},
      {Bitmap_id::PLAY_ICON_ID, 47, "BMAP_PLAY_ID"},
      {Bitmap_id::TARGET_ICON_ID, 60, "BMAP_CIBLE_ID"},
      {Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID, 72, "ASC_V_CURS_INVAL_ID"},
  };
  for (const auto& c : cases) {
    // Each enumerator's value is its position, so reordering the enum breaks these cases.
    EXPECT_EQ(static_cast<int>(c.id), c.position) << c.image;
    EXPECT_EQ(Image(c.id), c.image);
  }
}

TEST(Builtin_library, Lookup_is_exact_and_case_sensitive) {
  const Builtin_bitmap target = Find_builtin("cible");
  EXPECT_EQ(target.header.width, 20);
  EXPECT_EQ(target.header.height, 20);
  EXPECT_EQ(target.header.size, 40u);
  EXPECT_EQ(target.header.planes, 1);
  EXPECT_EQ(target.header.bits_per_pixel, 32);
  // The header's image size is 2 more than the 1600 pixel bytes, while the pixels themselves hold
  // exactly 20 x 20 x 4 = 1600.
  EXPECT_EQ(target.header.image_size, 20u * 20 * 4 + 2);
  EXPECT_EQ(target.header.x_pixels_per_metre, 2834);
  EXPECT_EQ(target.header.y_pixels_per_metre, 2834);
  EXPECT_EQ(target.pixels.size(), 20u * 20 * 4);

  // A different case, a trailing blank, the empty string and a name absent from the library all
  // miss.
  for (const char* missing : {"Cible", "cible ", "", "but_rec_on"}) {
    const Builtin_bitmap none = Find_builtin(missing);
    // A miss gives a zero-size header that still says 32 bits, and no pixels, rather than an
    // error.
    EXPECT_EQ(none.header.width, 0) << missing;
    EXPECT_EQ(none.header.height, 0);
    EXPECT_EQ(none.header.image_size, 0u);
    EXPECT_EQ(none.header.bits_per_pixel, 32);
    EXPECT_TRUE(none.pixels.empty());
  }
}

TEST(Builtin_library, Holds_69_distinct_pictures_of_their_stated_sizes) {
  const auto names = Builtin_names();
  // Counting through a set checks that the 69 names are distinct.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 69u);
  const struct {
    const char* name;
    int width, height;
  } sizes[] = {{"background", 2, 2},    {"main_chg", 10, 10},
               {"main_bh", 1, 10},      {"main_bd", 10, 1},
               {"disp_bb", 1, 4},       {"fins_bh", 2, 2},
               {"fond_fader_2", 20, 3}, {"fader_curseur_on", 12, 18},
               {"but_rec_off", 60, 40}, {"but_2_clic", 30, 30},
               {"but_3_inval", 20, 20}, {"bitmap_play", 15, 11},
               {"bitmap_open", 11, 15}, {"voyant_rec", 14, 14},
               {"loop_on", 30, 17},     {"tri_gauche", 9, 9},
               {"asc_h_c", 1, 18},      {"asc_h_curs_inval", 16, 13},
               {"asc_v_b", 18, 4},      {"asc_v_curs_off", 13, 16}};
  for (const auto& s : sizes) {
    const Builtin_bitmap b = Find_builtin(s.name);
    EXPECT_EQ(b.header.width, s.width) << s.name;
    EXPECT_EQ(b.header.height, s.height) << s.name;
  }
  for (const std::string_view name : names) {
    const Builtin_bitmap b = Find_builtin(name);
    // Every picture's pixel count matches its header at 4 bytes a pixel.
    EXPECT_EQ(b.pixels.size(), static_cast<std::size_t>(b.header.width * b.header.height * 4)) << name;
  }
}

// Alpha of the pixel at (x, y) counted from the top of the picture.
int Alpha_at(const Builtin_bitmap& b, int x, int y) {
  // Rows are stored bottom first, so row y from the top is stored row height - 1 - y; in a 20 x 20
  // picture, (0, 0) is byte (19 x 20 + 0) x 4 + 3 = 1523.
  return b.pixels[((b.header.height - 1 - y) * b.header.width + x) * 4 + 3];
}

bool Has_soft_edge(const Builtin_bitmap& b) {
  // Checks only the fourth byte of each pixel, its alpha, for a value neither fully clear nor
  // fully opaque.
  for (std::size_t i = 3; i < b.pixels.size(); i += 4) {
    if (b.pixels[i] != 0 && b.pixels[i] != 255) return true;
  }
  return false;
}

TEST(Builtin_library, Pieces_are_opaque_and_symbols_stand_on_transparent_ground) {
  for (const char* opaque : {"background", "main_chg", "disp_bd", "fond_fader_1", "but_1_on", "asc_v_c"}) {
    const Builtin_bitmap b = Find_builtin(opaque);
    // ASSERT stops at the first non-opaque pixel of a picture instead of failing once per pixel.
    for (std::size_t i = 3; i < b.pixels.size(); i += 4) ASSERT_EQ(b.pixels[i], 255) << opaque;
  }
  for (const char* symbol : {"plus", "tri_haut", "cible", "bitmap_stop"}) {
    const Builtin_bitmap b = Find_builtin(symbol);
    EXPECT_EQ(Alpha_at(b, 0, 0), 0) << symbol;
  }
  // A black symbol: the middle of the plus is opaque black.
  const Builtin_bitmap plus = Find_builtin("plus");
  // Pixel (4, 4) in rows of 9 pixels is byte (4 x 9 + 4) x 4 = 160; as the middle row, it is the
  // same counted from top or bottom.
  const std::size_t middle = (4 * 9 + 4) * 4;
  EXPECT_EQ(plus.pixels[middle + 3], 255);
  // Blue, green and red summing to 0 means all three are 0.
  EXPECT_EQ(plus.pixels[middle] + plus.pixels[middle + 1] + plus.pixels[middle + 2], 0);
  // The record lamp is red at its centre and soft at its rim.
  const Builtin_bitmap lamp = Find_builtin("voyant_rec");
  const std::size_t centre = (7 * 14 + 7) * 4;
  // Byte 2 is red and byte 1 is green, so the red must be more than twice the green.
  EXPECT_GT(lamp.pixels[centre + 2], 2 * lamp.pixels[centre + 1]);
  EXPECT_TRUE(Has_soft_edge(lamp));
}

}  // namespace
}  // namespace lirko::control_ids

namespace lirko::control_ids {
namespace {

TEST(Drawing_resources, Pens_brushes_and_fonts_exist_with_their_sizes) {
  const Drawing_resources& r = Resources();
  // Two calls give the same address: Resources returns one shared object.
  EXPECT_EQ(&r, &Resources()) << "created once";
  EXPECT_EQ(r.Brush_teal->colour, platform::RGB(21, 192, 168));
  EXPECT_EQ(r.Brush_dot->colour, r.Brush_red->colour);
  EXPECT_EQ(r.Pen_pitch->width, 3);
  EXPECT_EQ(r.Pen_semitone->colour, platform::RGB(221, 221, 221));
  for (const platform::HFONT font :
       {r.Font_huge, r.Font_large_bold, r.Font_bold, r.Font_normal, r.Font_small}) {
    ASSERT_NE(font, nullptr);
  }
  EXPECT_EQ(r.Font_huge->weight, 400);
  EXPECT_EQ(r.Font_large_bold->weight, 700);
}

}  // namespace
}  // namespace lirko::control_ids
