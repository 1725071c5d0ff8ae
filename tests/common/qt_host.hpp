// Puts the Qt host in charge for a test (QT_QPA_PLATFORM=offscreen is set for
// every test); Qt keeps the arguments it is given for its whole life.
#pragma once

#include "platform/ui/hosts/host_qt.hpp"

namespace lirko::testing {

inline void Install_qt_host() {
  static int argc = 1;
  static char name[] = "lirko-tests";
  static char* argv[] = {name, nullptr};
  platform::qt_host::Install(argc, argv);
}

}  // namespace lirko::testing
