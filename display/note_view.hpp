// The displays of music and voice: the scrolling note view with its bar strip,
// the level meter, the spectrum, the pitch read-outs, the lyrics panel and the
// song's name. A Note_view object holds the note view's state (centre, zooms,
// time scale, look-ahead, freeze), the lyric rows and the connections to the
// controls, and converts between the note view's pixels and notes or times.
// The main window owns the program's one object; tests make their own. It
// shows the loaded song it is given, which must outlive it.
//
// Everything is drawn into the back buffers of the display controls and then
// presented with the control's refresh; nothing is drawn on screen directly.
// The controls are reached through the functions given as its connections.
//
// Threads: main thread only (timer ticks, commands and the per-block analysis
// all arrive there as window messages).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/ui/limits.hpp"
#include "skin/control_ids.hpp"
#include "song/song.hpp"
#include "support/note_names.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::song {
struct Lyric;
}  // namespace lirko::song

namespace lirko::note_view {

using control_ids::Control_id;

// What a note view needs of a display control.
struct Display_target {
  platform::HDC dc = nullptr;  // the back buffer's device context
  std::int32_t width = 0;      // the back buffer's size (inner size)
  std::int32_t height = 0;
  std::int32_t outer_height = 0;     // the control window's height (mouse positions)
  platform::HBRUSH brush = nullptr;  // the background brush of the control record
  std::int32_t frame_width = 0;      // the back buffer's first column in the control window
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
  note_names::Numbering numbering;
};
class Note_view {
 public:
  // The initial view state of `song`, no lyric rows, nothing connected.
  explicit Note_view(song::Loaded_song& song) : song_(&song) {}
  Note_view(song::Loaded_song& song, const Connections& connections) : song_(&song), connected_(connections) {}
  void Connect(const Connections& connections) { connected_ = connections; }

  // --- Note view -------------------------------------------------------------

  // Full redraw of the note view and the bar strip at analysis time `now` (ms).
  void Draw_score(std::int32_t now);
  // Draw_score at the last drawn time.
  void Redraw_score();
  // After a size change of the note view: the same visible semitones in the new height.
  void Resize_score();
  // Fits the notes low..high (note numbers) into the view.
  void Centre_on_range(std::int32_t low, std::int32_t high);
  // After a change of transposition or octave shift: when the melody low..high
  // (as written) no longer lies wholly in the view, fits it where it now sounds.
  void Keep_in_view(std::int32_t low, std::int32_t high);
  void Zoom_in();
  void Zoom_out();
  void Lower_centre();
  void Raise_centre();
  void Set_centre(std::int32_t note);
  std::int32_t Get_centre() const;
  void Time_zoom_in();
  void Time_zoom_out();
  void Set_look_ahead(double seconds);
  void Toggle_freeze();
  bool Is_frozen() const;
  void Set_octave_shift(std::int32_t octaves);
  void Set_transposition(std::int32_t semitones);
  // The octave numbering of the pitch axis and the read-outs (the program's at
  // first); like the settings above, it shows at the next redraw or read-out.
  void Set_numbering(note_names::Numbering numbering);

  // Conversions at the current view state and the last drawn time.
  // Row of a pitch in cents (truncated toward zero).
  std::int32_t Y_of_pitch(std::int32_t cents) const;
  // Column of an analysis time; far times give columns far outside the view,
  // never beyond +-2^30.
  std::int32_t X_of_time(std::int64_t ms) const;
  // Analysis time at a column.
  std::int32_t Time_at(std::int32_t x) const;
  // The note whose row holds y, y counted in the note view's window.
  std::int32_t Note_at(std::int32_t y) const;
  // The passed bar under x, x counted in the bar strip's window (its frame included).
  std::optional<voice_history::Passed_bar> Bar_at(std::int32_t x) const;

  View_state View() const;

  // --- Other displays --------------------------------------------------------

  // Level meter for a level 0..32767.
  void Draw_level(std::int16_t level);
  // Spectrum view of an analysed block's points (each 0..1); highlight: the point
  // to mark (1..57), below 1 for none.
  void Draw_spectrum_of(std::span<const double, pitch_analysis::spectrum_points> magnitudes,
                        std::int32_t highlight);
  // Frequency, note name and octave read-outs (note 0 = C ... 11 = B, octave in
  // the program's numbering), the cents off the nearest note, and while a melody
  // note is playing at the newest sung sample, that note (as drawn) and the
  // cents off it; otherwise that read-out is empty.
  void Show_pitch(double frequency, std::int32_t note, std::int32_t octave);
  // Empties the pitch read-outs, the level meter and the spectrum: nothing listens.
  void Clear_voice_read_outs();
  // The song's name in FILE_NAME_ID.
  void Show_file_name();
  // First call makes the lyric rows; every call refills them from the song's
  // lyric cursor and draws the panel.
  void Reset_lyrics();
  // On each tick while playing: scrolls once the song reaches row 2, and draws.
  void Advance_lyrics();
  // Refills the rows from the lyric cursor and draws.
  void Refill_lyrics();

 private:
  struct View_data {
    std::int32_t centre_note = 63;
    std::int32_t pixels_per_semitone = 5;
    std::int32_t note_half_height = 2;
    std::int32_t visible_semitones = 50;
    double pixels_per_second = 65.0;
    double pixels_per_millisecond = 0.065;
    double look_ahead = 2.0;
    std::int32_t thumb_x = 0;
    std::int32_t octave_shift = 0;
    std::int32_t transposition = 0;
    bool frozen = false;
    std::int32_t last_drawn_time = 0;
    note_names::Numbering numbering = note_names::Numbering::program;
  };
  struct Lyric_row {
    std::int32_t time = -1;
    bool has_text = false;
    std::string text;
  };
  struct Lyrics_panel {
    bool made = false;
    std::int32_t line_height = 0;
    std::int32_t row_count = 0;
    std::vector<Lyric_row> rows;
  };

  Display_target Target(Control_id id) const;
  void Refresh(Control_id id) const;
  void Set_text(Control_id id, std::string_view text) const;
  std::int32_t Note_view_height() const;
  void Set_pixels_per_semitone(std::int32_t pixels, std::int32_t height);
  void Clamp_centre();
  void Redraw_if_frozen();
  void Set_pixels_per_second(double pixels);
  std::int32_t Y_in(std::int64_t cents, std::int32_t height) const;
  std::int64_t Melody_cents(std::int64_t cents) const;
  void Note_bar(const Display_target& v, std::int32_t x0, std::int32_t x1, std::int32_t y,
                platform::HBRUSH brush) const;
  void Draw_grid(const Display_target& v) const;
  void Draw_axis_labels(const Display_target& v) const;
  void Show_melody_cents(double sung_cents) const;
  void Draw_cursor(const Display_target& v) const;
  void Draw_coming_notes(const Display_target& v) const;
  void Draw_played_notes(const Display_target& v) const;
  void Draw_bars(const Display_target& s) const;
  void Draw_sung_pitch(const Display_target& v) const;
  static Lyric_row Row_of(const song::Lyric& lyric);
  void Draw_lyrics() const;
  void Make_lyric_rows();
  void Fill_lyric_rows();
  void Spectrum_column_heights(std::span<const double, pitch_analysis::spectrum_points> magnitudes,
                               std::int32_t height, std::int32_t last);

  song::Loaded_song* song_;  // never null
  View_data view_;
  Lyrics_panel lyrics_;
  Connections connected_;
  // The spectrum's column heights, kept so that drawing after each block
  // allocates nothing.
  std::array<std::int16_t, platform::max_picture_side + 1> spectrum_columns_{};
};

}  // namespace lirko::note_view
