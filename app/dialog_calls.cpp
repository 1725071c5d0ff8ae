#include "app/dialog_calls.hpp"

#include "app/app_state.hpp"
#include "platform/audio/midi_out.hpp"
#include "platform/audio/wave_in.hpp"
#include "support/conversions.hpp"

namespace lirko::dialog_calls {

// Until the dialogs are there: the first devices found, at the state's rate.
bool Parameters() {
  auto& devices = app_state::App().devices;
  platform::WAVEINCAPSA wave_in{};
  if (platform::waveInGetDevCapsA(0, &wave_in, sizeof wave_in) != 0) return false;
  devices.wave_in_number = 0;
  devices.wave_in_name = conversions::To_Text(wave_in.szPname);
  platform::MIDIOUTCAPSA midi_out{};
  app_state::App().no_midi_device = platform::midiOutGetDevCapsA(0, &midi_out, sizeof midi_out) != 0;
  devices.midi_out_number = 0;
  devices.midi_out_name = conversions::To_Text(midi_out.szPname);
  return true;
}

bool Options(std::string&) { return false; }

void Launch_sndvol() {}

bool Automatic_volume() { return true; }

}  // namespace lirko::dialog_calls
