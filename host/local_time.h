// The host clock as DOS keeps time: the local date and time, to the
// second. One implementation per platform.
#pragma once

#include <cstdint>

namespace qv::host {

struct LocalTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The local time of `seconds` since 1970 (UTC); of the clock's now.
LocalTime localTimeOf(std::int64_t seconds);
LocalTime localTimeNow();

}  // namespace qv::host
