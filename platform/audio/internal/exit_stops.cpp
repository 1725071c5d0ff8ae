#include "platform/audio/internal/exit_stops.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/ui/internal/host.hpp"

namespace lirko::platform::exit_stops {
namespace {

struct Stops {
  std::mutex lock;
  std::vector<void (*)()> all;
  bool hooked = false;
};

// Made before the exit hook is registered, so destroyed after it ran.
Stops& The_stops() {
  static Stops stops;
  return stops;
}

void Run_all() {
  std::vector<void (*)()> all;
  {
    auto& stops = The_stops();
    std::lock_guard guard(stops.lock);
    all = stops.all;
  }
  for (auto stop = all.rbegin(); stop != all.rend(); ++stop) (*stop)();
}

}  // namespace

void Add(void (*stop)()) {
  auto& stops = The_stops();
  std::lock_guard guard(stops.lock);
  if (std::find(stops.all.begin(), stops.all.end(), stop) != stops.all.end()) return;
  if (!stops.hooked) {
    stops.hooked = true;
    // Statics are destroyed in the reverse order of their making, and a hook
    // registered after an object was made runs before that object goes:
    // asking for the host makes the window manager first.
    Current_host();
    std::atexit(Run_all);
  }
  stops.all.push_back(stop);
}

}  // namespace lirko::platform::exit_stops
