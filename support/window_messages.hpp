// The program's own window messages, all in one place so that no two units pick
// the same number. The controls send the first five to the main window (wParam:
// the control's identifier); the player's timer sends or posts the stop and seek
// notices and the failure; the commands post the start-up load to themselves.
#pragma once

#include "platform/base/types.hpp"
#include "platform/ui/windows.hpp"

namespace lirko {

inline constexpr platform::UINT WM_FADER_MOVED = platform::WM_USER + 100;
// Also the player's "song over" notice, with the Stop button's identifier, as if
// Stop had been released.
inline constexpr platform::UINT WM_BUTTON_CLICKED = platform::WM_USER + 101;
inline constexpr platform::UINT WM_COUNTER_PAINTED = platform::WM_USER + 102;
inline constexpr platform::UINT WM_BISTABLE_TOGGLED = platform::WM_USER + 104;
inline constexpr platform::UINT WM_NUMBER_EDIT_CHANGED = platform::WM_USER + 105;
// Sent by the timer after the tick jumped back to the loop start (both parameters 0).
inline constexpr platform::UINT WM_AFTER_SEEK = platform::WM_USER + 106;
// Posted once after a tick failed (both parameters 0).
inline constexpr platform::UINT WM_PLAYER_FAILED = platform::WM_USER + 107;
// Posted by the commands to load the song named on the command line once the
// message loop runs.
inline constexpr platform::UINT WM_LOAD_STARTING_SONG = platform::WM_USER + 110;
// Posted when a recording ended because the file could not be written (both 0).
inline constexpr platform::UINT WM_RECORDING_FAILED = platform::WM_USER + 111;
// Posted by the capture when the microphone went away (both 0); capture has stopped.
inline constexpr platform::UINT WM_MICROPHONE_LOST = platform::WM_USER + 112;
// Posted after an analysed buffer brought hops to draw at once (both 0), so that
// the drawing happens outside the capture handler; one at a time.
inline constexpr platform::UINT WM_NEW_HOPS = platform::WM_USER + 113;

namespace window_messages {
constexpr bool All_different() {
  const platform::UINT all[] = {
      WM_FADER_MOVED,         WM_BUTTON_CLICKED,  WM_COUNTER_PAINTED, WM_BISTABLE_TOGGLED,
      WM_NUMBER_EDIT_CHANGED, WM_AFTER_SEEK,      WM_PLAYER_FAILED,   WM_LOAD_STARTING_SONG,
      WM_RECORDING_FAILED,    WM_MICROPHONE_LOST, WM_NEW_HOPS};
  for (const auto a : all) {
    int same = 0;
    for (const auto b : all) same += a == b ? 1 : 0;
    if (same != 1) return false;
  }
  return true;
}
static_assert(All_different(), "two window messages share a number");
}  // namespace window_messages

}  // namespace lirko
