// Modal message boxes: owner, caption, text, OK or Yes and No buttons, an icon.
//
// Threads: any thread. The Qt host shows the box on its GUI thread and the
// caller waits for the answer; without a host every box is recorded and
// answered at once with its first button, OK or Yes (tests read what the user
// would have seen, and answer otherwise through a presenter of their own).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.hpp"

namespace lirko::platform {

inline constexpr UINT MB_OK = 0x00000000u;
inline constexpr UINT MB_YESNO = 0x00000004u;
inline constexpr UINT MB_TYPEMASK = 0x0000000Fu;
inline constexpr UINT MB_ICONQUESTION = 0x00000020u;
inline constexpr UINT MB_ICONWARNING = 0x00000030u;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040u;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct Message_box {
  HWND owner;
  std::string caption;
  std::string text;  // line breaks are LF CR, shown as one break
  UINT type;
};

// Shows the box and returns the button that closed it.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// The host that shows boxes; an empty function goes back to recording them.
void Set_box_presenter(std::function<int(const Message_box&)> presenter);
// The boxes recorded without a host since the last call, oldest first.
std::vector<Message_box> Take_recorded_boxes();

}  // namespace lirko::platform
