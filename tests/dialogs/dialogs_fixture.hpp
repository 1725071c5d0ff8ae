// A main window, a log and a settings store of their own for each dialog test,
// on the headless host.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <span>
#include <string>
#include <vector>

#include "dialogs/dialogs.hpp"
#include "platform/base/message_box.hpp"
#include "platform/system/dialog_template.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::dialogs {

// An item of a template as the tables of the tests write it.
struct Item {
  platform::WORD atom;
  int x, y, cx, cy, id;
  std::u16string text;
  // Comparison is defaulted so that tests can compare whole vectors of items.
  bool operator==(const Item&) const = default;
};

// The style and the creation data are dropped, so two models compare equal as lists of atoms,
// rectangles, ids and texts.
inline std::vector<Item> Items_of(const platform::Dialog_model& model) {
  std::vector<Item> items;
  for (const auto& i : model.items) {
    items.push_back({i.class_atom, i.x, i.y, i.cx, i.cy, i.id, i.text});
  }
  return items;
}

inline platform::Dialog_model Model_of(const dialog_templates::Template& dialog) {
  // Only the first length bytes are parsed, and the result is dereferenced directly.
  return *platform::Parse_dialog_template({dialog.buffer.data(), static_cast<std::size_t>(dialog.length)});
}

inline platform::LRESULT Plain_proc(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                    platform::LPARAM lparam) {
  // The main window of the tests needs no handling beyond the default.
  return platform::DefWindowProcA(window, message, wparam, lparam);
}

class Dialogs_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    using namespace platform;
    // The temporary folder comes first, so that Path("config") lies inside it when the settings
    // registry is pointed there.
    Temp_dir_test::SetUp();
    ::setenv("LIRKO_REGISTRY_DIR", Path("config").c_str(), 1);
    // The headless host is installed before the class is registered and the window is created, so
    // both go to it.
    headless::Install();
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Plain_proc;
    window_class.lpszClassName = "LirkoTestMain";
    RegisterClassA(&window_class);
    // The position 100, 40 and the size 700 x 500 are what Expect_centred and the centring checks
    // in the tests count on.
    main_ =
        CreateWindowExA(0, "LirkoTestMain", "Lirko", 0, 100, 40, 700, 500, nullptr, nullptr, nullptr, nullptr);
    error_report::Set_main_window(main_);
    log::Open();
  }
  void TearDown() override {
    using namespace platform;
    log::Close();
    error_report::Set_main_window(nullptr);
    if (IsWindow(main_)) DestroyWindow(main_);
    UnregisterClassA("LirkoTestMain", nullptr);
    // Unused queued answers and recorded boxes are dropped so that they do not carry over into the
    // next test.
    dialog_answers::Forget();
    Take_recorded_boxes();
    ::unsetenv("LIRKO_REGISTRY_DIR");
    Temp_dir_test::TearDown();
  }
  // The box's rectangle is centred on the main window (at 100, 40, 700 x 500).
  static void Expect_centred(const platform::RECT& box) {
    // The main window spans 100 to 800 across, so a box 300 wide is centred when its left edge is
    // at (900 - 300) / 2 = 300.
    EXPECT_EQ(box.left, (100 + 800 - (box.right - box.left)) / 2);
    EXPECT_EQ(box.top, (40 + 540 - (box.bottom - box.top)) / 2);
  }
  std::int32_t Select(std::span<const song::Candidate> rows) {
    const midi_file::Song song;
    // The song is an empty one and the second argument is null, so the rows alone fill the dialog.
    return Select_track(song, nullptr, rows);
  }
  platform::HWND main_ = nullptr;
};

}  // namespace lirko::dialogs
