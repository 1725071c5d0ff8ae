// The main window: its class, its creation with every control, the start and
// stop of capture, timer and MIDI output, and its window procedure (painting,
// resizing, the player's messages, the mixer's notification, the counter).
// The note view is redrawn every 100 ms with the classic analysis, and with the
// precise one as each analysed capture buffer brings new hops.
// What the controls ask for is the commands unit's.
//
// Threads: main thread only. The player's timer thread reaches the window only
// through the messages it posts or sends.
#pragma once

#include <cstdint>
#include <string>

#include "app/commands.hpp"
#include "song/song.hpp"
#include "display/note_view.hpp"
#include "platform/base/types.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::main_window {

// The window class "Lirko", then the audio-data and the skinned-control classes.
// A failure shows its box and raises FATAL_ERROR.
void Register_classes();
// Makes a fresh loaded song, note view and commands, and connects the units that
// meet only here: the player to the song and to the analysis data and clock, the
// analysis to the displays and the mixer, the displays to the controls.
void Connect_units();
// The loaded song, the note view and the commands the main window owns, made by
// Connect_units; before that, CONSTRAINT_ERROR.
song::Loaded_song& Song();
note_view::Note_view& Note_view();
commands::Commands& Commands();
// Creates and shows the main window, the audio-data window and every control.
void Set_up_window();
// Starts analysis, mixer, capture, timer and (with a MIDI device) MIDI output.
// Without the configured microphone there is no mixer and no capture: the
// player's clock runs on its own.
void Start_application();
// Stops what Start_application started; harmless when called again.
void Stop_application();
// Stops the player when it is not stopped and shows it.
void Stop_player();
// The analyser of the voice, built by every Start_application; null before the first.
const pitch_analysis::Analyser* Voice_analyser();
// The time the note view shows: the analysis clock, or the player's clock while
// nothing is captured.
std::int32_t View_clock();
// The one "No microphone !" box of a start without a microphone.
void Tell_no_microphone();

void Draw_state();
void Draw_counter();
// The counter's text for a song position: "MM:SS.t"; from 100 minutes on, 99:59.9.
std::string Counter_text(std::int32_t position_ms);
void Show_mixer_volume();

void Open_help();
void Open_web_site();

platform::LRESULT Main_window_proc(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                   platform::LPARAM lparam);

// Destroys the main window (stopping the application as a close does) with its
// controls, and frees the skin's pictures: for a run inside another program,
// which must leave nothing behind.
void Close_window();

// Tests: a run may start again (the classes are unregistered, the window gone,
// the note view and the commands dropped).
void Reset_for_tests();

}  // namespace lirko::main_window
