#include <time.h>

#include "host/local_time.h"

namespace qv::host {

LocalTime localTimeOf(std::int64_t seconds) {
  const __time64_t at = seconds;
  struct tm t {};
  if (::_localtime64_s(&t, &at) != 0) return {};
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

LocalTime localTimeNow() { return localTimeOf(static_cast<std::int64_t>(::_time64(nullptr))); }

}  // namespace qv::host
