// The lirko program: the working folder, the desktop host, then the main procedure.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/main_procedure.hpp"
#include "dialogs/registre_pkg.hpp"
#include "platform/system/process.hpp"
#include "platform/ui/hosts/host_qt.hpp"

namespace {

// The installed help, for the working folder's `help` link.
std::string Help_folder() {
  const std::string exedir = lirko::registre_pkg::Get_Exedir();
  return exedir.empty() ? exedir : exedir + "/help";
}

}  // namespace

int main(int argc, char** argv) {
  // Developers and tests keep the folder they start in (`lirko --here`).
  const bool here = argc > 1 && std::string_view(argv[1]) == "--here";
  if (!here && !lirko::platform::Enter_state_folder(Help_folder())) {
    std::fputs("lirko: the working folder could not be made; log.txt goes to the current folder\n", stderr);
  }
  lirko::platform::qt_host::Install(argc, argv);
  lirko::main_procedure::Run();
  return 0;
}
