/*
 * Keeps one log.txt for the process behind a mutex, in three states: never opened, open and
 * closed. The first Timed_Line creates the file. Put, New_Line and Separator write only while the
 * log is open, so their text before the first timed line is dropped. After Close, lines are
 * dropped until Open is called again. Reset_for_tests and Set_clock let tests start afresh and fix
 * the time.
 */
#include "support/log.hpp"

#include "support/conversions.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace lirko::log {
namespace {

enum class State { never_opened, open, closed };

struct Log_state {
  std::mutex lock;
  State state = State::never_opened;
  std::FILE* file = nullptr;
  std::string path;  // full, for the fatal box; "" while never created
  // An empty clock means the system's local time.
  std::function<platform::Local_time()> clock;
};

Log_state& The_log() {
  static Log_state log;
  return log;
}

// Indexed by the multimedia error code; entry 0 is never read, because code 0 writes no line.
constexpr std::array<const char*, 14> MULTIMEDIA_ERROR_NAMES = {
    "",
    "MMSYSERR_ERROR",
    "MMSYSERR_BADDEVICEID",
    "MMSYSERR_NOTENABLED",
    "MMSYSERR_ALLOCATED",
    "MMSYSERR_INVALHANDLE",
    "MMSYSERR_NODRIVER",
    "MMSYSERR_NOMEM",
    "MMSYSERR_NOTSUPPORTED",
    "MMSYSERR_BADERRNUM",
    "MMSYSERR_INVALFLAG",
    "MMSYSERR_INVALPARAM",
    "MMSYSERR_HANDLEBUSY",
    "MMSYSERR_INVALIDALIAS",
};

// The callers below hold the lock.
void Write(Log_state& log, std::string_view text) {
  if (log.file == nullptr) return;
  // A short write raises DEVICE_ERROR; with no file, nothing is written.
  if (std::fwrite(text.data(), 1, text.size(), log.file) != text.size()) throw DEVICE_ERROR();
}

std::string Now(const Log_state& log) { return Timestamp(log.clock ? log.clock() : platform::Local_now()); }

// "log.txt cannot be created in /some/folder: Permission denied".
std::string Creation_failure(int error) {
  std::error_code unknown;
  // The error_code overload keeps this call from raising while a failure is being reported.
  const std::filesystem::path folder = std::filesystem::current_path(unknown);
  return "log.txt cannot be created in " + (unknown ? std::string("the current folder") : folder.string()) +
         ": " + std::generic_category().message(error);
}

void Open_locked(Log_state& log) {
  // Reopening truncates: the old file is closed and "wb" starts the new one empty.
  if (log.file != nullptr) std::fclose(log.file);
  log.file = std::fopen("log.txt", "wb");
  if (log.file == nullptr) {
    // Still never opened: the next timed line tries again and fails the same way.
    log.state = State::never_opened;
    // errno is evaluated as the argument, before the path lookup inside Creation_failure can
    // change it.
    throw FILE_ERROR(Creation_failure(errno));
  }
  log.state = State::open;
  std::error_code unknown;
  const std::filesystem::path path = std::filesystem::absolute("log.txt", unknown);
  log.path = unknown ? std::string("log.txt") : path.string();
  Write(log, "Log started at " + Now(log) + "\n");
}

// Runs `write` under the lock when the log is open.
template <typename Action>
void While_open(Action write) {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  if (log.state == State::open) write(log);
}

}  // namespace

void Open() {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  Open_locked(log);
}

std::string File_path() {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  return log.path;
}

void Close() {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  if (log.state != State::open) return;
  // Marked closed first, so even a failing last line leaves the log closed, and later timed lines
  // do not reopen the file.
  log.state = State::closed;
  // The file is closed whatever the last line did; a failure is told afterwards.
  bool written = true;
  try {
    Write(log, "Log closed at " + Now(log) + "\n");
  } catch (const DEVICE_ERROR&) {
    written = false;
  }
  const bool flushed = std::fclose(log.file) == 0;
  log.file = nullptr;
  if (!written || !flushed) throw DEVICE_ERROR();
}

void Put(std::string_view text) {
  // Each piece ends with a tab, so several Puts build one tab-separated line until New_Line.
  While_open([&](Log_state& log) {
    Write(log, text);
    Write(log, "\t");
  });
}

void Put_integer(std::int32_t value) { Put(Image(value)); }

void Put_nul_terminated(std::span<const char> characters) { Put(conversions::To_Text(characters)); }

void New_Line() {
  While_open([](Log_state& log) { Write(log, "\n"); });
}

void Timed_Line(std::string_view text) {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  // A failed creation raises FILE_ERROR from here and leaves the state never_opened.
  if (log.state == State::never_opened) Open_locked(log);
  if (log.state != State::open) return;
  Write(log, Now(log) + "\t");
  Write(log, text);
  Write(log, "\n");
  // The line that explains a crash must reach the disk even if the process dies.
  if (std::fflush(log.file) != 0) throw DEVICE_ERROR();
}

void Separator() {
  While_open([](Log_state& log) { Write(log, std::string(43, '-') + "\n"); });
}

void Multimedia_error_line(std::uint32_t code) {
  if (code == 0) return;
  if (code < MULTIMEDIA_ERROR_NAMES.size()) {
    Timed_Line(MULTIMEDIA_ERROR_NAMES[code]);
  } else {
    Timed_Line("MMSYSERR_???" + Image(code));
  }
}

void Exit_without_log(const FILE_ERROR& error) {
  // Writes to stderr, because the log itself is what failed.
  std::fprintf(stderr, "lirko: %s\n", error.Message().c_str());
  std::exit(EXIT_FAILURE);
}

std::string Image(std::int64_t value) {
  // Non-negative values get a space where a minus would stand: 5 gives " 5" and -5 gives "-5".
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string Timestamp(const platform::Local_time& time) {
  std::string text = "0000-00-00 00:00:00.000";
  // Right-aligns the digits of `value` so that its last digit lands in column `last` (1-based).
  auto put = [&text](long long value, std::size_t last) {
    const std::string digits = std::to_string(value);
    const std::size_t count = std::min(digits.size(), last);
    // A value wider than its field keeps its last digits: year 12345 in columns 1 to 4 writes
    // "2345", while day 5 writes "05".
    text.replace(last - count, count, digits.substr(digits.size() - count));
  };
  const long long t = time.milliseconds;
  put(time.year, 4);
  put(time.month, 7);
  put(time.day, 10);
  // Milliseconds of 45,296,789 give 12, 34, 56 and 789, written as "12:34:56.789".
  put((t / 3600000) % 24, 13);
  put((t / 60000) % 60, 16);
  put((t / 1000) % 60, 19);
  put(t % 1000, 23);
  return text;
}

void Reset_for_tests() {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  if (log.file != nullptr) std::fclose(log.file);
  log.file = nullptr;
  log.path.clear();
  // Back to never opened, so the next timed line creates a fresh log.txt.
  log.state = State::never_opened;
}

void Set_clock(std::function<platform::Local_time()> clock) {
  auto& log = The_log();
  std::lock_guard guard(log.lock);
  log.clock = std::move(clock);
}

}  // namespace lirko::log
