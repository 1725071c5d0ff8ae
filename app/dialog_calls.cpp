/*
 * Runs the device-selection dialog on copies of the current device settings and the no-MIDI flag,
 * and writes both back only when confirmed.
 */
#include "app/dialog_calls.hpp"

#include "app/app_state.hpp"
#include "dialogs/dialogs.hpp"

namespace lirko::dialog_calls {

bool Parameters() {
  settings::Device_settings config = app_state::Current_device_settings();
  bool no_midi_device = app_state::App().no_midi_device;
  // On cancel this returns before anything is written back, so the state keeps its devices and
  // flag.
  if (!dialogs::Select_devices(config, no_midi_device)) return false;
  app_state::Take_device_settings(config);
  app_state::App().no_midi_device = no_midi_device;
  return true;
}

}  // namespace lirko::dialog_calls
