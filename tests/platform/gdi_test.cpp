/*
 * Checks the drawing calls by reading pixels back from small pictures. These are memory contexts
 * filled white and drawn into with brushes, pens and block copies, a DIB section whose bits are
 * read directly, and window contexts whose drawing lands in the top-level window's picture and is
 * read with headless::Pixel. Most tests compare a whole picture against an expected one. The
 * expected picture is either written by hand as '#'/'.' text from Art(), or built by doing the
 * same drawing another way and comparing pixel lists.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// Art() compares each pixel with kRed exactly, so a drawing only shows as '#' if it lands this
// exact colour.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory context on a white top-down picture; Art() shows it as text
// ('#' where the colour is kRed, '.' elsewhere).
class Memory_picture : public ::testing::Test {
 protected:
  // The 8x6 bitmap must be selected before the white fill so that FillRect paints it; Art() reads
  // back the same 8x6 area.
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 8, 6);
    SelectObject(dc_, bitmap_);
    RECT all{0, 0, 8, 6};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The context goes first: the Dib_section test shows that a bitmap still selected into a context
  // cannot be deleted.
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  // Rows run from y=0 down, each ending in a newline, so the expected strings read top to bottom
  // as the picture does.
  std::string Art() const {
    std::string out;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) out += GetPixel(dc_, x, y) == kRed ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

// Right and bottom edges are exclusive: {1,1,4,3} colours columns 1-3 of rows 1-2, a three by two
// block. A rectangle whose right lies left of its left and whose bottom lies above its top is not
// turned round and colours nothing.
TEST_F(Memory_picture, Filling_a_rectangle_leaves_its_right_column_and_bottom_row_alone) {
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{1, 1, 4, 3};
  FillRect(dc_, &r, red);
  RECT inverted{6, 5, 5, 4};  // nothing
  FillRect(dc_, &inverted, red);
  EXPECT_EQ(Art(),
            "........\n"
            ".###....\n"
            ".###....\n"
            "........\n"
            "........\n"
            "........\n");
  DeleteObject(red);
}

// Each line stops one pixel short of its end point in either direction. From x=1 to 5 it colours
// 1-4, from 5 back to 1 it colours 5 down to 2, from (0,0) to (4,4) it colours four pixels, and
// from a point to itself it colours none.
TEST_F(Memory_picture, A_line_leaves_its_end_point_uncoloured) {
  struct Case {
    POINT from, to;
    const char* art;
  };
  const Case cases[] = {
      {{1, 1}, {5, 1}, "........\n.####...\n........\n........\n........\n........\n"},
      {{5, 1}, {1, 1}, "........\n..####..\n........\n........\n........\n........\n"},
      {{2, 0}, {2, 4}, "..#.....\n..#.....\n..#.....\n..#.....\n........\n........\n"},
      {{0, 0}, {4, 4}, "#.......\n.#......\n..#.....\n...#....\n........\n........\n"},
      {{3, 3}, {3, 3}, "........\n........\n........\n........\n........\n........\n"},
  };
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc_, red);
  // Whitened before each case so one case's line cannot show in the next.
  for (const Case& c : cases) {
    RECT all{0, 0, 8, 6};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    MoveToEx(dc_, c.from.x, c.from.y, nullptr);
    LineTo(dc_, c.to.x, c.to.y);
    EXPECT_EQ(Art(), c.art) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  }
  // The stock pen goes back in so the red pen is not selected when it is deleted.
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  DeleteObject(red);
}

// A width-3 pen from (2,2) to (5,2) covers rows 1-3, and it reaches one pixel past each end point
// as well: columns 1 to 6.
TEST_F(Memory_picture, A_three_pixel_pen_draws_a_band_three_rows_thick) {
  HPEN wide = CreatePen(PS_SOLID, 3, kRed);
  HGDIOBJ old = SelectObject(dc_, wide);
  MoveToEx(dc_, 2, 2, nullptr);
  LineTo(dc_, 5, 2);
  EXPECT_EQ(Art(),
            "........\n"
            ".######.\n"
            ".######.\n"
            ".######.\n"
            "........\n"
            "........\n");
  // Unlike a selected bitmap, a selected pen may be deleted; the old pen is selected back
  // afterwards all the same.
  EXPECT_TRUE(DeleteObject(wide)) << "deleted while selected: freed when let go";
  SelectObject(dc_, old);
}

// Clone copies the pixels, so writing 9 into the clone leaves the original at 7; Pixel(x, y) reads
// what Row(y)[x] wrote. A move hands over the same row pointer and leaves the source with a null
// top_row and zero width.
TEST(Surface, A_clone_owns_its_pixels_and_a_move_leaves_the_source_empty) {
  Surface picture;
  picture.Allocate(2, 3, true);
  picture.Row(0)[1] = 7;
  Surface clone = picture.Clone();
  clone.Row(0)[1] = 9;
  EXPECT_EQ(picture.Pixel(1, 0), 7u);
  EXPECT_EQ(clone.Pixel(1, 0), 9u);
  EXPECT_EQ(clone.stride, picture.stride) << "stored the same way up";
  const std::uint32_t* rows = picture.top_row;
  Surface moved = std::move(picture);
  EXPECT_EQ(moved.top_row, rows);
  EXPECT_EQ(moved.Pixel(1, 0), 7u);
  EXPECT_EQ(picture.top_row, nullptr);
  EXPECT_EQ(picture.width, 0);
}

// Checks a height of 3 (bottom-up) and -3 (top-down). With two 32-bit pixels per row, index 0
// starts the first row in memory and index 4 starts the third. Blue filled into the top row
// therefore appears at index 4 for the positive height and at index 0 for the negative one.
TEST(Dib_section, Keeps_the_bottom_row_first_in_memory_unless_the_height_is_negative) {
  for (const LONG height : {3, -3}) {
    BITMAPINFO info{};
    // Two pixels wide, one plane, 32 bits per pixel, uncompressed.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, height, 1, 32, BI_RGB, 0, 2834, 2834, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    SelectObject(dc, section);
    HBRUSH blue = CreateSolidBrush(kBlue);
    RECT top_row{0, 0, 2, 1};
    FillRect(dc, &top_row, blue);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    const std::uint32_t first_row = pixels[0];
    const std::uint32_t last_row = pixels[2 * 2];
    if (height > 0) {
      EXPECT_EQ(first_row, 0u);
      EXPECT_EQ(last_row, 0x000000FFu) << "BGRA bytes: blue first";
    } else {
      EXPECT_EQ(first_row, 0x000000FFu);
      EXPECT_EQ(last_row, 0u);
    }
    // GetObjectA reports the height as 3 for both signs.
    BITMAP described{};
    ASSERT_EQ(GetObjectA(section, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.bmWidth, 2);
    EXPECT_EQ(described.bmHeight, 3);
    // Deleting fails while the section is selected into dc and succeeds once dc is gone.
    EXPECT_FALSE(DeleteObject(section)) << "a bitmap still selected cannot go";
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(section));
    DeleteObject(blue);
  }
}

// The copy of a 4-wide block at x=6 keeps only what lies inside the picture: red at 6 and blue at
// 7. Stretching 2x1 into 4x2 takes source column x/2, so columns 0-1 are red and 2-3 are blue on
// both rows. With a negative source width the copy reads right to left, putting red in its right
// half, columns 6-7.
TEST_F(Memory_picture, Copies_and_stretches_take_the_nearest_source_pixel_and_may_mirror) {
  HDC source = CreateCompatibleDC(nullptr);
  HBITMAP two = CreateCompatibleBitmap(source, 2, 1);
  SelectObject(source, two);
  SetPixel(source, 0, 0, kRed);
  SetPixel(source, 1, 0, kBlue);
  BitBlt(dc_, 6, 0, 4, 1, source, 0, 0, SRCCOPY);  // cut at the right edge
  StretchBlt(dc_, 0, 2, 4, 2, source, 0, 0, 2, 1, SRCCOPY);
  StretchBlt(dc_, 4, 4, 4, 1, source, 1, 0, -2, 1, SRCCOPY);  // mirrored
  EXPECT_EQ(Art(),
            "......#.\n"
            "........\n"
            "##......\n"
            "##......\n"
            "......##\n"
            "........\n");
  EXPECT_EQ(GetPixel(dc_, 7, 0), kBlue);
  EXPECT_EQ(GetPixel(dc_, 2, 3), kBlue);
  DeleteDC(source);
  DeleteObject(two);
}

// Every pixel of a memory picture, row by row.
std::vector<COLORREF> Pixels(HDC dc, int width, int height) {
  std::vector<COLORREF> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
  }
  return out;
}

// Each case copies a picture onto itself. The result is compared with the same StretchBlt from an
// untouched copy (reference) into a third copy (expected), so any overlap where the copy reads
// pixels it has already written shows as a difference. The cases cover every overlap direction,
// copies reaching outside the picture, stretching and negative extents.
TEST(Copy_within_a_picture, Reads_the_source_as_it_was_before_the_copy_in_every_direction) {
  constexpr int w = 12, h = 9;
  struct Case {
    int x, y, width, height, source_x, source_y, source_width, source_height;
  };
  const Case cases[] = {
      {3, 0, 6, 5, 0, 0, 6, 5},    // right, overlapping
      {0, 0, 6, 5, 3, 0, 6, 5},    // left
      {1, 3, 8, 5, 1, 0, 8, 5},    // down
      {1, 0, 8, 5, 1, 3, 8, 5},    // up
      {2, 2, 7, 6, 0, 0, 7, 6},    // down and right
      {0, 0, 7, 6, 2, 2, 7, 6},    // up and left
      {1, 1, 5, 5, 1, 1, 5, 5},    // onto itself
      {-2, -1, 9, 6, 3, 2, 9, 6},  // from inside to partly outside the picture
      {4, 3, 9, 8, -2, -3, 9, 8},  // from partly outside the picture
      {2, 1, 8, 6, 0, 0, 4, 3},    // stretched over its own source
      {0, 0, 6, 4, 2, 1, -6, 4},   // mirrored over its own source
      {8, 6, -5, -4, 5, 3, 5, 4},  // mirrored both ways
  };
  for (const Case& c : cases) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y) {
      // With x up to 11 and y up to 8 every component stays below 256; red fixes x and green fixes
      // y, so every position gets its own colour and a pixel read from the wrong place shows.
      for (int x = 0; x < w; ++x) SetPixel(dc, x, y, RGB(x * 20, y * 25, x + y));
    }
    // The same copy from a separate picture holding the same pixels.
    HDC reference = CreateCompatibleDC(nullptr);
    HBITMAP before = CreateCompatibleBitmap(reference, w, h);
    SelectObject(reference, before);
    // reference keeps the picture as it was before the copy; expected starts as a second copy of
    // it and then receives the copy made from reference.
    BitBlt(reference, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    HDC expected = CreateCompatibleDC(nullptr);
    HBITMAP after = CreateCompatibleBitmap(expected, w, h);
    SelectObject(expected, after);
    BitBlt(expected, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    StretchBlt(expected, c.x, c.y, c.width, c.height, reference, c.source_x, c.source_y, c.source_width,
               c.source_height, SRCCOPY);
    // Here one context is both destination and source.
    StretchBlt(dc, c.x, c.y, c.width, c.height, dc, c.source_x, c.source_y, c.source_width, c.source_height,
               SRCCOPY);
    EXPECT_EQ(Pixels(dc, w, h), Pixels(expected, w, h))
        << c.x << "," << c.y << " " << c.width << "x" << c.height << " from " << c.source_x << "," << c.source_y
        << " " << c.source_width << "x" << c.source_height;
    for (HDC d : {dc, reference, expected}) DeleteDC(d);
    for (HBITMAP b : {bitmap, before, after}) DeleteObject(b);
  }
}

using Window_dc = Window_test;

// The child's context draws into the top-level picture at the child's offset. lower's client area
// starts at (20,5) and is 30x30, so (49,34) is its last pixel, while (50,34) and (19,5) stay
// white. upper spans (10,10) to (29,29), so (25,15) and (29,29) stay white and (30,15) turns red.
// A fill far larger than the child colours nothing outside it.
TEST_F(Window_dc, Drawing_in_a_child_lands_in_the_top_level_picture_clipped_to_the_child_and_siblings_above) {
  HWND top = Make_top(60, 40, WS_VISIBLE);
  HWND upper = Make_child(top, 1, 10, 10, 20, 20, WS_VISIBLE | WS_CLIPSIBLINGS);  // created first: on top
  HWND lower = Make_child(top, 2, 20, 5, 30, 30, WS_VISIBLE | WS_CLIPSIBLINGS);
  headless::Pump();
  HDC dc = GetDC(lower);
  EXPECT_EQ(dc, GetDC(lower)) << "an own-DC class keeps one context per window";
  RECT huge{-100, -100, 100, 100};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &huge, red);
  struct Probe {
    int x, y;
    COLORREF expected;
  };
  const Probe probes[] = {{20, 5, kRed},
                          {49, 34, kRed},
                          {50, 34, RGB(255, 255, 255)},
                          {19, 5, RGB(255, 255, 255)},
                          {25, 15, RGB(255, 255, 255)},  // under `upper`
                          {30, 15, kRed},
                          {29, 29, RGB(255, 255, 255)}};
  for (const Probe& p : probes) {
    EXPECT_EQ(headless::Pixel(top, p.x, p.y), p.expected) << p.x << "," << p.y;
  }
  (void)upper;
  DeleteObject(red);
}

// The handler fills the whole 30x30 client area, but BeginPaint clips it to the invalidated 10x10
// corner. So (9,9) turns blue and (10,9) keeps the white of the earlier paint. blue is static so
// the capture-less lambda can reach it.
TEST_F(Window_dc, Painting_draws_only_inside_the_update_rectangle) {
  HWND top = Make_top(30, 30, WS_VISIBLE);
  headless::Pump();
  static HBRUSH blue;
  blue = CreateSolidBrush(kBlue);
  on_message = [](const Seen& s) -> LRESULT {
    // Every other message goes to the default procedure.
    if (s.message != WM_PAINT) return DefWindowProcA(s.window, s.message, s.wparam, s.lparam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s.window, &ps);
    RECT all{0, 0, 30, 30};
    FillRect(dc, &all, blue);
    EndPaint(s.window, &ps);
    return 0;
  };
  RECT part{0, 0, 10, 10};
  InvalidateRect(top, &part, FALSE);
  headless::Pump();
  EXPECT_EQ(headless::Pixel(top, 9, 9), kBlue);
  EXPECT_EQ(headless::Pixel(top, 10, 9), RGB(255, 255, 255));
  DeleteObject(blue);
}

// Draws one figure twice: a box and thin and wide lines, several reaching outside the child. The
// first copy goes into a white memory picture at lower's client origin, the second through lower's
// own context. Each top-level pixel must equal the memory picture where lower is visible and be
// white elsewhere, so clipping may drop pixels but never move or add them.
TEST_F(Window_dc, Clipped_drawing_colours_what_the_same_drawing_unclipped_colours_inside_the_visible_parts) {
  constexpr int w = 40, h = 30;
  HWND top = Make_top(w, h, WS_VISIBLE);
  // `lower` is seen around `upper`, which covers a band across its middle.
  Make_child(top, 1, 8, 12, 30, 6, WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND lower = Make_child(top, 2, 2, 3, 34, 24, WS_VISIBLE | WS_CLIPSIBLINGS);
  headless::Pump();
  // lower spans x 2-35 and y 3-26; upper spans x 8-37 and y 12-17, hiding lower's rows 12-17 from
  // x=8 on.
  auto visible = [](int x, int y) {
    const bool in_lower = x >= 2 && x < 36 && y >= 3 && y < 27;
    const bool in_upper = x >= 8 && x < 38 && y >= 12 && y < 18;
    return in_lower && !in_upper;
  };
  HPEN thin = CreatePen(PS_SOLID, 1, kRed);
  HPEN wide = CreatePen(PS_SOLID, 3, kBlue);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  // dx and dy shift every coordinate, placing the memory drawing where lower's client area lies in
  // the top-level picture.
  auto draw = [&](HDC dc, int dx, int dy) {  // the same drawing at an offset
    const RECT box{-5 + dx, 4 + dy, 20 + dx, 14 + dy};
    FillRect(dc, &box, green);
    SelectObject(dc, thin);
    for (const auto& [x0, y0, x1, y1] : {std::array{-3, -2, 33, 25}, std::array{30, 0, 0, 22},
                                         std::array{0, 10, 34, 10}, std::array{25, 24, 25, -1}}) {
      MoveToEx(dc, x0 + dx, y0 + dy, nullptr);
      LineTo(dc, x1 + dx, y1 + dy);
    }
    SelectObject(dc, wide);
    MoveToEx(dc, 3 + dx, 20 + dy, nullptr);
    LineTo(dc, 31 + dx, 5 + dy);
    LineTo(dc, 33 + dx, 23 + dy);
    // The stock pen goes back in so thin and wide are not left selected in the context.
    SelectObject(dc, GetStockObject(BLACK_PEN));
  };
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP plain = CreateCompatibleBitmap(memory, w, h);
  SelectObject(memory, plain);
  const RECT all{0, 0, w, h};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  draw(memory, 2, 3);  // `lower`'s client origin in the top-level picture
  HDC dc = GetDC(lower);
  draw(dc, 0, 0);
  ReleaseDC(lower, dc);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF expected = visible(x, y) ? GetPixel(memory, x, y) : RGB(255, 255, 255);
      EXPECT_EQ(headless::Pixel(top, x, y), expected) << x << "," << y;
    }
  }
  DeleteDC(memory);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(plain), static_cast<HGDIOBJ>(thin), static_cast<HGDIOBJ>(wide),
                    static_cast<HGDIOBJ>(green)})
    DeleteObject(o);
}

}  // namespace
}  // namespace lirko::testing
