// DOS dates and times as directory entries pack them, and their making
// from a time in seconds since 1970 (UTC), with no help from the host.
#pragma once

#include <cstdint>

namespace qv::fat {

struct DosStamp {
  std::uint16_t date = (1 << 5) | 1;  // 1980-01-01
  std::uint16_t time = 0;
};

struct CivilTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// DOS keeps even seconds from 1980 to 2107: earlier times give 1980-01-01
// 00:00:00, later ones 2107-12-31 23:59:58, an odd second the one before.
DosStamp dosStampFromUnix(std::int64_t seconds);
DosStamp dosStampOf(const CivilTime& time);
CivilTime civilTimeOf(DosStamp stamp);

}  // namespace qv::fat
