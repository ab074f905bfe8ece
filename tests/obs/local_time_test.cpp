/*
 * Checks the shift of a UTC date and hour to local time, given as a year, day of the year and hour
 * packed into one sortable stamp, corrupt dates included.
 */
#include "obs/local_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(LocalTime, ShiftAndStamp) {
  struct Case {
    int y, m, d, h, tz;
    int64_t stamp;
  };
  // UTC 2009/1/1 02 less 5 hours is 21 on day 366 of leap year 2008: 200836621.
  const Case cases[] = {
      {2009, 1, 1, 2, -5, 200836621},  {2008, 1, 1, 2, -5, 200736521},
      {2008, 3, 2, 3, -5, 200806122},  {2008, 7, 2, 14, -5, 200818409},
      {2008, 12, 31, 22, 3, 200900101}, {2007, 12, 31, 23, 1, 200800100},
      {2008, 2, 28, 23, 1, 200806000}, {2008, 7, 1, 0, 0, 200818300},
  };
  for (const Case& c : cases) {
    const vz::ObsTime t = vz::obs_local_time(c.y, c.m, c.d, c.h, c.tz);
    EXPECT_EQ(t.stamp, c.stamp) << c.y << "/" << c.m << "/" << c.d << " " << c.h;
    EXPECT_EQ(t.stamp, int64_t(t.year) * 100000 + t.day * 100 + t.hour);
  }
  // A corrupt year compares beyond any period instead of wrapping round.
  EXPECT_GT(vz::obs_local_time(2000000000, 1, 1, 0, 0).stamp, int64_t(999936623));
  EXPECT_LT(vz::obs_local_time(-2000000000, 99999999, 1, 0, -5).stamp, 0);
}

}  // namespace
