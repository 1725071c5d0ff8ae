/*
 * Checks the text drawing of the platform's GDI layer by drawing into a 240 x 100 memory bitmap
 * and reading its pixels back. For each test the fixture makes a fresh context, bitmap and
 * 24-pixel bold font and paints the picture white. Ink then scans every pixel for the bounding box
 * of what a draw left behind, so the tests compare placement and size rather than exact glyph
 * shapes. Tests that select another font put the fixture's font back before deleting their own.
 * The last test reads the text layer's glyph cache size to check that it stays within its budget.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/ui/limits.hpp"
#include "platform/ui/text.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// Clear paints this colour and Ink treats it as background, so any other pixel value counts as
// ink.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// "Times" 24 bold in a memory context on a white 240 x 100 picture.
class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 240, 100);
    SelectObject(dc_, bitmap_);
    // A positive height of 24 asks for the cell height, which the first test asserts as tmHeight.
    // A zero width lets the width follow the height.
    font_ = CreateFontA(24, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Times");
    SelectObject(dc_, font_);
    // Transparent mode leaves the cell background white, so Ink finds only glyph pixels.
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
    Clear();
  }
  void TearDown() override {
    // The context goes first so that neither the bitmap nor the font is still selected into a live
    // context when it is deleted.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    DeleteObject(font_);
  }
  void Clear() {
    RECT all{0, 0, 240, 100};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The smallest rectangle holding every pixel that is not white.
  RECT Ink() const {
    // The box starts inverted so that the first ink pixel sets all four sides. With no ink it
    // stays inverted, with right below left.
    RECT ink{240, 100, 0, 0};
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 240; ++x) {
        if (GetPixel(dc_, x, y) == kWhite) continue;
        // Right and bottom are exclusive, hence the +1; a single ink pixel at (5, 7) gives {5, 7,
        // 6, 8}.
        ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                   std::max<LONG>(ink.bottom, y + 1)};
      }
    }
    return ink;
  }
  TEXTMETRICA Metrics() const {
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a function that returns
    // void.
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc_, &tm));
    return tm;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(Text, Times_24_bold_lands_inside_its_rectangle_with_the_requested_alignment) {
  const RECT box{20, 10, 220, 90};
  const TEXTMETRICA tm = Metrics();
  ASSERT_EQ(tm.tmHeight, 24);
  struct Case {
    UINT format;
    // The +/-1 and 0 values are only compared by sign, to choose which edge or centre the ink is
    // checked against.
    int h;  // -1 left, 0 centre, 1 right
    int v;  // -1 top, 0 centre, 1 bottom
  };
  const Case cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, -1, -1},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, 0},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 1, 1},
      {DT_CENTER | DT_VCENTER, 0, -1},  // vertical centring needs a single line
      {DT_RIGHT | DT_BOTTOM | DT_WORDBREAK, 1, -1},
  };
  for (const Case& c : cases) {
    Clear();
    RECT r = box;
    const int returned = DrawTextA(dc_, "Lirko", -1, &r, c.format);
    const RECT ink = Ink();
    SCOPED_TRACE(c.format);
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.right, box.right);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.bottom, box.bottom);
    const int centre_x = (ink.left + ink.right) / 2;
    if (c.h < 0) {
      // Up to 3 pixels of slack allow for the side bearing of the first or last glyph.
      EXPECT_LE(ink.left - box.left, 3);
    } else if (c.h == 0) {
      EXPECT_NEAR(centre_x, (box.left + box.right) / 2, 2);
    } else {
      EXPECT_LE(box.right - ink.right, 3);
    }
    // The cell's top is at the rectangle's top, in the middle, or its bottom at the bottom.
    const int cell_top = c.v < 0 ? box.top : c.v == 0 ? box.top + (80 - 24) / 2 : box.bottom - 24;
    EXPECT_GE(ink.top, cell_top);
    // The ink should end on the baseline, which is the cell top plus the ascent, give or take a
    // few pixels of rendering.
    EXPECT_LE(ink.bottom, cell_top + tm.tmAscent + 1);  // "Lirko" has no descender
    EXPECT_GT(ink.bottom, cell_top + tm.tmAscent - 3);
    // DrawText returns the distance from the rectangle's top to the text's bottom: 38 + 24 - 10 =
    // 52 when centred, 66 + 24 - 10 = 80 at the bottom, and 24 at the top.
    EXPECT_EQ(returned, c.v == 0 || c.v == 1 ? cell_top + 24 - box.top : 24);
  }
}

TEST_F(Text, Word_break_wraps_between_words_and_clips_to_the_rectangle) {
  // At 80 pixels wide the string cannot fit on one line, so word break must wrap it.
  RECT narrow{10, 10, 90, 100};
  const int height = DrawTextA(dc_, "one two three four", -1, &narrow, DT_LEFT | DT_WORDBREAK);
  EXPECT_GE(height, 2 * 24);
  // The height is a whole number of 24-pixel lines, and at least two of them.
  EXPECT_EQ(height % 24, 0);
  RECT ink = Ink();
  EXPECT_LE(ink.right, 90);
  EXPECT_GT(ink.bottom - ink.top, 24);
  Clear();
  RECT single{10, 10, 90, 100};
  // A single line reports one line height even though the text overflows the 80 pixels, and the
  // ink is clipped at the rectangle's right edge.
  EXPECT_EQ(DrawTextA(dc_, "one two three four", -1, &single, DT_LEFT | DT_SINGLELINE), 24);
  ink = Ink();
  EXPECT_LE(ink.right, 90) << "clipped";
  EXPECT_LE(ink.bottom - ink.top, 24);
}

TEST_F(Text, Widths_agree_between_abc_plain_and_extent_measures) {
  const std::string text = "Lirko v1.11 \xE9t\xE9 \x80";  // Windows-1252 bytes
  // The tables cover characters 32 to 255 and are indexed by c - 32, so the text must not contain
  // a byte below 32.
  ABC abc[224];
  int plain[224];
  ASSERT_TRUE(GetCharABCWidthsA(dc_, 32, 255, abc));
  ASSERT_TRUE(GetCharWidth32A(dc_, 32, 255, plain));
  int abc_sum = 0;
  int plain_sum = 0;
  for (unsigned char c : text) {
    // abcB is unsigned and is cast, so that negative A or C spaces subtract rather than wrap.
    abc_sum += abc[c - 32].abcA + static_cast<int>(abc[c - 32].abcB) + abc[c - 32].abcC;
    plain_sum += plain[c - 32];
  }
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &extent));
  // Both per-character sums must match the string extent, so no kerning or overhang is added for
  // the string as a whole.
  EXPECT_EQ(abc_sum, extent.cx);
  EXPECT_EQ(plain_sum, extent.cx);
  EXPECT_EQ(extent.cy, 24);
  EXPECT_GT(plain[0x80 - 32], 0) << "the euro sign has a glyph";
  EXPECT_GT(Metrics().tmAveCharWidth, 0);
}

TEST_F(Text, A_negative_height_asks_for_the_character_height_and_an_opaque_background_fills_the_cell) {
  // A negative height asks for the character height, which is the cell height minus the internal
  // leading.
  HFONT character = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc_, character);
  const TEXTMETRICA tm = Metrics();
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 24);
  // An opaque background fills the whole cell of "i", its extent width by tmHeight, even where the
  // glyph has no ink. The pixel just right of the cell stays white.
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 255));
  TextOutA(dc_, 5, 5, "i", 1);
  SIZE extent{};
  GetTextExtentPoint32A(dc_, "i", 1, &extent);
  EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 5 + extent.cx - 1, 5 + tm.tmHeight - 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 5 + extent.cx, 5), kWhite);
  // The fixture's font is selected again before the test font is deleted, so the deleted font is
  // not left selected.
  SelectObject(dc_, font_);
  DeleteObject(character);
}

TEST_F(Text, An_ampersand_marks_the_next_character_unless_prefixes_are_off) {
  SIZE plain{};
  GetTextExtentPoint32A(dc_, "AB", 2, &plain);
  RECT r{0, 0, 240, 100};
  DrawTextA(dc_, "A&B", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, plain.cx);
  RECT raw{0, 0, 240, 100};
  DrawTextA(dc_, "A&B", -1, &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(raw.right, plain.cx);
}

// A font asked far taller than a screen is made at the bound; measuring it
// renders nothing, and drawing many of its glyphs keeps the cache within its
// budget while the glyphs it let go draw again the same.
TEST_F(Text, A_huge_font_is_bounded_and_its_glyphs_stay_within_the_cache_budget) {
  // 30000 pixels is well above max_font_height, so creation clamps the height to that bound.
  HFONT huge = CreateFontA(30000, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc_, huge);
  // Taking `before` after the font is selected shows that GetTextMetrics alone adds nothing to the
  // cache.
  const std::size_t before = Glyph_cache_bytes();
  EXPECT_EQ(Metrics().tmHeight, max_font_height);
  EXPECT_EQ(Glyph_cache_bytes(), before) << "the metrics render no glyph";

  // Over 16 MiB of glyphs at this size: the first ones are let go before the end.
  const std::string text =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
      "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF";
  const auto drawn = [&] {
    Clear();
    RECT r{-200, -100, 240, 100};  // the top-left of the first glyphs shows
    DrawTextA(dc_, text.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE);
    // Checked right after each draw, while that draw's glyphs are still held.
    EXPECT_LE(Glyph_cache_bytes(), glyph_cache_budget);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 240; ++x) pixels.push_back(GetPixel(dc_, x, y));
    }
    return pixels;
  };
  const auto first = drawn();
  EXPECT_NE(std::count(first.begin(), first.end(), kWhite), static_cast<long>(first.size())) << "some ink";
  // The second draw renders again the glyphs the first one let go, and it must reproduce every
  // pixel.
  EXPECT_EQ(drawn(), first);
  SelectObject(dc_, font_);
  DeleteObject(huge);
  // After the font is deleted, the cache must hold no more than it did before the font was made.
  EXPECT_LE(Glyph_cache_bytes(), before) << "a deleted font leaves the cache";
}

}  // namespace
}  // namespace lirko::testing
