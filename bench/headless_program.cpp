/*
 * Starts the program once on virtual devices: the constructor points settings, soundfont,
 * microphone, MIDI log and mixer at the work folder or the demo voice through environment
 * variables, installs the headless host and the simulated clock, then starts up; the destructor
 * undoes these steps in reverse order.
 */
#include "bench/headless_program.hpp"

#include <string>

#include "app/main_procedure.hpp"
#include "app/main_window.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/system/process.hpp"
#include "platform/ui/hosts/host_headless.hpp"

namespace lirko::bench {

Headless_program::Headless_program(const char* folder_prefix) : folder_(folder_prefix) {
  platform::SetEnvironmentVariableA("LIRKO_REGISTRY_DIR", folder_.File("settings").c_str());
  platform::SetEnvironmentVariableA("LIRKO_SOUNDFONT", folder_.File("no-soundfont.sf2").c_str());
  platform::SetEnvironmentVariableA("LIRKO_VIRTUAL_MIC",
                                    (std::string(LIRKO_SOURCE_DIR) + "/resources/demo/demo_voice.wav").c_str());
  platform::SetEnvironmentVariableA("LIRKO_VIRTUAL_MIDI", folder_.File("midi.txt").c_str());
  platform::SetEnvironmentVariableA("LIRKO_VIRTUAL_MIXER", "1");
  platform::headless::Install();
  platform::sim_clock::Start();
  main_procedure::Start_up();
}

Headless_program::~Headless_program() {
  // Shut down first, while the window and the simulated clock still exist.
  main_procedure::Shut_down();
  main_window::Close_window();
  platform::sim_clock::Stop();
}

}  // namespace lirko::bench
