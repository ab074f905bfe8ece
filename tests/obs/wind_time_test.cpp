#include <gtest/gtest.h>

#include <cmath>

#include "app/run.h"
#include "obs/local_time.h"
#include "obs/wind.h"

namespace {

TEST(Wind, GridDirection) {
  struct Case {
    float clat, clon, cone, dir, lon, expected;
  };
  const Case cases[] = {
      {40, -97, 0.7f, 5, -87, 358},     // turned below 0, wrapped
      {40, -97, 0.7f, 355, -107, 2},    // turned above 360, wrapped
      {-30, 150, 0.7f, 5, 160, 12},     // southern grid turns the other way
      {40, 175, 0.5f, 90, -175, 85},    // across the date line: 10 degrees east
      {40, -175, 0.5f, 90, 175, 95},    // and 10 degrees west
      {40, -97, 0.7f, 360, -97, 360},   // 360 stays
      {40, -97, 0.7f, 0, -97, 0},
  };
  for (const Case& c : cases) {
    vz::Domain d;
    d.clat = c.clat;
    d.clon = c.clon;
    d.cone_factor = c.cone;
    EXPECT_NEAR(vz::grid_direction(c.dir, c.lon, d), c.expected, 2e-5)
        << c.dir << " at " << c.lon;
  }
  // 180 / arccos(-1) in floats is one unit of the last place below 180 / pi
  // rounded to a float.
  EXPECT_EQ(vz::deg_per_rad(), 0x1.ca5dc0p+5f);
  EXPECT_NE(vz::deg_per_rad(), float(180.0 / M_PI));
}

TEST(LocalTime, ShiftAndStamp) {
  struct Case {
    int y, m, d, h, tz;
    int64_t stamp;
  };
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
