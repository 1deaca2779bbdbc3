#include "disks/fat/fat_time.h"

namespace qv::fat {
namespace {

// Days since 1970-01-01 to a civil date, proleptic Gregorian (the
// well-known algorithm of Howard Hinnant's date library, public domain).
CivilTime civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

}  // namespace

DosStamp dosStampOf(const CivilTime& t) {
  DosStamp stamp;
  stamp.date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  stamp.time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return stamp;
}

CivilTime civilTimeOf(DosStamp stamp) {
  CivilTime t;
  t.year = 1980 + (stamp.date >> 9);
  t.month = (stamp.date >> 5) & 0x0F;
  t.day = stamp.date & 0x1F;
  t.hour = stamp.time >> 11;
  t.minute = (stamp.time >> 5) & 0x3F;
  t.second = (stamp.time & 0x1F) * 2;
  return t;
}

DosStamp dosStampFromUnix(std::int64_t seconds) {
  constexpr std::int64_t kFirst = 315532800;  // 1980-01-01 00:00:00 UTC
  constexpr std::int64_t kLast = 4354819198;  // 2107-12-31 23:59:58 UTC
  if (seconds < kFirst) seconds = kFirst;
  if (seconds > kLast) seconds = kLast;
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  CivilTime t = civilFromDays(days);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return dosStampOf(t);
}

}  // namespace qv::fat
