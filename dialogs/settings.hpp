// The settings kept in the registry key HKEY_LOCAL_MACHINE
// "SOFTWARE\\Brevald\\Lirko": the device configuration, read and written as a
// whole, and single text values (skin, last folders, installation folder).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/common_types.hpp"

namespace lirko::settings {

LIRKO_EXCEPTION(SETTINGS_ERROR, "REGISTRE_PKG.REG_ERROR");

// The device part of the application state, as the registry keeps it.
struct Device_settings {
  std::int32_t microphone_number = 0;   // MicroNum, wave-in device number
  std::string microphone_name;          // MicroStr, its product name
  std::int32_t midi_out_number = 0;     // MidiNum, MIDI-out device number
  std::string midi_out_name;            // MidiStr
  std::int32_t sampling_frequency = 0;  // Freq, in Hz (not checked)
};

// Reads the five values into `config`; true when all numbers were there with the
// right type. Values read before a failure stay in `config`. The key is tried
// three times, 0.1 s apart. A negative device number fails its range check:
// CONSTRAINT_ERROR goes on to the caller and the number is not taken.
bool Read_device_settings(Device_settings& config);
// Writes the five values; a failed write raises SETTINGS_ERROR.
void Store_device_settings(const Device_settings& config);

// A text value, or the empty text on any failure (logged).
std::string Get_String(std::string_view name);
// Writes a text value; a key that cannot be created is only logged (false), a
// failed write raises SETTINGS_ERROR. False too when the value is kept for this
// run only (the store cannot be written).
bool Set_String(std::string_view name, std::string_view text);

std::string Get_install_folder();
std::string Get_Skin();
std::string Get_save_folder();
std::string Get_midi_folder();
// False when the store could not be opened (logged) or keeps it for this run only.
bool Set_Skin(std::string_view text);
void Set_save_folder(std::string_view text);
void Set_midi_folder(std::string_view text);

// "Do not show this again" for the microphone volume notice: a REG_DWORD 1 under
// "NoVolumeNotice". Never stored, or unreadable, counts as off and logs nothing.
bool Volume_notice_hidden();
// False when it could not be stored (logged).
bool Hide_volume_notice();

// The pitch analysis the program uses: a REG_DWORD "ClassicAnalysis", 1 for the
// classic method; never stored, or unreadable, counts as the precise one and
// logs nothing.
bool Classic_analysis();
// False when it could not be stored (logged) or is kept for this run only.
bool Store_classic_analysis(bool classic);

// The octave numbering of the note names shown: a REG_DWORD "ScientificOctaves",
// 1 for scientific numbering (middle C = C4); never stored, or unreadable,
// counts as the program's own (A 440 Hz in octave 3) and logs nothing.
bool Scientific_octaves();
// False when it could not be stored (logged) or is kept for this run only.
bool Store_scientific_octaves(bool scientific);

// From now on, what the settings store has to tell the user (a file that cannot
// be used, settings that will not be kept) goes to `teller` as soon as an
// operation here meets it; what came before waits for the first operation.
void Set_notice_teller(std::function<void(std::string_view notice)> teller);

// Tests: replaces the 0.1 s wait between two tries to open the key; an empty
// function restores the real wait.
void Set_wait(std::function<void(int milliseconds)> wait);

}  // namespace lirko::settings
