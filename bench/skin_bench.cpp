// Cost of what a skin does: loading the built-in skin and a skin from disk at
// start-up (every bitmap byte is read with its own system call), and composing
// a button face over the main background image, which every button redraw does;
// painting the built-in skin's 69 pictures, which the first use of the built-in
// skin costs (median of 15 runs, processor time, same machine, interleaved:
// 17.9 ms when shapes and shaders were std::function calls and lengths hypotf,
// and each frame piece was cut from a whole frame painted for it; 5.3 ms now).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/gdi.hpp"
#include "skin/bitmaps.hpp"
#include "skin/picture_painter.hpp"
#include "skin/skin_file.hpp"

namespace {

using namespace lirko;

void Paint_builtin_pictures(benchmark::State& state) {
  for (auto _ : state) {
    for (const picture_painter::Picture_kind& kind : picture_painter::Kinds()) {
      benchmark::DoNotOptimize(picture_painter::Paint(kind.name, picture_painter::Blue_grey()));
    }
  }
}
BENCHMARK(Paint_builtin_pictures)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

void Load_default_skin(benchmark::State& state) {
  for (auto _ : state) skin_file::Load_default_skin();
  bitmaps::Free_bitmaps();
}
BENCHMARK(Load_default_skin);

void Load_amber_skin_from_disk(benchmark::State& state) {
  const std::string install = std::string(LIRKO_SOURCE_DIR) + "/resources";
  for (auto _ : state) {
    bitmaps::Free_bitmaps();
    benchmark::DoNotOptimize(skin_file::Load_skin("amber", install));
  }
  bitmaps::Free_bitmaps();
}
BENCHMARK(Load_amber_skin_from_disk)->Unit(benchmark::kMillisecond);

void Blend_large_button_over_window(benchmark::State& state) {
  skin_file::Load_default_skin();
  const platform::HDC back = platform::CreateCompatibleDC(nullptr);
  bitmaps::Set_back_buffer(back);
  bitmaps::Stretch_background(703, 535);
  const platform::HDC surface = platform::CreateCompatibleDC(nullptr);
  platform::BITMAPINFO info{};
  info.bmiHeader = {40, 60, 40, 1, 32, platform::BI_RGB, 0, 2834, 2834, 0, 0};
  void* bits = nullptr;
  const platform::HBITMAP target =
      platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
  const platform::HGDIOBJ previous = platform::SelectObject(surface, target);
  for (auto _ : state) {
    bitmaps::Blend_over_window(surface, control_ids::Bitmap_id::LARGE_BUTTON_OFF_ID, 0, 0, 100, 200);
  }
  platform::SelectObject(surface, previous);
  platform::DeleteObject(target);
  platform::DeleteDC(surface);
  bitmaps::Set_back_buffer(nullptr);
  const platform::HGDIOBJ image = platform::GetCurrentObject(back, platform::OBJ_BITMAP);
  platform::DeleteDC(back);
  platform::DeleteObject(image);
  bitmaps::Free_bitmaps();
}
BENCHMARK(Blend_large_button_over_window);

}  // namespace
