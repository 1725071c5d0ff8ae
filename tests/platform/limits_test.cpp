// Sizes no screen can hold: refused by the window calls before any picture is made.
#include "platform/ui/limits.hpp"

#include <gtest/gtest.h>

#include "platform/base/files.hpp"
#include "platform/ui/gdi.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

// 8192x8192 fails although neither side passes 16384, while 7680x4320 and 16384x2048 pass, so the
// area is bounded too. Zero and negative pairs pass, but a negative width with a height over the
// limit fails.
TEST(Screen_bounds, Hold_an_8k_screen_and_no_side_over_16384_pixels) {
  const struct {
    std::int64_t width, height;
    bool fits;
  } cases[] = {
      {7680, 4320, true}, {16384, 2048, true}, {0, 0, true},          {-5, 100000, false}, {16385, 1, false},
      {1, 16385, false},  {8192, 8192, false}, {32767, 32767, false}, {-100, -100, true},
  };
  for (const auto& c : cases) EXPECT_EQ(Fits_screen(c.width, c.height), c.fits) << c.width << " x " << c.height;
}

// Creating, moving or resizing to a size no screen holds fails with ERROR_INVALID_PARAMETER. A
// refused move leaves the client area at its old 200x100.
TEST_F(Window_test, Windows_no_screen_holds_are_not_made_or_moved_to) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.lpszClassName = "LirkoHuge";
  RegisterClassA(&window_class);
  for (const auto& [width, height] : {std::pair{32767, 32767}, {16385, 10}, {10, 100000}}) {
    // Cleared first so the error checked can only come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateWindowExA(0, "LirkoHuge", "", 0, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  UnregisterClassA("LirkoHuge", nullptr);

  HWND top = Make_top(200, 100);
  EXPECT_FALSE(MoveWindow(top, 0, 0, 30000, 30000, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetWindowPos(top, nullptr, 0, 0, 16385, 100, 0));
  RECT r{};
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 100);
  EXPECT_TRUE(MoveWindow(top, 0, 0, 7680, 4320, TRUE)) << "an 8K screen";
}

// DIB sections are refused for sizes past the limit whichever sign the height has, including
// INT32_MIN, whose magnitude does not fit in 32 bits. Compatible bitmaps are refused for the same
// sizes.
TEST(Screen_bounds, Pictures_no_screen_holds_are_not_made) {
  for (const auto& [width, height] : {std::pair{30000, 30000}, {16385, 1}, {1, -16385}, {8, INT32_MIN}}) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
        << width << " x " << height;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  for (const auto& [width, height] : {std::pair{30000, 30000}, {16385, 1}, {1, 16385}}) {
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, width, height), nullptr) << width << " x " << height;
  }
}

}  // namespace
}  // namespace lirko::testing
