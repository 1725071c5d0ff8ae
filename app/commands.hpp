// What the main window does when the user works its controls: the buttons, the
// faders and lifts, the numeric edits, the loop switch, and the mouse on the
// note view and the bar strip.
//
// Threads: main thread only (the notifications are sent to the main window).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.hpp"

namespace lirko::commands {

// The main window's messages that come from its controls; anything else goes
// to the system's default procedure. A word parameter that names no control
// raises CONSTRAINT_ERROR.
platform::LRESULT Handle(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                         platform::LPARAM lparam);

// Loads the song named when the program was started, as the Load command does
// with that file chosen in its dialog (the track question and the error boxes
// included), once the message loop runs.
void Load_at_start(std::string file_name);

// The view stops for browsing the history, and starts again.
void Freeze();
void Unfreeze();
bool Is_frozen();
// Ends the WAVE recording and puts the recording light out.
void Stop_recording();
// Ends a running WAVE recording without drawing (the window may be going).
void Finish_recording();
// The limits of the octave-shift and transposition edits that keep the melody
// within the view's notes 38..88.
void Set_edit_ranges();

struct Limits {
  std::int32_t min;
  std::int32_t max;
};
// Octave shift limits for a melody lowest..highest at transposition t, and
// transposition limits at octave shift o; always within -4..4 and -11..11.
Limits Octave_limits(std::int32_t lowest, std::int32_t highest, std::int32_t t);
Limits Transposition_limits(std::int32_t lowest, std::int32_t highest, std::int32_t o);
// The transposition and octave shift an entry becomes.
std::int32_t Fit_transposition(std::int32_t lowest, std::int32_t highest, std::int32_t t, std::int32_t o);
std::int32_t Fit_octave_shift(std::int32_t lowest, std::int32_t highest, std::int32_t t, std::int32_t o);
// The recording's base name: the name without its extension.
std::string Base_name(const std::string& name);

// Tests: the command state of a fresh start.
void Reset_for_tests();

}  // namespace lirko::commands
