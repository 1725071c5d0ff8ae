// The program started once for a benchmark on virtual devices and simulated
// time: its settings and MIDI log in a folder of its own, no soundfont, the demo
// singer as the microphone. It shuts down and closes its window at the end.
#pragma once

#include "tools/tool_run.hpp"

namespace lirko::bench {

class Headless_program {
 public:
  // `folder_prefix` names the temporary folder of the settings.
  explicit Headless_program(const char* folder_prefix);
  ~Headless_program();
  Headless_program(const Headless_program&) = delete;
  Headless_program& operator=(const Headless_program&) = delete;

 private:
  tools::Work_folder folder_;
};

}  // namespace lirko::bench
