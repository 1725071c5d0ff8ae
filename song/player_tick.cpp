#include "song/player_tick.hpp"

#include <atomic>

#include "platform/audio/timer.hpp"
#include "platform/base/error_texts.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::player_tick {
namespace {

using namespace platform;

constexpr UINT period_ms = 10;
constexpr int ticks_per_redraw = 10;

// Written by Start and Stop while no timer runs; read by the tick.
HWND main_window_handle = nullptr;
WPARAM stop_button = 0;
UINT timer_id = 0;
// Timer thread only, between Start and Stop.
int tick_count = 0;
std::atomic<bool> failed{false};

UINT Resolution() {
  TIMECAPS caps{};
  if (timeGetDevCaps(&caps, sizeof caps) == MMSYSERR_NOERROR && caps.wPeriodMin > 1) return caps.wPeriodMin;
  return 1;
}

player::Tick_notice Locked_tick() {
  const player::Player_guard guard;
  return player::Tick(player::Clock_ms());
}

// After the lock is let go: the main window takes the lock in what it handles.
void Notify(player::Tick_notice notice) {
  if (++tick_count == ticks_per_redraw) {
    tick_count = 0;
    PostMessageA(main_window_handle, WM_TIMER, 0, 0);
  }
  switch (notice) {
    case player::Tick_notice::stop: SendMessageA(main_window_handle, WM_BUTTON_CLICKED, stop_button, 0); return;
    case player::Tick_notice::after_seek: SendMessageA(main_window_handle, WM_AFTER_SEEK, 0, 0); return;
    case player::Tick_notice::none: return;
  }
}

// The box needs the main thread: the main window shows it on the posted message.
void Report_failure() {
  failed = true;
  try {
    error_report::Log_exception();
    log::Close();
  } catch (...) {
    // No log to write to: the box still tells the user.
  }
  PostMessageA(main_window_handle, WM_PLAYER_FAILED, 0, 0);
}

void Timer_callback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  if (failed) return;
  try {
    Notify(Locked_tick());
  } catch (...) {
    Report_failure();
  }
}

}  // namespace

void Start(HWND main_window, WPARAM stop_id) {
  Stop();  // one timer at a time, and none reading what changes below
  main_window_handle = main_window;
  stop_button = stop_id;
  tick_count = 0;
  failed = false;
  timer_id = timeSetEvent(period_ms, Resolution(), Timer_callback, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  if (timer_id != 0) return;
  error_report::Error_box("Error in the MIDI player", "The timer could not be started");
  throw common_types::FATAL_ERROR();
}

void Stop() {
  if (timer_id == 0) return;
  const UINT id = timer_id;
  timer_id = 0;
  timeKillEvent(id);
}

}  // namespace lirko::player_tick
