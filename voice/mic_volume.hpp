// The microphone's recording volume, read and set through the mixer of the
// wave-in device and lowered when the voice clips; and, at start-up, the
// playback lines made audible so that the song can be heard.
//
// Threads: the main thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/types.hpp"

namespace lirko::mic_volume {

// Unmutes the speaker, headphone and synthesizer lines of every mixer and turns
// their volumes to the maximum, except on a sound card: there it only unmutes,
// so the user's listening level is never turned up. Ignores every failure and
// closes the mixers it opened.
void Raise_playback_volumes();

// Opens the mixer of the wave-in device (closing the one opened before), which
// then tells `window` of every control change (MM_MIXM_CONTROL_CHANGE), and
// looks for the microphone's volume control. True when it was found. Without
// any mixer, or without a handle, shows a box and answers false; a failing
// mixer call goes to Device_error (box, then FATAL_ERROR).
bool Open_Mixer(platform::UINT wave_in_device, platform::HWND window);

// The microphone volume, 0..65535; 0 when there is no control or the read fails.
std::uint16_t Get_microphone_volume();

// Sets the microphone volume; nothing without a control. A failure goes to
// Device_error.
void Set_microphone_volume(std::uint16_t volume);

// Closes the mixer: the volume operations do nothing until the next Open_Mixer.
void Close_Mixer();

// True when `control` (the long parameter of MM_MIXM_CONTROL_CHANGE) is the
// microphone volume control of the open mixer.
bool Is_microphone_volume_control(platform::LPARAM control);

// True while there is no usable microphone volume control.
bool No_mixer();

// Above this level a block clips.
inline constexpr std::int16_t clipping_level = 32599;

// After every analysed block: when it clips and the "Automatic volume" option
// is on, lowers the microphone volume by a tenth and answers the new volume,
// for the caller to show on MICROPHONE_VOLUME_ID. Nothing when it changes nothing (no
// clipping, option off, no control, the volume could not be read).
std::optional<std::uint16_t> Reduce_gain(std::int16_t level, bool automatic_volume);

}  // namespace lirko::mic_volume
