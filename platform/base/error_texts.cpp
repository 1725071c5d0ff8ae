/*
 * Turns multimedia result codes and last-error codes into English sentences. Two constant tables
 * pair each code with its text; Find walks one linearly and yields null for a code that is not
 * listed. Copy then writes the chosen text into the caller's buffer, cut to fit and NUL-terminated
 * unless the buffer is null or empty. waveInGetErrorTextA falls back to a not-known sentence and
 * reports MMSYSERR_BADERRNUM, while FormatMessageA falls back to a generic sentence, appends a
 * line end and returns the length written.
 */
#include "platform/base/error_texts.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/error_codes.hpp"

namespace lirko::platform {
namespace {

// One table row: a code and the static sentence for it; the first row with a matching code wins.
struct Text {
  DWORD code;
  const char* text;
};

// Has a row for every MMRESULT declared in error_texts.hpp; a code added there without a row here
// gets the fallback text and MMSYSERR_BADERRNUM.
constexpr Text mm_texts[] = {
    {MMSYSERR_NOERROR, "The operation completed successfully."},
    {MMSYSERR_ERROR, "An unspecified error occurred in the audio or MIDI device."},
    {MMSYSERR_BADDEVICEID, "The device number is out of range: the device may have been removed."},
    {MMSYSERR_NOTENABLED, "The driver of the device is not enabled."},
    {MMSYSERR_ALLOCATED, "The device is already in use by another program."},
    {MMSYSERR_INVALHANDLE, "The device handle is not valid."},
    {MMSYSERR_NODRIVER, "No driver is installed for the device."},
    {MMSYSERR_NOMEM, "There is not enough memory for this operation."},
    {MMSYSERR_NOTSUPPORTED, "The device does not support this operation."},
    {MMSYSERR_BADERRNUM, "The error number is not known."},
    {MMSYSERR_INVALFLAG, "An invalid flag was passed to the device."},
    {MMSYSERR_INVALPARAM, "An invalid parameter was passed to the device."},
    {MMSYSERR_HANDLEBUSY, "The device handle is busy in another thread."},
    {MMSYSERR_INVALIDALIAS, "The device alias was not found."},
    {WAVERR_BADFORMAT, "The audio format is not supported by the device."},
    {WAVERR_STILLPLAYING, "The buffer is still in use by the device."},
    {WAVERR_UNPREPARED, "The buffer was not prepared."},
    {WAVERR_SYNC, "The device is synchronous and cannot do this."},
    {MIDIERR_UNPREPARED, "The MIDI header was not prepared."},
    {MIDIERR_STILLPLAYING, "The MIDI output is still playing."},
    {MIDIERR_NOMAP, "No MIDI map was found."},
    {MIDIERR_NOTREADY, "The MIDI port is busy: it is not ready to transmit data."},
    {MIDIERR_NODEVICE, "The MIDI device named in the map is not installed."},
    {MIDIERR_INVALIDSETUP, "The MIDI setup is not valid."},
    {MIDIERR_BADOPENMODE, "The MIDI device cannot do this in the mode it was opened in."},
    {MIDIERR_DONT_CONTINUE, "The MIDI thru connection cannot go on."},
    {TIMERR_NOCANDO, "The timer could not be set up."},
    {MIXERR_INVALLINE, "The mixer line is not valid."},
    {MIXERR_INVALCONTROL, "The mixer control is not valid."},
    {MIXERR_INVALVALUE, "The value is not valid for this mixer control."},
};

// Has a row for every code in error_codes.hpp, in no numeric order, which a linear search does not
// need.
constexpr Text system_texts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
};

const char* Find(std::span<const Text> texts, DWORD code) {
  // A linear search is enough for a few dozen rows, and it needs no sorting.
  const auto found = std::find_if(texts.begin(), texts.end(), [code](const Text& t) { return t.code == code; });
  return found == texts.end() ? nullptr : found->text;
}

// Copies `text` NUL-terminated into a buffer of `size` characters; returns the length copied.
DWORD Copy(std::string_view text, char* buffer, DWORD size) {
  // A null or zero-size buffer receives nothing and the length reported is 0, so size - 1 below
  // cannot wrap around.
  if (buffer == nullptr || size == 0) return 0;
  // One slot is kept for the terminator: a 40-character text into size 16 copies 15 characters and
  // puts the NUL at index 15.
  const auto length = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

}  // namespace

MMRESULT waveInGetErrorTextA(MMRESULT code, char* text, UINT size) {
  const char* found = Find(mm_texts, code);
  // An unknown code still fills the buffer with the not-known sentence, so a caller has text to
  // show whichever result comes back.
  Copy(found != nullptr ? found : "The error number is not known.", text, size);
  return found != nullptr ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

DWORD FormatMessageA(DWORD code, char* buffer, DWORD size) {
  const char* found = Find(system_texts, code);
  // The line end is added before cutting, so a short buffer loses it first: "Access is denied.\n"
  // is 18 characters, and size 18 keeps only the 17 before the line end.
  const std::string text = std::string(found != nullptr ? found : "Unknown error.") + "\n";
  // The count returned leaves out the NUL.
  return Copy(text, buffer, size);
}

}  // namespace lirko::platform
