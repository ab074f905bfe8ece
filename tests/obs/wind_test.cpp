#include "obs/wind.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/domain.h"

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

}  // namespace
