// What the main window does when the user works its controls: the buttons, the
// faders and lifts, the numeric edits, the loop switch, the mouse on the note
// view and the bar strip, and the keys that stand for them.
//
// Threads: main thread only (the notifications are sent to the main window).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "display/note_view.hpp"
#include "song/song.hpp"
#include "platform/base/types.hpp"
#include "skin/control_ids.hpp"

namespace lirko::commands {

// The commands' state (freeze, transposition, octave shift, a bar in hand, the
// song named at start), the loaded song they load and ask, and the note view they
// work on. The main window owns the program's one object.
class Commands {
 public:
  // `song` and `view` must outlive the commands.
  Commands(song::Loaded_song& song, note_view::Note_view& view);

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
  bool Is_frozen() const;
  // The limits of the octave-shift and transposition edits that keep the melody
  // within the view's notes 38..88.
  void Set_edit_ranges();

 private:
  struct Command_state {
    bool frozen = false;
    bool play_was_valid = false;
    bool was_playing = false;
    std::int32_t transposition = 0;
    std::int32_t octave_shift = 0;
    bool dragging = false;
    std::int32_t dragged_bar = 0;
    std::string starting_song;
  };

  void Update_vertical_scrollbar();
  void Keep_melody_in_view();
  void Keep_octave_shift_within_limits();
  void Load(std::function<std::string()> ask_midi_file);
  void Clear();
  void Centre();
  void View_step(void (note_view::Note_view::*step)());
  void Jump_to(std::int32_t ms);
  void Step_bar(bool forward);
  platform::LRESULT Button(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                           platform::LPARAM lparam);
  void Fader(control_ids::Control_id id);
  platform::LRESULT Drop_bar(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                             platform::LPARAM lparam, control_ids::Control_id id);
  void Transposition_entered();
  void Octave_shift_entered();
  platform::LRESULT Number_edit(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                platform::LPARAM lparam);
  void Press_button(platform::HWND window, control_ids::Control_id id);
  void Key_down(platform::HWND window, platform::WPARAM key, bool repeat);
  void Character(platform::HWND window, char c, bool repeat);
  void Press(control_ids::Control_id id, platform::LPARAM lparam);
  void Release(control_ids::Control_id id, platform::LPARAM lparam);
  platform::LRESULT Mouse(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                          platform::LPARAM lparam);

  song::Loaded_song& song_;
  note_view::Note_view& view_;
  Command_state state_;
};

// The recording's ends keep no command state, so they stay free: the last
// error handler may end a recording before the commands exist.
// Ends the WAVE recording and puts the recording light out.
void Stop_recording();
// Ends a running WAVE recording without drawing (the window may be going).
void Finish_recording();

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

}  // namespace lirko::commands
