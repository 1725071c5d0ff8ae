#include <gtest/gtest.h>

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

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory context on a white top-down picture; Art() shows it as text
// ('#' where the colour is kRed, '.' elsewhere).
class Memory_picture : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 8, 6);
    SelectObject(dc_, bitmap_);
    RECT all{0, 0, 8, 6};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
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
  for (const Case& c : cases) {
    RECT all{0, 0, 8, 6};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    MoveToEx(dc_, c.from.x, c.from.y, nullptr);
    LineTo(dc_, c.to.x, c.to.y);
    EXPECT_EQ(Art(), c.art) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  }
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  DeleteObject(red);
}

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
  EXPECT_TRUE(DeleteObject(wide)) << "deleted while selected: freed when let go";
  SelectObject(dc_, old);
}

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

TEST(Dib_section, Keeps_the_bottom_row_first_in_memory_unless_the_height_is_negative) {
  for (const LONG height : {3, -3}) {
    BITMAPINFO info{};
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
    BITMAP described{};
    ASSERT_EQ(GetObjectA(section, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.bmWidth, 2);
    EXPECT_EQ(described.bmHeight, 3);
    EXPECT_FALSE(DeleteObject(section)) << "a bitmap still selected cannot go";
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(section));
    DeleteObject(blue);
  }
}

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

using Window_dc = Window_test;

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
  const Probe probes[] = {{20, 5, kRed},     {49, 34, kRed},  {50, 34, RGB(255, 255, 255)},
                          {19, 5, RGB(255, 255, 255)}, {25, 15, RGB(255, 255, 255)},  // under `upper`
                          {30, 15, kRed},    {29, 29, RGB(255, 255, 255)}};
  for (const Probe& p : probes) {
    EXPECT_EQ(headless::Pixel(top, p.x, p.y), p.expected) << p.x << "," << p.y;
  }
  (void)upper;
  DeleteObject(red);
}

TEST_F(Window_dc, Painting_draws_only_inside_the_update_rectangle) {
  HWND top = Make_top(30, 30, WS_VISIBLE);
  headless::Pump();
  static HBRUSH blue;
  blue = CreateSolidBrush(kBlue);
  on_message = [](const Seen& s) -> LRESULT {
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

}  // namespace
}  // namespace lirko::testing
