// Wall-clock time for timestamps.
#pragma once

namespace lirko::platform {

struct Local_time {
  int year;
  int month;
  int day;
  long milliseconds;  // time of day in whole milliseconds (rounded down), below 86400000
};

// Any thread.
Local_time Local_now();

}  // namespace lirko::platform
