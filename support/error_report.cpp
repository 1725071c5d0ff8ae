/*
 * Shows message boxes owned by the window last set, writes their caption and text to the log after
 * the user closes them, and turns failed system and multimedia calls into boxes or log lines. The
 * two fatal reporters raise FATAL_ERROR once the user has been told.
 */
#include "support/error_report.hpp"

#include <array>
#include <atomic>
#include <exception>
#include <string>

#include "platform/base/error_texts.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "support/common_types.hpp"
#include "support/conversions.hpp"
#include "support/log.hpp"

namespace lirko::error_report {
namespace {

// Atomic because the timer thread's failure path reads it while the main thread may be setting it.
std::atomic<platform::HWND> main_window{nullptr};

int Show(std::string_view caption, std::string_view text, platform::UINT type) {
  // MessageBoxA needs NUL-terminated text, which a string_view does not promise, so both are
  // copied into strings.
  return platform::MessageBoxA(main_window.load(), std::string(text).c_str(), std::string(caption).c_str(),
                               type);
}

void Log_box(std::string_view caption, std::string_view text) {
  log::Timed_Line(std::string(caption) + std::string(line_break) + std::string(text));
}

// The system's sentence for a last-error code, as a 256-character buffer holds it.
std::string System_description(platform::DWORD code) {
  // Zero-filled so that To_Text finds an end even when FormatMessageA writes nothing.
  std::array<char, 256> buffer{};
  platform::FormatMessageA(code, buffer.data(), buffer.size());
  return conversions::To_Text(buffer);
}

}  // namespace

void Set_main_window(platform::HWND window) { main_window.store(window); }
platform::HWND Main_window() { return main_window.load(); }

void Error_box(std::string_view caption, std::string_view text) {
  Show(caption, text, platform::MB_OK | platform::MB_ICONWARNING);
  Log_box(caption, text);
}

bool Question_box(std::string_view caption, std::string_view text) {
  // The answer is taken first; the log line is the same for Yes and No.
  const bool yes = Show(caption, text, platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
  Log_box(caption, text);
  return yes;
}

void Info_box(std::string_view caption, std::string_view text) {
  Show(caption, text, platform::MB_OK | platform::MB_ICONINFORMATION);
}

void Log_windows_error(std::string_view where) {
  // Read first, because the log write and the description lookup make system calls of their own.
  const platform::DWORD code = platform::GetLastError();
  log::Timed_Line("Windows error: code=" + log::Image(code) + " in " + std::string(where) +
                  std::string(line_break) + System_description(code));
}

void Log_windows_error_if_possible(std::string_view where) noexcept {
  try {
    Log_windows_error(where);
  } catch (...) {
  }
}

std::string Last_error_description() {
  std::string text = System_description(platform::GetLastError());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

void Windows_error(std::string_view id_name, std::string_view where) {
  // Read before the box, which makes system calls that can change the last error.
  const platform::DWORD code = platform::GetLastError();
  Error_box(init_error_caption, "Error creating object Id=" + std::string(id_name) + std::string(line_break) +
                                    "code" + log::Image(code) + " in " + std::string(where) +
                                    std::string(line_break) + System_description(code));
  throw common_types::FATAL_ERROR();
}

void Device_error(platform::MMRESULT code, std::string_view where) {
  if (code == platform::MMSYSERR_NOERROR) return;
  std::array<char, 128> description{};
  platform::waveInGetErrorTextA(code, description.data(), description.size());
  Error_box(error_caption, std::string(where) + std::string(line_break) + conversions::To_Text(description));
  // Raised only after the user has closed the box.
  throw common_types::FATAL_ERROR();
}

// Must run inside a catch block, where current_exception is the exception being handled.
void Log_exception() { log::Timed_Line(common_types::Exception_information(std::current_exception())); }

// The second line says where the log is: the program's working folder is not
// where the user started it.
void Fatal_error_box() {
  const std::string where = log::File_path();
  // Before the log exists, File_path is empty and the box shows only its first line.
  Error_box(error_caption, "Fatal error ! Please read the file 'log.txt'." +
                               (where.empty() ? std::string() : std::string(line_break) + where));
}

}  // namespace lirko::error_report
