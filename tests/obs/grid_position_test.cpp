// Grid positions from the precomputed projection against lcpgeo point by point.
#include "obs/grid_position.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "model/domain.h"
#include "model/projection.h"

namespace {

// The placement's positions are lcpgeo's, then (x - x0mm5) / deltax + 1 and
// (y - y0mm5) / deltax + 1, to the last bit; a copy of the grid record is
// kept, so a later change to the record does not move the placement.
TEST(GridPosition, SameBitsAsLcpgeoPerPoint) {
  struct Grid {
    float clat, clon, tlat1, tlat2, x0, y0, dx;
  };
  const Grid grids[] = {
      {40.0f, -97.0f, 33.0f, 45.0f, -120.0f, -100.0f, 4.0f},
      {-30.0f, 150.0f, -20.0f, -40.0f, -1000.0f, -800.0f, 12.0f},
      {55.0f, 10.0f, 55.0f, 55.0f, -31.4f, 17.25f, 1.333f},
  };
  for (const Grid& g : grids) {
    vz::Domain d;
    d.clat = g.clat;
    d.clon = g.clon;
    d.tlat1 = g.tlat1;
    d.tlat2 = g.tlat2;
    d.x0mm5 = g.x0;
    d.y0mm5 = g.y0;
    d.deltax = g.dx;
    const vz::GridPlacement place(d);
    d.x0mm5 = 0.0f;  // the placement keeps its own copy
    d.clat = -g.clat;
    for (float lat = g.clat - 10.0f; lat <= g.clat + 10.0f; lat += 0.37f)
      for (float lon = g.clon - 15.0f; lon <= g.clon + 15.0f; lon += 0.53f) {
        float x = 0, y = 0;
        vz::lcpgeo(g.clat, g.clon, g.tlat1, g.tlat2, x, y, lon, lat);
        const float ri = (x - g.x0) / g.dx + 1.0f;
        const float rj = (y - g.y0) / g.dx + 1.0f;
        const vz::GridPos p = place.at(lat, lon);
        ASSERT_EQ(std::bit_cast<uint32_t>(p.ri), std::bit_cast<uint32_t>(ri)) << lat << " " << lon;
        ASSERT_EQ(std::bit_cast<uint32_t>(p.rj), std::bit_cast<uint32_t>(rj)) << lat << " " << lon;
      }
  }
}

}  // namespace

// UTM grids: positions from the exact transverse Mercator reference values of
// tests/model/transverse_mercator_test.cpp (a numerical integration of the
// conformal map, no series), on grids whose origin is in UTM metres with the
// false easting and, south of the equator, the false northing. A point is
// placed in the grid's own zone even where its longitude lies in the next.
TEST(GridPosition, UtmAgreesWithReferenceToAThousandthOfACell) {
  struct Case {
    int zone;
    bool south;
    float x0, y0, dx;  // south-west grid point and spacing, metres
    float lat, lon;
    double easting, northing;  // reference, metres
    const char* what;
  };
  const Case cases[] = {
      {33, false, 300000.0f, 5700000.0f, 4000.0f, 52.52f, 13.405f, 391779.242261, 5820072.210525,
       "northern"},
      {32, false, 700000.0f, 5200000.0f, 1000.0f, 47.0f, 12.05f, 731870.492636, 5209679.749351,
       "longitude of zone 33 on a zone 32 grid"},
      {32, false, 700000.0f, 5200000.0f, 1000.0f, 47.0f, 13.0f, 804085.242511, 5212933.243551,
       "4 degrees east of the central meridian"},
      {56, true, 190000.0f, 6180000.0f, 250.0f, -33.87f, 151.21f, 334436.325149, 6250816.527072,
       "southern, 250 m cells"},
      {23, true, 600000.0f, 7300000.0f, 12000.0f, -23.5f, -43.2f, 683801.006713, 7399977.123694,
       "southern, east of the central meridian"},
      {32, true, 150000.0f, 6500000.0f, 2000.0f, -31.0f, 5.9f, 203986.924708, 6566271.168287,
       "longitude of zone 31 on a southern zone 32 grid"},
      {1, false, 300000.0f, 7100000.0f, 5000.0f, 65.0f, 179.8f, 349149.261500, 7212273.791257,
       "across the date line"},
  };
  for (const Case& c : cases) {
    vz::Domain d;
    d.projection = vz::MapProjection::utm;
    d.utm_zone = c.zone;
    d.utm_south = c.south;
    d.x0_m = c.x0;
    d.y0_m = c.y0;
    d.spacing_m = c.dx;
    d.x0mm5 = c.x0 * 0.001f;
    d.y0mm5 = c.y0 * 0.001f;
    d.deltax = c.dx * 0.001f;
    const vz::GridPos p = vz::GridPlacement(d).at(c.lat, c.lon);
    EXPECT_NEAR(p.ri, (c.easting - c.x0) / c.dx + 1.0, 0.001) << c.what;
    EXPECT_NEAR(p.rj, (c.northing - c.y0) / c.dx + 1.0, 0.001) << c.what;
  }
}
