// The layout of the main window: creates its 46 controls once, places them
// from the size of the client area, and follows the window's size changes.
// The arrangement is fixed here; a skin changes only pictures, fonts, colours
// and offsets, and through the pictures the sizes of buttons, faders and lifts.
//
// The main window is error_report::Main_window(); its outer size and its client
// size are the same on this platform (the host owns the decorations).
//
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "platform/base/types.hpp"

namespace lirko::layout {

// The smallest outer size the main window keeps.
inline constexpr std::int32_t min_window_width = 703;
inline constexpr std::int32_t min_window_height = 535;

// Creates every control with its pictures, fonts, colours and ranges, in the
// fixed order, then Resize_window. Once, after the main window, its device
// context and back-buffer exist and the control class is registered. A failure
// to make a control's window ends in its box and FATAL_ERROR (controls).
void Create_controls();

// On every size change that is not a minimisation: keeps the window at least
// 703 x 535, places the controls, moves the window to the kept size (a smaller
// one springs back), rebuilds the main background image and moves every control
// window. The caller then has the note view recompute its scale.
void Resize_window();

// Computes every control's outer rectangle from the client area. Nothing is
// placed while MICROPHONE_VOLUME_ID does not exist or the client area is empty; any other
// missing control raises CONSTRAINT_ERROR.
void Place_controls();

// The stored outer size of the main window: 703 x 535 until the first resize.
std::int32_t Window_width();
std::int32_t Window_height();

// Where the version text goes, in client coordinates (right and bottom excluded).
platform::RECT Version_rectangle();

// Tests: back to the stored size and version rectangle of a fresh start.
void Reset_for_tests();

}  // namespace lirko::layout
