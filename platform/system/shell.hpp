// The shell's "open": a document or folder in the desktop's application for it,
// a web address in the browser, a program run as it is. Everything goes
// through an argument vector (xdg-open or the program itself), never through a
// command interpreter, so no name or address can change what is run.
//
// Threads: the main thread.
#pragma once

#include <cstdint>

#include "platform/base/types.hpp"

namespace lirko::platform {

// Show commands: SW_HIDE, SW_SHOWNORMAL (platform/base/types.hpp).

// Results of 32 or less are failures.
inline constexpr std::intptr_t SE_ERR_FNF = 2;  // file not found
inline constexpr std::intptr_t SE_ERR_PNF = 3;  // path not found
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;  // nothing on this desktop can open it

// Opens `file` with the verb "open" (null means the same), relative names being
// taken from `directory` when given, else from the current directory:
// - an address such as "https://..." or "mailto:..." goes to xdg-open;
// - "sndvol32.exe" starts the desktop's volume control (pavucontrol,
//   gnome-control-center sound, ...), SE_ERR_NOASSOC when none is installed;
// - an executable program (ELF or "#!") runs in `directory` with `parameters`
//   split at blanks ("double quotes" keep blanks in one argument); a bare name
//   that is no file is looked for in PATH;
// - any other file or folder goes to xdg-open by its absolute path.
// Returns a value above 32 once the program is started (it is not waited for).
std::intptr_t ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show);

// Waits until every program started by ShellExecuteA has ended (tests).
void Wait_for_started_programs();

}  // namespace lirko::platform
