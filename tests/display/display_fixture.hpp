// The displays' tests share this: back buffers made as the skinned controls
// make them, a note view connected to them, a song, the player on a clock of
// the test's own, and the history filled with chosen pitches.
#pragma once

#include "display/note_view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/text.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/note_names.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/song/midi_writer.hpp"
#include "voice/voice_history.hpp"

namespace lirko::display_testing {

namespace af = note_view;
using platform::COLORREF;
using platform::RGB;
using control_ids::Control_id;

inline constexpr COLORREF white = RGB(255, 255, 255);
inline constexpr COLORREF black = RGB(0, 0, 0);
inline constexpr COLORREF grey = RGB(136, 136, 136);
inline constexpr COLORREF light_grey = RGB(221, 221, 221);
inline constexpr COLORREF red = RGB(218, 34, 70);
inline constexpr COLORREF green = RGB(0, 170, 17);
inline constexpr COLORREF teal = RGB(21, 192, 168);
inline constexpr COLORREF light_green = RGB(204, 255, 204);
inline constexpr COLORREF cream = RGB(250, 246, 234);

// A display's back buffer: a memory context holding a bottom-up DIB section, as
// the skinned controls make them.
struct Test_surface {
  platform::HDC dc = nullptr;
  platform::HBITMAP bitmap = nullptr;
  af::Display_target target;
};

inline std::map<Control_id, Test_surface> surfaces;
inline std::map<Control_id, int> refreshes;
inline std::map<Control_id, std::string> texts;
inline std::int32_t clock_now = 0;

inline af::Display_target Target_of(Control_id id) {
  const auto found = surfaces.find(id);
  return found == surfaces.end() ? af::Display_target{} : found->second.target;
}
inline void Refresh(Control_id id) { ++refreshes[id]; }
inline void Set_text(Control_id id, std::string_view text) { texts[id] = std::string(text); }
inline std::int32_t Clock() { return clock_now; }

inline const control_ids::Drawing_resources& Drawing() { return control_ids::Resources(); }

class Display_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    voice_history::Initialise();
    player::Reset_for_tests();
    player::Use_song(current);
    player::Connect({.clock = &Clock});
    clock_now = 0;
    refreshes.clear();
    texts.clear();
  }
  void TearDown() override {
    for (auto& [id, surface] : surfaces) {
      platform::DeleteDC(surface.dc);
      platform::DeleteObject(surface.bitmap);
    }
    surfaces.clear();
    player::Reset_for_tests();
    player::Connect({});
    voice_history::Initialise();
    Temp_dir_test::TearDown();
  }

  // A fresh song and note view of each test, the view connected to the test's displays.
  song::Loaded_song current;
  af::Note_view view{current, {&Target_of, &Refresh, &Set_text}};

  // A display of inner size width x height in a frame of 8 pixels, filled with its brush.
  static platform::HDC Make(Control_id id, int width, int height, platform::HBRUSH brush) {
    if (surfaces.contains(id)) {
      platform::DeleteDC(surfaces[id].dc);
      platform::DeleteObject(surfaces[id].bitmap);
    }
    Test_surface& s = surfaces[id];
    s.dc = platform::CreateCompatibleDC(nullptr);
    platform::BITMAPINFO info{};
    info.bmiHeader = {sizeof(platform::BITMAPINFOHEADER),
                      std::max(width, 0),
                      std::max(height, 0),
                      1,
                      32,
                      platform::BI_RGB,
                      0,
                      2834,
                      2834,
                      0,
                      0};
    void* bits = nullptr;
    s.bitmap = platform::CreateDIBSection(s.dc, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    platform::SelectObject(s.dc, s.bitmap);
    platform::SelectObject(s.dc, Drawing().Font_large_bold);
    s.target = {s.dc, width, height, height + 16, brush};
    const platform::RECT all{0, 0, width + 1, height + 1};
    platform::FillRect(s.dc, &all, brush);
    return s.dc;
  }

  // The layout's note view and bar strip, at a size of our own.
  static void Make_note_view(int width, int height) {
    Make(Control_id::SCORE_ID, width, height, Drawing().Brush_white);
    const platform::HDC strip = Make(Control_id::BAR_STRIP_ID, width, 18, Drawing().Brush_white);
    platform::SetBkMode(strip, platform::TRANSPARENT);
    platform::SelectObject(strip, Drawing().Font_bold);
  }

  static COLORREF Pixel(Control_id id, int x, int y) { return platform::GetPixel(surfaces.at(id).dc, x, y); }

  // Makes the time scale 125 px/s (8 ms a pixel, exact in binary) and puts the
  // cursor 50 px before the right edge of a 200-pixel view.
  void Exact_time_scale() {
    for (int i = 0; i < 12; ++i) view.Time_zoom_in();
    view.Set_look_ahead(0.4);
  }

  // Loads a song: melody 64, 67, 69, 71 of 500 ms each, and lyrics at 1000, 2500
  // and 4000 ms.
  void Load_song() {
    testing::Track_writer melody;
    melody.Name("Melody").Melody(0, {64, 67, 69, 71}, 480).End();
    testing::Track_writer words;
    words.Name("Words").Lyric(960, "one").Lyric(1440, "two").Lyric(1440, "three").End();
    Write_file("song.mid", testing::Midi_file({melody, words}));
    song::Load_context context;
    context.ask_midi_file = [&] { return Path("song.mid"); };
    ASSERT_TRUE(current.Load(context));
  }

  static void Play_from(std::int32_t clock) {
    clock_now = clock;
    player::Play();
  }

  static void Tick_at(std::int32_t clock) {
    const player::Player_guard guard;
    player::Tick(clock);
  }
};

struct Sung {
  std::int32_t time;
  std::int16_t pitch;
  std::int16_t amplitude;
};

// Stores exactly these pitches in the history despite the running median of 13:
// after 13 silent values, runs of at least 7 equal pitches come out of the median
// 6 samples late, so each sample is given the pitch 6 samples further on. The
// first 7 pitches must be 0 and every run at least 7 long.
inline void Sing(const std::vector<Sung>& samples) {
  for (int i = 0; i < 13; ++i) voice_history::Add_pitch(-1000 + i, 0, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t ahead = std::min(i + 6, samples.size() - 1);
    const std::int16_t stored =
        voice_history::Add_pitch(samples[i].time, samples[ahead].pitch, samples[i].amplitude);
    ASSERT_EQ(stored, samples[i].pitch) << "sample " << i;
  }
}

// Seven samples 20 ms apart from `start`.
inline void Add_run(std::vector<Sung>& samples, std::int32_t start, std::int16_t pitch,
                    std::int16_t amplitude) {
  for (int i = 0; i < 7; ++i) samples.push_back({start + 20 * i, pitch, amplitude});
}

// --- Conversions -------------------------------------------------------------------

}  // namespace lirko::display_testing
