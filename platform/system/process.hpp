// The running program as the system knows it: its module handle and file
// name (which give the installation folder), its priority and its current
// directory.
#pragma once

#include <string>

#include "platform/base/types.hpp"

namespace lirko::platform {

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20u;
inline constexpr DWORD IDLE_PRIORITY_CLASS = 0x40u;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x80u;
inline constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100u;
inline constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000u;
inline constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000u;

// Any thread. The handle of the running program for a null name; null and
// ERROR_MOD_NOT_FOUND for any other name (the program has no other modules).
HINSTANCE GetModuleHandleA(const char* name);

// Any thread. Copies the full path of the running program, NUL-terminated, into
// `buffer` and returns its length. When it does not fit, the path is cut to
// `size` - 1 characters, `size` is returned and the last error is
// ERROR_INSUFFICIENT_BUFFER. A module other than the program's own gives 0.
DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size);

// The folder of the running program, without a final separator.
// Any thread.
const char* Module_folder();

// Main thread, before other threads are started (threads take the priority of
// their creator). Asks for the class's scheduling priority and gets as close as
// the user is allowed: an ordinary user who may not raise it keeps the normal
// priority and the call still succeeds. An unknown class is
// ERROR_INVALID_PARAMETER.
BOOL SetPriorityClass(DWORD priority_class);

// Any thread. Copies the current directory, NUL-terminated, into `buffer` and
// returns its length; when it does not fit, nothing is copied and the size
// needed (with the NUL) is returned. 0 and the last error on failure.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
// Main thread. Changes the current directory; FALSE and the last error on failure.
BOOL SetCurrentDirectoryA(const char* path);

// Main thread, at start. Makes the user's own folder for the program's working
// files, ${XDG_STATE_HOME:-~/.local/state}/lirko (with the folders above it), and
// makes it the current directory; FALSE and the last error on failure. Its `help`
// entry is then a link to `help_folder` (the installed help), made again when it
// points elsewhere; a real folder of that name is the user's and stays. No link
// when `help_folder` is empty; a link that cannot be made is not a failure.
BOOL Enter_state_folder(const std::string& help_folder);
// Any thread. The user's music folder as the desktop names it (XDG_MUSIC_DIR in
// ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs) when that folder exists, else the
// home folder, with a final "/"; "" without a home.
std::string Music_folder();
// Main thread, before other threads are started. Sets a variable of the
// program's environment (how the virtual devices are chosen); FALSE and the
// last error on failure.
BOOL SetEnvironmentVariableA(const char* name, const char* value);

// Any thread. Whether the program's standard error is a terminal (a person
// watching), where progress can be shown on one line.
bool Standard_error_is_terminal();

}  // namespace lirko::platform
