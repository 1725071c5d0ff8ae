// Settings store texts for tests that need the store in a given state.
#pragma once

#include <string>

namespace lirko::testing {

// A store as large as a store may be (1 MiB), all of it one value under a key of
// its own: the program's settings no longer fit into it.
inline std::string Full_settings_store() {
  const std::string head = "lirko-registry 1\nkey \"HKEY_USERS\\\\Pad\"\nvalue \"Pad\" REG_SZ \"";
  return head + std::string((1u << 20) - head.size() - 2, 'a') + "\"\n";
}

}  // namespace lirko::testing
