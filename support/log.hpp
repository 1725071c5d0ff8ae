// The run's log, log.txt in the current directory: an opening and a closing
// line, timed error lines and tab-separated trace lines.
//
// Threads: every operation may be called from any thread; they are serialised,
// so the timer thread may write its error line and close the log while the
// main thread writes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/clock.hpp"
#include "support/common_types.hpp"

namespace lirko::log {

LIRKO_EXCEPTION(FILE_ERROR, "LOG.FILE_ERROR");      // log.txt cannot be created
LIRKO_EXCEPTION(DEVICE_ERROR, "LOG.DEVICE_ERROR");  // a write failed (disk full)

// Creates log.txt anew and writes "Log started at " and the timestamp. When the
// file cannot be created, raises FILE_ERROR (the folder and the reason in its
// message) and the log stays as if never opened.
void Open();
// Writes "Log closed at " and the timestamp, then closes the file. Every write that
// comes later is absorbed: nothing is written and the file is not created again.
void Close();
// Where log.txt was created, as a full path; "" while it never was. Any thread.
std::string File_path();
// Trace items: the item then a tab. Nothing while the log is not open.
void Put(std::string_view text);
void Put_integer(std::int32_t value);
void Put_nul_terminated(std::span<const char> characters);  // up to the first NUL
void New_Line();
// An error line: timestamp, tab, text, line end; opens the log first when it was
// never opened, so it raises FILE_ERROR as Open does when log.txt cannot be
// created. The line is flushed to disk at once.
void Timed_Line(std::string_view text);
// 43 "-" and a line end.
void Separator();
// The name of a multimedia result code as a timed line; nothing for 0.
void Multimedia_error_line(std::uint32_t code);

// For the main procedure's fatal handler when its timed line raised FILE_ERROR:
// no message box may point at a log that does not exist, so this writes one line,
// "lirko: " and the error's message, to the standard error stream and ends the
// process with a failure status. Main thread.
[[noreturn]] void Exit_without_log(const FILE_ERROR& error);

// The number image: decimal, a leading blank when not negative (" 0", " 42", "-7").
std::string Image(std::int64_t value);
// "2009-03-07 09:05:01.004".
std::string Timestamp(const platform::Local_time& time);

// Tests: forgets the run so far (the file is closed without a closing line) and
// goes back to the never-opened state.
void Reset_for_tests();

// Replaces the wall clock of the timestamps (tests); an empty function restores it.
void Set_clock(std::function<platform::Local_time()> clock);

}  // namespace lirko::log
