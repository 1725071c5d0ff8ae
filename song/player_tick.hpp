// The player's 10 ms timer: it runs the tick on the timer thread and tells the
// main window what the tick found.
//
// Messages to the main window: WM_TIMER (both parameters 0) posted every tenth
// tick; WM_BUTTON_CLICKED with wParam `stop_id`, sent when the song is over, as if
// the Stop button had been released; WM_AFTER_SEEK (both parameters 0), sent
// after the tick jumped back to the loop start; WM_PLAYER_FAILED posted once
// when a tick failed.
//
// Threads: Start and Stop on the main thread, never while holding the player lock.
#pragma once

#include "platform/base/types.hpp"
#include "platform/ui/windows.hpp"
#include "support/window_messages.hpp"

namespace lirko::player_tick {

// WM_PLAYER_FAILED is posted once after a tick failed: its error is in the log,
// which is closed. The main window shows "Fatal error ! Please read the file
// 'log.txt'." and ends the program through its normal shutdown. Ticks do
// nothing from then until the timer is stopped.

// Starts the 10 ms timer that ticks the player for `main_window`, which gets
// the messages above; `stop_id` is the Stop button's control identifier (the
// skin owns it). When the timer cannot be started: "The timer could not be
// started" in "Error in the MIDI player", then FATAL_ERROR.
void Start(platform::HWND main_window, platform::WPARAM stop_id);
// Kills the timer; when it returns no tick runs any more. Serves the messages
// a running tick sends meanwhile, so it may be called from the main window's
// handling of them. Nothing when the timer is not running.
void Stop();

}  // namespace lirko::player_tick
