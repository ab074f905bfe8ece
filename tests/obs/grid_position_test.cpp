// Grid positions from the precomputed projection against lcpgeo point by point.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "model/domain.h"
#include "model/projection.h"
#include "obs/grid_position.h"

namespace {

uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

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
        vz::lcpgeo(0, g.clat, g.clon, g.tlat1, g.tlat2, x, y, lon, lat);
        const float ri = (x - g.x0) / g.dx + 1.0f;
        const float rj = (y - g.y0) / g.dx + 1.0f;
        const vz::GridPos p = place.at(lat, lon);
        ASSERT_EQ(bits(p.ri), bits(ri)) << lat << " " << lon;
        ASSERT_EQ(bits(p.rj), bits(rj)) << lat << " " << lon;
      }
  }
}

}  // namespace
