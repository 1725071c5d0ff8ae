// Microphone capture: checks at start-up that the configured devices are still
// there under their names, opens the wave-in device in 16-bit mono, keeps about
// half a second of buffers queued and turns every filled buffer into the analysis clock, the
// recording and the pitch analysis.
//
// Threads: the main thread only. The driver posts its filled buffers, and the
// notice of a device that went away, to the audio-data window, whose procedure
// On_capture_buffer runs inside the message loop.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::capture {

// The devices chosen in the parameters dialog, as the settings keep them.
struct Devices {
  std::int32_t wave_in_number = 0;
  std::string wave_in_name = "<>";
  std::int32_t midi_out_number = 0;
  std::string midi_out_name = "<>";
};

// True when both devices still answer under exactly the configured names.
// Clears `no_midi_device` once the MIDI output answers. A device that does not
// answer: "No MIDI device could be found on this computer" in "Error in the
// MIDI device", and false. On a computer without any microphone only the MIDI
// output is checked: the program runs without one.
bool Check_devices(const Devices& devices, bool& no_midi_device);
// Whether the chosen microphone (its number and name) is there to capture from:
// devices renumbered, or one gone, never start listening on another.
bool Has_microphone(const Devices& devices);

// Registers the window class "LirkoData" of the audio-data window; a failure
// shows the system's error and raises FATAL_ERROR.
void Register_capture_window_class(platform::HINSTANCE instance);
// Creates the hidden audio-data window, child 2 of the main window, which is
// told when the microphone goes away; a failure shows the system's error and
// raises FATAL_ERROR.
void Create_capture_window(platform::HINSTANCE instance, platform::HWND main_window);
platform::HWND Capture_window();

// The next buffer that arrives only moves the analysis clock (set just before
// Start_capture, so the first buffer of every start is not analysed).
void Set_skip_next_buffer();
// While paused, buffers keep circulating and the clock runs, but nothing is
// analysed or recorded (the main window's freeze).
void Set_analysis_paused(bool paused);
// Who is told, inside the handling of a buffer, once its analysis has handed
// its results on (the main window then asks for the new part of the curve to be
// drawn). Like the analysis, the receiver allocates nothing and never waits.
void On_buffer_analysed(void (*tell)());

// Opens the wave-in device at `sampling_frequency` with buffers of
// `block_length` bytes (block_length / 2 samples), as many as hold about half a
// second, at least 11 (the classic method's 46-ms buffers: 11; the precise
// method's 12-ms ones: 44), and starts capture, every buffer going to
// `analyser`, which must outlive the capture (until Stop_capture or the next
// start). Never raises: a failure is logged, "Fatal error ! Please read the
// file 'log.txt'." is shown and the quit message is posted.
void Start_capture(pitch_analysis::Analyser& analyser, std::int32_t wave_in_number,
                   std::int32_t sampling_frequency, std::int32_t block_length);
// Stops capture and closes the device, so that the next Start_capture opens it
// afresh. Buffers handed back but not yet handled are dropped. Nothing happens
// to a device that is not open; it may be called any number of times.
void Stop_capture();
// Whether a device is open and capturing (false after a failed start, a stop,
// or once the device went away).
bool Is_capturing();

// The audio-data window's procedure: for MM_WIM_DATA of the open device and one
// of its buffers, moves the clock, analyses and records the samples and hands
// the buffer back. A failure is logged and the buffer still goes back. For
// MM_WIM_DEVICE_LOST of the open device (unplugged, gone): closes it and posts
// WM_MICROPHONE_LOST to the main window.
platform::LRESULT On_capture_buffer(platform::HWND window, platform::UINT message, platform::WPARAM wparam,
                                    platform::LPARAM lparam);

}  // namespace lirko::capture
