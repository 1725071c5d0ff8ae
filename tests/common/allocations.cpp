#include "tests/common/allocations.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local lirko::testing::Allocations counted;
}  // namespace

// Every allocation of the program goes through here; GCC takes the free of what
// the program's new gave for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (counting) {
    ++counted.calls;
    counted.bytes += size;
    counted.held += static_cast<long>(malloc_usable_size(p));
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (counting && p != nullptr) counted.held -= static_cast<long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace lirko::testing {

void Start_counting_allocations() {
  counted = {};
  counting = true;
}

Allocations Stop_counting_allocations() {
  counting = false;
  return counted;
}

}  // namespace lirko::testing
