// What the targets of readers that log or show message boxes share: a private
// work folder that is the current directory (log.txt lands there), and a reset
// of the log and the recorded boxes after each input.
#pragma once

namespace lirko::fuzz {

// Makes a fresh folder (in /dev/shm when there is one) the current directory; it
// is removed at exit. Call it from LLVMFuzzerInitialize, and give the target
// absolute paths for corpora and artifacts.
void Enter_work_folder();
// Forgets what an input left behind in the layers below every reader: the log
// (reopened anew by its next line) and the message boxes recorded without a host.
void Reset_common_state();

}  // namespace lirko::fuzz
