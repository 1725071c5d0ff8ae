/*
 * Reads the realtime clock and splits it into the local calendar date and the milliseconds since
 * local midnight.
 */
#include "platform/base/clock.hpp"

#include <time.h>

namespace lirko::platform {

Local_time Local_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // Nanoseconds are divided down, never rounded up: 01:02:03 plus 456789000 ns gives 3723000 + 456
  // = 3723456.
  const long milliseconds = (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 1000L +
                            now.tv_nsec / 1000000L;
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, milliseconds};
}

}  // namespace lirko::platform
