#include "disks/fat/fat_time.h"

#include <gtest/gtest.h>

namespace qv::fat {
namespace {

struct TimeCase {
  std::int64_t seconds;
  CivilTime expected;
};

TEST(FatTime, SecondsSince1970BecomeDosStamps) {
  const TimeCase cases[] = {
      {315532800, {1980, 1, 1, 0, 0, 0}},                // the first DOS time
      {0, {1980, 1, 1, 0, 0, 0}},                        // before it: the first
      {-86400, {1980, 1, 1, 0, 0, 0}},                   // and before 1970 too
      {951782399, {2000, 2, 28, 23, 59, 58}},            // an odd second: the even one before
      {951782400, {2000, 2, 29, 0, 0, 0}},               // a leap day of a century
      {1798194642, {2026, 12, 25, 10, 30, 42}},          //
      {4354819198, {2107, 12, 31, 23, 59, 58}},          // the last DOS time
      {4354819199 + 86400, {2107, 12, 31, 23, 59, 58}},  // after it: the last
  };
  for (const TimeCase& c : cases) {
    const CivilTime t = civilTimeOf(dosStampFromUnix(c.seconds));
    EXPECT_EQ(t.year, c.expected.year) << c.seconds;
    EXPECT_EQ(t.month, c.expected.month) << c.seconds;
    EXPECT_EQ(t.day, c.expected.day) << c.seconds;
    EXPECT_EQ(t.hour, c.expected.hour) << c.seconds;
    EXPECT_EQ(t.minute, c.expected.minute) << c.seconds;
    EXPECT_EQ(t.second, c.expected.second) << c.seconds;
  }
}

}  // namespace
}  // namespace qv::fat
