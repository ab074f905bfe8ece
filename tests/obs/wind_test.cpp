#include "obs/wind.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/domain.h"
#include "model/grid_projection.h"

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
    EXPECT_NEAR(vz::grid_direction(c.dir, 0.0f, c.lon, d), c.expected, 2e-5)
        << c.dir << " at " << c.lon;
    // The grid's projection object turns alike, to the last bit.
    EXPECT_EQ(vz::grid_direction(c.dir, 0.0f, c.lon, vz::GridProjection(d)),
              vz::grid_direction(c.dir, 0.0f, c.lon, d));
  }
  // 180 / arccos(-1) in floats is one unit of the last place below 180 / pi
  // rounded to a float.
  EXPECT_EQ(vz::deg_per_rad(), 0x1.ca5dc0p+5f);
  EXPECT_NE(vz::deg_per_rad(), float(180.0 / M_PI));
}

// UTM grids turn by the meridian convergence of the point in the grid's
// zone: grid direction = observed - gamma, no hemisphere factor. The gammas
// are the exact transverse Mercator reference values of
// tests/model/transverse_mercator_test.cpp.
TEST(Wind, UtmGridDirectionByConvergence) {
  struct Case {
    int zone;
    bool south;
    float lat, lon, dir;
    double gamma;  // reference convergence, degrees
    const char* what;
  };
  const Case cases[] = {
      {33, false, 52.52f, 13.405f, 359.0f, -1.26585962, "west of the meridian, wrapped past 360"},
      {18, false, 40.5f, -73.5f, 90.0f, 0.974302283, "east of the meridian"},
      {32, false, 47.0f, 13.0f, 1.0f, 2.92764707, "zone 33 longitude on zone 32, wrapped below 0"},
      {56, true, -33.87f, 151.21f, 180.0f, 0.997808841, "southern, west of the meridian"},
      {23, true, -23.5f, -43.2f, 10.0f, -0.717950056, "southern, east of the meridian"},
      {1, false, 65.0f, 179.8f, 200.0f, -2.90072252, "across the date line"},
      {32, false, 0.0f, 9.0f, 360.0f, 0.0, "on the meridian: unturned"},
  };
  for (const Case& c : cases) {
    vz::Domain d;
    d.projection = vz::MapProjection::utm;
    d.utm_zone = c.zone;
    d.utm_south = c.south;
    d.clat = -50.0f;  // Lambert constants are not read on a UTM grid
    d.clon = 100.0f;
    d.cone_factor = 0.9f;
    double want = c.dir - c.gamma;
    if (want > 360.0) want -= 360.0;
    if (want < 0.0) want += 360.0;
    EXPECT_NEAR(vz::grid_direction(c.dir, c.lat, c.lon, d), want, 1e-4) << c.what;
    EXPECT_EQ(vz::grid_direction(c.dir, c.lat, c.lon, vz::GridProjection(d)),
              vz::grid_direction(c.dir, c.lat, c.lon, d)) << c.what;
  }
}

}  // namespace
