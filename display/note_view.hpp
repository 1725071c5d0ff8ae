// The displays of music and voice: the scrolling note view with its bar strip,
// the level meter, the spectrum, the pitch read-outs, the lyrics panel and the
// song's name. Owns the note view's state (centre, zooms, time scale, look-ahead,
// freeze) and the conversions between its pixels and notes or times.
//
// Everything is drawn into the back buffers of the display controls and then
// presented with the control's refresh; nothing is drawn on screen directly.
// The controls are reached through the functions connected at start-up.
//
// Threads: main thread only (timer ticks, commands and the per-block analysis
// all arrive there as window messages).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/ui/gdi.hpp"
#include "skin/control_ids.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::note_view {

using control_ids::Control_id;

// What this unit needs of a display control.
struct Display_target {
  platform::HDC dc = nullptr;         // the back buffer's device context
  std::int32_t width = 0;             // the back buffer's size (inner size)
  std::int32_t height = 0;
  std::int32_t outer_height = 0;      // the control window's height (mouse positions)
  platform::HBRUSH brush = nullptr;   // the background brush of the control record
};

// The controls, connected once the layout has made them. Unset members or a
// target without a device context are a programming error (CONSTRAINT_ERROR).
struct Connections {
  Display_target (*target_of)(Control_id id) = nullptr;
  // Presents a display's back buffer (the control's refresh).
  void (*refresh)(Control_id id) = nullptr;
  // Sets a text control's text and redraws it.
  void (*set_text)(Control_id id, std::string_view text) = nullptr;
};
void Connect(const Connections& connections);

// --- Note view ---------------------------------------------------------------

// Full redraw of the note view and the bar strip at analysis time `now` (ms).
void Draw_score(std::int32_t now);
// Draw_score at the last drawn time.
void Redraw_score();
// After a size change of the note view: the same visible semitones in the new height.
void Resize_score();
// Fits the notes low..high (note numbers) into the view.
void Centre_on_range(std::int32_t low, std::int32_t high);
void Zoom_in();
void Zoom_out();
void Lower_centre();
void Raise_centre();
void Set_centre(std::int32_t note);
std::int32_t Get_centre();
void Time_zoom_in();
void Time_zoom_out();
void Set_look_ahead(double seconds);
void Toggle_freeze();
bool Is_frozen();
void Set_octave_shift(std::int32_t octaves);
void Set_transposition(std::int32_t semitones);

// Conversions at the current view state and the last drawn time.
// Row of a pitch in cents (truncated toward zero).
std::int32_t Y_of_pitch(std::int32_t cents);
// Column of an analysis time; far times give columns far outside the view,
// never beyond +-2^30.
std::int32_t X_of_time(std::int64_t ms);
// Analysis time at a column.
std::int32_t Time_at(std::int32_t x);
// The note whose row holds y, y counted in the note view's window.
std::int32_t Note_at(std::int32_t y);
// The passed bar under column x of the bar strip.
std::optional<voice_history::Passed_bar> Bar_at(std::int32_t x);

// The view state, for the lifts and the tests.
struct View_state {
  std::int32_t centre_note;
  std::int32_t pixels_per_semitone;
  std::int32_t note_half_height;
  std::int32_t visible_semitones;
  double pixels_per_second;
  double pixels_per_millisecond;
  double look_ahead;
  std::int32_t thumb_x;
  std::int32_t octave_shift;
  std::int32_t transposition;
  bool frozen;
  std::int32_t last_drawn_time;
};
View_state View();

// --- Other displays ----------------------------------------------------------

// Level meter for a level 0..32767.
void Draw_level(std::int16_t level);
// Spectrum view of an analysed block's points (each 0..1); highlight: the point
// to mark (1..57), below 1 for none.
void Draw_spectrum_of(std::span<const double, pitch_analysis::spectrum_points> magnitudes,
                      std::int32_t highlight);
// Frequency, note name and octave read-outs; note 0 = C ... 11 = B.
void Show_pitch(double frequency, std::int32_t note, std::int32_t octave);
// The song's name in FILE_NAME_ID.
void Show_file_name();
// First call makes the lyric rows; every call refills them from the song's
// lyric cursor and draws the panel.
void Reset_lyrics();
// On each tick while playing: scrolls once the song reaches row 2, and draws.
void Advance_lyrics();
// Refills the rows from the lyric cursor and draws.
void Refill_lyrics();

// Tests: the initial view state, no lyric rows, nothing connected.
void Reset_for_tests();

}  // namespace lirko::note_view
