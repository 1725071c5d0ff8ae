#include "app/dialog_calls.hpp"

#include "app/app_state.hpp"
#include "dialogs/dialog_pkg.hpp"

namespace lirko::dialog_calls {

bool Parameters() {
  registre_pkg::Device_config config = app_state::Config();
  bool no_midi_device = app_state::App().no_midi_device;
  if (!dialog_pkg::Select_all(config, no_midi_device)) return false;
  app_state::Take_config(config);
  app_state::App().no_midi_device = no_midi_device;
  return true;
}

}  // namespace lirko::dialog_calls
