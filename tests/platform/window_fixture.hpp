// A window class whose procedure records every message it gets, and a
// fixture (on the headless host) that removes windows, queued messages and
// the class afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/windows.hpp"

namespace lirko::testing {

struct Seen {
  platform::HWND window;
  platform::UINT message;
  platform::WPARAM wparam;
  platform::LPARAM lparam;
  std::thread::id thread;
};

class Window_test : public ::testing::Test {
 protected:
  static constexpr const char* kClass = "LirkoTestWindow";

  void SetUp() override;
  void TearDown() override;

  // A top-level or child window of the recording class.
  platform::HWND Make_top(int width, int height, platform::DWORD style = 0);
  platform::HWND Make_child(platform::HWND parent, int id, int x, int y, int width, int height,
                            platform::DWORD style = 0);
  // Dispatches queued messages until nothing is left (WM_QUIT is dropped).
  void Pump();
  // The recorded messages of the listed kinds, oldest first.
  std::vector<Seen> Seen_of(std::initializer_list<platform::UINT> kinds) const;

  // Called for every message before it is recorded; its answer is returned.
  static std::function<platform::LRESULT(const Seen&)> on_message;
  static std::vector<Seen> seen;

 public:
  static void Record(const Seen& s);
  static std::optional<platform::LRESULT> Answer(const Seen& s);

 private:
  std::vector<platform::HWND> created_;
};

}  // namespace lirko::testing
