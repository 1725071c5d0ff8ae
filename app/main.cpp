// The lirko program: the desktop host, the command line, the working folder,
// then the main procedure (which loads the song named on the command line).
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/main_procedure.hpp"
#include "dialogs/settings.hpp"
#include "platform/system/process.hpp"
#include "platform/ui/hosts/host_qt.hpp"

namespace {

// The installed help, for the working folder's `help` link.
std::string Help_folder() {
  const std::string install_folder = lirko::settings::Get_install_folder();
  return install_folder.empty() ? install_folder : install_folder + "/help";
}

std::string Current_folder() {
  const auto size = lirko::platform::GetCurrentDirectoryA(0, nullptr);
  std::vector<char> folder(size + 1, '\0');
  if (size == 0 || lirko::platform::GetCurrentDirectoryA(size, folder.data()) == 0) return {};
  return folder.data();
}

}  // namespace

int main(int argc, char** argv) {
  // Qt takes its own options (-platform, -display, ...) out of argv first.
  lirko::platform::qt_host::Install(argc, argv);
  lirko::platform::qt_host::Quit_on_termination();
  const std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  const auto line = lirko::command_line::Parse(arguments.subspan(argc > 0 ? 1 : 0), Current_folder());
  if (!line.valid || line.help) {
    std::fputs(lirko::command_line::usage.data(), line.valid ? stdout : stderr);
    return line.valid ? 0 : 2;
  }
  // Developers and tests keep the folder they start in (`lirko --here`). The
  // working folder is entered before the settings are read for the help link,
  // so that what reading them logs goes to its log.txt, not to the folder the
  // program was started from.
  if (!line.here &&
      !(lirko::platform::Enter_state_folder("") && lirko::platform::Enter_state_folder(Help_folder()))) {
    std::fputs("lirko: the working folder could not be made; log.txt goes to the current folder\n", stderr);
  }
  lirko::main_procedure::Run(line.song);
  return 0;
}
