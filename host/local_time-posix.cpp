#include <time.h>

#include "host/local_time.h"

namespace qv::host {

LocalTime localTimeOf(std::int64_t seconds) {
  const time_t at = static_cast<time_t>(seconds);
  struct tm t {};
  if (!::localtime_r(&at, &t)) return {};
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

LocalTime localTimeNow() { return localTimeOf(static_cast<std::int64_t>(::time(nullptr))); }

}  // namespace qv::host
