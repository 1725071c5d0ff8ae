/*
 * Carries out the shell's "open" with posix_spawn. ShellExecuteA, under one mutex, first collects
 * children that ended, then sorts the request: an address goes to xdg-open, the volume control's
 * name to the first desktop mixer found in PATH, anything else to Open_file, which makes the path
 * absolute, runs programs directly and hands other files and folders to xdg-open. Start spawns
 * each child from an argument vector and records its pid in `started`, which Reap_finished and
 * Wait_for_started_programs wait on so that ended children are collected. Spawn and stat errors
 * become SE_ERR_ codes through Failure_of and Missing.
 */
#include "platform/system/shell.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ascii_case.hpp"
#include "platform/system/process.hpp"

// Passed to posix_spawn, so each child gets this process's environment as it stands at that
// moment.
extern char** environ;

namespace lirko::platform {
namespace {

using Arguments = std::vector<std::string>;

// Callers only test for a value above 32; every successful start returns this one.
constexpr std::intptr_t STARTED = 42;

// The desktops' volume controls, first found first used.
const Arguments VOLUME_CONTROLS[] = {
    {"pavucontrol"},
    {"pavucontrol-qt"},
    {"gnome-control-center", "sound"},
    {"mate-volume-control"},
    {"kcmshell6", "kcm_pulseaudio"},
    {"kcmshell5", "kcm_pulseaudio"},
    {"xfce4-mixer"},
};

// Guards `started`, each pid spawned and not yet waited for.
std::mutex mutex;
std::vector<pid_t> started;

// "scheme:" of two letters or more ("C:" would be a drive, not an address).
bool Is_address(std::string_view file) {
  const std::size_t colon = file.find(':');
  if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(file[0]))) {
    return false;
  }
  return std::all_of(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

bool Is_executable_file(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to an executable regular file passes too.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The full path of a program found in PATH, or empty.
std::string Find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Without PATH, this fixed list of folders is searched.
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = std::min(folders.find(':'), folders.size());
    const std::string candidate = std::string(folders.substr(0, colon)) + "/" + name;
    // An empty entry of PATH (a leading ':' or "::") is skipped, not taken as the current folder.
    if (colon > 0 && Is_executable_file(candidate)) return candidate;
    // The min keeps the last entry, which has no colon after it, from moving past the end of the
    // view.
    folders.remove_prefix(std::min(colon + 1, folders.size()));
  }
  return {};
}

// A program the system can run itself: an ELF file or a script naming its interpreter.
bool Is_program(const std::string& path) {
  // A file shorter than 4 bytes, or one that cannot be read, leaves zeros in `start`, so "#!"
  // alone still counts and an empty file matches neither.
  if (!Is_executable_file(path)) return false;
  char start[4] = {};
  std::ifstream(path, std::ios::binary).read(start, sizeof start);
  return std::memcmp(start,
                     "\x7F"
                     "ELF",
                     4) == 0 ||
         std::memcmp(start, "#!", 2) == 0;
}

// A quote flips quoting and is dropped; blanks inside quotes stay, and there is no other escape.
// `-a "b c" ""` gives -a, b c and one empty argument, since a quote starts a word even with
// nothing between.
Arguments Split(const char* parameters) {
  Arguments words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (const char* p = parameters != nullptr ? parameters : ""; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += *p;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

void Reap_finished() {
  // WNOHANG makes waitpid return 0 while the child runs; its pid once it has ended, or -1 when it
  // cannot be waited for, drops it from the list.
  std::erase_if(started, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::intptr_t Failure_of(int error) {
  switch (error) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    default: return SE_ERR_NOASSOC;
  }
}

// Starts `program` (a full path) with `arguments` in `directory` (empty: ours).
std::intptr_t Start(const std::string& program, const Arguments& arguments, const std::string& directory) {
  // argv[0] is the full path; the pointers stay valid for the spawn since `program` and
  // `arguments` outlive it.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // The child changes folder before the program starts.
  if (!directory.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // The log, the settings store and a recording must not stay open in a browser.
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // An ENOENT while a folder was given is reported as SE_ERR_PNF.
  if (error != 0) return error == ENOENT && !directory.empty() ? SE_ERR_PNF : Failure_of(error);
  // Only a successful spawn is recorded for later waiting.
  started.push_back(pid);
  return STARTED;
}

std::intptr_t Open_with_desktop(const std::string& target, const std::string& directory) {
  // Looked up in PATH on every call; without xdg-open nothing here can open the target.
  const std::string opener = Find_program("xdg-open");
  return opener.empty() ? SE_ERR_NOASSOC : Start(opener, {target}, directory);
}

std::intptr_t Open_volume_control() {
  // Only the first control found is tried; its failure to start is returned rather than moving on
  // to the next.
  for (const Arguments& control : VOLUME_CONTROLS) {
    const std::string program = Find_program(control[0]);
    if (!program.empty()) return Start(program, Arguments(control.begin() + 1, control.end()), {});
  }
  return SE_ERR_NOASSOC;
}

// The failure for a path that stat refused with `error`: is its folder missing too?
std::intptr_t Missing(const std::string& path, int error) {
  struct stat info {};
  // For ENOENT the folder decides: "/home/u/x.txt" checks "/home/u", SE_ERR_FNF when it is a
  // folder, else SE_ERR_PNF; the max keeps "/" for a path like "/x".
  if (error != ENOENT) return Failure_of(error);
  const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? SE_ERR_FNF : SE_ERR_PNF;
}

// `file` from `directory` (or the current directory); the result always starts
// with "/", so no name can pass for an option of the program it is given to.
std::string Absolute(const std::string& file, const std::string& directory) {
  // `file` must not be empty; ShellExecuteA has already refused an empty name.
  std::string path = file.front() == '/' || directory.empty() ? file : directory + "/" + file;
  if (path.front() == '/') return path;
  char here[4096];
  // When no current folder is given back, the path is put under "/" so the result still starts
  // with it.
  return GetCurrentDirectoryA(sizeof here, here) > 0 ? std::string(here) + "/" + path : "/" + path;
}

std::intptr_t Open_file(const std::string& file, const char* parameters, const std::string& directory) {
  const std::string path = Absolute(file, directory);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const std::intptr_t missing = Missing(path, errno);
    // Only a bare name, missing from a folder that exists, is looked up in PATH: "xterm" may be
    // found there, while a missing "bin/xterm" returns its failure as it is.
    if (missing != SE_ERR_FNF || file.find('/') != std::string::npos) return missing;
    const std::string program = Find_program(file);
    return program.empty() ? missing : Start(program, Split(parameters), directory);
  }
  // A folder skips the read check; any other file the user cannot read is refused before anything
  // starts.
  if (::access(path.c_str(), R_OK) != 0 && !S_ISDIR(info.st_mode)) return SE_ERR_ACCESSDENIED;
  // `parameters` reach only a program run directly; xdg-open gets nothing but the path.
  if (Is_program(path)) return Start(path, Split(parameters), directory);
  return Open_with_desktop(path, directory);
}

}  // namespace

std::intptr_t ShellExecuteA(HWND /*owner*/, const char* verb, const char* file, const char* parameters,
                            const char* directory, int /*show*/) {
  // The lock is held through the spawn, so `started` is only ever touched under it.
  const std::lock_guard guard(mutex);
  Reap_finished();
  // A null verb counts as "open"; every other verb gets SE_ERR_NOASSOC.
  if (verb != nullptr && !Same_ignoring_case(verb, "open")) return SE_ERR_NOASSOC;
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;
  const std::string name = file;
  const std::string folder = directory != nullptr ? directory : "";
  // Addresses are tested before files, so a relative name such as "ab:c" goes to xdg-open.
  if (Is_address(name)) return Open_with_desktop(name, folder);
  if (Same_ignoring_case(name, "sndvol32.exe") || Same_ignoring_case(name, "sndvol32")) {
    return Open_volume_control();
  }
  return Open_file(name, parameters, folder);
}

// Waits for each child in turn with the lock held, so no ShellExecuteA call can start another
// meanwhile.
void Wait_for_started_programs() {
  const std::lock_guard guard(mutex);
  for (const pid_t pid : started) ::waitpid(pid, nullptr, 0);
  started.clear();
}

}  // namespace lirko::platform
