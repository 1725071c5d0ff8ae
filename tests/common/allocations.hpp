// Counts what one thread allocates through operator new, to hold the paths
// that must not allocate (the tick, the capture handler) and the memory a
// read song keeps. A test program that uses it replaces operator new for all
// its tests.
#pragma once

#include <cstddef>

namespace lirko::testing {

struct Allocations {
  long calls = 0;
  std::size_t bytes = 0;  // asked for
  long held = 0;          // taken less given back, in usable bytes
};

// Starts counting this thread's allocations from zero.
void Start_counting_allocations();
// Stops counting; what this thread allocated since the start.
Allocations Stop_counting_allocations();

}  // namespace lirko::testing
