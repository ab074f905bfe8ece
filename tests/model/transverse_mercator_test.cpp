#include <gtest/gtest.h>

#include <cmath>

#include "model/transverse_mercator.h"

namespace {

// Reference values: the exact (Gauss-Krüger) transverse Mercator computed
// independently of any series, by integrating the conformal map numerically
// in 30-digit arithmetic: northing + i easting is the integral of the radius
// of the parallel over the complex isometric latitude psi + i(lon - lon0),
// the latitude continued to complex values by Newton's method
// (tools/reference/transverse_mercator_reference.py). The convergence is
// minus the argument of the map's derivative. WGS-84, k0 = 0.9996, inputs
// rounded to float first as the program's inputs are.
struct UtmCase {
  float lat, lon;
  int zone;
  bool south;
  double easting, northing, gamma;
  const char* what;
};

const UtmCase kCases[] = {
    {0.0f, 9.0f, 32, false, 500000.0, 0.0, 0.0, "equator on the central meridian"},
    {52.52f, 13.405f, 33, false, 391779.242261, 5820072.210525, -1.26585962,
     "northern, west of the central meridian"},
    {40.5f, -73.5f, 18, false, 627103.087305, 4484335.401661, 0.974302283,
     "northern, east of the central meridian"},
    {60.0f, 11.0f, 32, false, 611544.041977, 6653097.435295, 1.73222756, "northern, east"},
    {78.22f, 15.65f, 33, false, 514813.517057, 8683004.289406, 0.636310931, "high latitude"},
    {-33.87f, 151.21f, 56, true, 334436.325149, 6250816.527072, 0.997808841,
     "southern, west of the central meridian"},
    {-23.5f, -43.2f, 23, true, 683801.006713, 7399977.123694, -0.717950056,
     "southern, east of the central meridian"},
    {-0.001f, 27.5f, 35, true, 555638.192436, 9999889.465711, -8.7268727e-6,
     "just south of the equator"},
    {-45.0f, 169.0f, 59, true, 342369.359270, 5015103.828728, 1.4145037, "southern, west"},
    {47.0f, 12.05f, 32, false, 731870.492636, 5209679.749351, 2.23161838,
     "zone 33 point in zone 32, 3.05 degrees east"},
    {47.0f, 13.0f, 32, false, 804085.242511, 5212933.243551, 2.92764707,
     "zone 33 point in zone 32, 4 degrees east"},
    {-31.0f, 5.9f, 32, true, 203986.924708, 6566271.168287, 1.59778057,
     "zone 31 point in zone 32, 3.1 degrees west, southern"},
    {65.0f, 179.8f, 1, false, 349149.261500, 7212273.791257, -2.90072252,
     "zone 60 point across the date line in zone 1"},
    {65.0f, -179.9f, 60, false, 646140.086804, 7212038.837156, 2.81005096,
     "zone 1 point across the date line in zone 60"},
};

TEST(TransverseMercator, UtmAgreesWithExactMapping) {
  for (const UtmCase& c : kCases) {
    const vz::PlanePoint p = vz::utm_forward(c.lat, c.lon, c.zone, c.south);
    EXPECT_NEAR(p.x, c.easting, 0.001) << c.what;
    EXPECT_NEAR(p.y, c.northing, 0.001) << c.what;
    EXPECT_NEAR(p.gamma, c.gamma, 1e-6) << c.what;
  }
}

// The convergence's sign follows the side of the central meridian and the
// hemisphere; mirrored points give mirrored positions.
TEST(TransverseMercator, SymmetryAboutMeridianAndEquator) {
  for (float dlon : {0.5f, 2.9f, 3.5f}) {
    const double lon0 = vz::utm_central_meridian(33);
    const float east = static_cast<float>(lon0 + dlon), west = static_cast<float>(lon0 - dlon);
    const vz::PlanePoint ne = vz::utm_forward(48.0f, east, 33, false);
    const vz::PlanePoint nw = vz::utm_forward(48.0f, west, 33, false);
    const vz::PlanePoint se = vz::utm_forward(-48.0f, east, 33, true);
    EXPECT_GT(ne.gamma, 0.0) << dlon;
    EXPECT_LT(nw.gamma, 0.0) << dlon;
    EXPECT_LT(se.gamma, 0.0) << dlon;
    EXPECT_NEAR(ne.x - 500000.0, 500000.0 - nw.x, 1e-6) << dlon;
    EXPECT_NEAR(ne.y, nw.y, 1e-6) << dlon;
    EXPECT_NEAR(ne.y, 10000000.0 - se.y, 1e-6) << dlon;
    EXPECT_NEAR(ne.gamma, -se.gamma, 1e-12) << dlon;
  }
}

// At the pole the northing is k0 times the WGS-84 quarter meridian,
// 10 001 965.729 m, and nothing blows up.
TEST(TransverseMercator, Pole) {
  const vz::PlanePoint p = vz::utm_forward(90.0f, 20.0f, 33, false);
  EXPECT_NEAR(p.x, 500000.0, 0.001);
  EXPECT_NEAR(p.y, 0.9996 * 10001965.729, 0.001);
  EXPECT_TRUE(std::isfinite(p.gamma));
}

// The worked example of the ellipsoidal transverse Mercator in Snyder, Map
// Projections - A Working Manual (USGS Professional Paper 1395): Clarke 1866
// (a = 6378206.4 m, e^2 = 0.00676866), k0 = 0.9996, central meridian 75 W,
// 40 30' N 73 30' W gives x = 127 106.5 m, y = 4 484 124.4 m (published to
// a decimetre).
TEST(TransverseMercator, PublishedWorkedExampleOnClarke1866) {
  const double f = 1.0 - std::sqrt(1.0 - 0.00676866);
  const vz::TransverseMercator clarke(6378206.4, f, 0.9996);
  const vz::PlanePoint p = clarke.forward(-75.0, 40.5, -73.5);
  EXPECT_NEAR(p.x, 127106.5, 0.05);
  EXPECT_NEAR(p.y, 4484124.4, 0.05);
}

TEST(TransverseMercator, Zones) {
  EXPECT_EQ(vz::utm_central_meridian(1), -177.0);
  EXPECT_EQ(vz::utm_central_meridian(31), 3.0);
  EXPECT_EQ(vz::utm_central_meridian(60), 177.0);
  EXPECT_FALSE(vz::utm_zone_valid(0));
  EXPECT_TRUE(vz::utm_zone_valid(1));
  EXPECT_TRUE(vz::utm_zone_valid(60));
  EXPECT_FALSE(vz::utm_zone_valid(61));
  EXPECT_FALSE(vz::utm_zone_valid(-5));
}

}  // namespace
