// Error reporting: message boxes owned by the main window, with the same
// caption and text in the log, and the reports of failed system calls.
//
// Threads: the main thread; the timer thread when its callback fails.
#pragma once

#include <string_view>

#include "platform/base/types.hpp"

namespace lirko::error_report {

// The line break inside box texts and log lines: LF then CR.
inline constexpr std::string_view line_break = "\n\r";
// Captions of the error boxes.
inline constexpr std::string_view error_caption = "Error !";
inline constexpr std::string_view init_error_caption = "Error during software initialization";

// The owner of every box; null (no owner) until the main window exists.
void Set_main_window(platform::HWND window);
platform::HWND Main_window();

// Warning box; once the user has closed it, logs caption, LF CR, text as one timed line.
void Error_box(std::string_view caption, std::string_view text);
// Warning box with Yes and No; true for Yes. Logs caption, LF CR, text as
// Error_box does.
bool Question_box(std::string_view caption, std::string_view text);
// Information box; logs nothing.
void Info_box(std::string_view caption, std::string_view text);
// Logs the last system error: "Windows error: code= 5 in WHERE", LF CR, its description.
void Log_windows_error(std::string_view where);
// Shows the last system error for the control `id_name` ("SCORE_ID", "NULL_ID") in
// "Error during software initialization", then raises FATAL_ERROR.
[[noreturn]] void Windows_error(std::string_view id_name, std::string_view where);
// For a multimedia result other than 0: shows WHERE, LF CR, the code's description in
// "Error !", then raises FATAL_ERROR. Does nothing for 0.
void Device_error(platform::MMRESULT code, std::string_view where);

// Log_windows_error for paths that must go on whatever happens to the log (a
// disk that is full holds the log too): a failed log write is dropped.
void Log_windows_error_if_possible(std::string_view where) noexcept;
// The system's description of the last error, for a message box.
std::string Last_error_description();

// Boundary handlers: log the information of the exception being handled as one
// timed line, and show "Fatal error ! Please read the file 'log.txt'." in "Error !",
// with LF CR and the log's full path after it once the log was created.
void Log_exception();
void Fatal_error_box();

}  // namespace lirko::error_report
