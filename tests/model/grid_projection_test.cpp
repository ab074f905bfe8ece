// The projection object of a grid: its forward call against the one-shot
// projections it is built on, to the last bit, and its grid positions and
// turning against the forward call.
#include "model/grid_projection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "model/domain.h"
#include "model/projection.h"
#include "model/transverse_mercator.h"

namespace {

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// A grid of each projection and hemisphere, and points around its origin:
// beyond the grid, across the date line for the grid at 175 E.
struct Grid {
  bool utm;
  float clat, clon, tlat1, tlat2;  // Lambert grids
  int zone;                        // UTM grids
  bool south;
  float x0_m, y0_m, dx_m;          // south-west grid point and spacing, metres
  const char* what;
};
const Grid kGrids[] = {
    {false, 40.0f, -97.0f, 33.0f, 45.0f, 0, false, -1000000.0f, -800000.0f, 12000.0f, "Lambert"},
    {false, -30.0f, 150.0f, -20.0f, -40.0f, 0, false, -500000.0f, -400000.0f, 4000.0f,
     "Lambert south of the equator"},
    {false, 45.0f, 175.0f, 45.0f, 45.0f, 0, false, -31400.0f, 17250.0f, 1333.0f,
     "Lambert with one true latitude, across the date line"},
    {true, 0, 0, 0, 0, 33, false, 300000.0f, 5700000.0f, 4000.0f, "UTM"},
    {true, 0, 0, 0, 0, 56, true, 190000.0f, 6180000.0f, 250.0f, "UTM south"},
};

vz::Domain domain_of(const Grid& g) {
  vz::Domain d;
  d.projection = g.utm ? vz::MapProjection::utm : vz::MapProjection::lambert;
  d.clat = g.clat;
  d.clon = g.clon;
  d.tlat1 = g.tlat1;
  d.tlat2 = g.tlat2;
  d.cone_factor = vz::cone_factor(g.tlat1, g.tlat2);
  d.utm_zone = g.zone;
  d.utm_south = g.south;
  d.x0_m = g.x0_m;
  d.y0_m = g.y0_m;
  d.spacing_m = g.dx_m;
  d.x0mm5 = g.x0_m * 0.001f;
  d.y0mm5 = g.y0_m * 0.001f;
  d.deltax = g.dx_m * 0.001f;
  return d;
}

// Points of the sweep round a grid's centre (UTM: the zone's central meridian).
template <typename F>
void sweep(const Grid& g, F&& f) {
  const float lat0 = g.utm ? (g.south ? -34.0f : 52.0f) : g.clat;
  const float lon0 = g.utm ? float(vz::utm_central_meridian(g.zone)) : g.clon;
  for (float lat = lat0 - 8.0f; lat <= lat0 + 8.0f; lat += 0.73f)
    for (float lon = lon0 - 9.0f; lon <= lon0 + 9.0f; lon += 0.61f) f(lat, lon);
}

TEST(GridProjection, ForwardIsTheProjectionOfTheGridToTheLastBit) {
  for (const Grid& g : kGrids) {
    vz::Domain d = domain_of(g);
    const vz::GridProjection projection(d);
    d = vz::Domain{};  // the object keeps what it needs of the record
    sweep(g, [&](float lat, float lon) {
      const vz::ProjectedPoint p = projection.forward(lat, lon);
      if (g.utm) {
        const vz::PlanePoint want = vz::utm_forward(lat, lon, g.zone, g.south);
        ASSERT_EQ(p.x, want.x) << g.what << " " << lat << " " << lon;
        ASSERT_EQ(p.y, want.y) << g.what << " " << lat << " " << lon;
        ASSERT_EQ(bits(p.north), bits(float(want.gamma))) << g.what << " " << lat << " " << lon;
      } else {
        float x = 0, y = 0;
        vz::lcpgeo(g.clat, g.clon, g.tlat1, g.tlat2, x, y, lon, lat);
        ASSERT_EQ(p.x, double(x) * 1000.0) << g.what << " " << lat << " " << lon;
        ASSERT_EQ(p.y, double(y) * 1000.0) << g.what << " " << lat << " " << lon;
        // The cone rule: the longitude from clon, folded, times the cone
        // factor, negated south of the equator.
        float dlon = lon - g.clon;
        if (dlon > 180.0f) dlon -= 360.0f;
        if (dlon < -180.0f) dlon += 360.0f;
        const float want = dlon * vz::cone_factor(g.tlat1, g.tlat2) * (g.clat >= 0 ? 1.0f : -1.0f);
        ASSERT_EQ(bits(p.north), bits(want)) << g.what << " " << lat << " " << lon;
      }
    });
  }
}

// Grid positions and the angle alone agree with the forward call: Lambert in
// float km, UTM in double metres, as the placements always were.
TEST(GridProjection, GridPointAndNorthFollowTheForwardCall) {
  for (const Grid& g : kGrids) {
    const vz::Domain d = domain_of(g);
    const vz::GridProjection projection(d);
    const vz::GridNorth north(d);
    sweep(g, [&](float lat, float lon) {
      const vz::ProjectedPoint p = projection.forward(lat, lon);
      const vz::GridPoint at = projection.grid_point(lat, lon);
      float ri, rj;
      if (g.utm) {
        ri = float((p.x - double(d.x0_m)) / double(d.spacing_m) + 1.0);
        rj = float((p.y - double(d.y0_m)) / double(d.spacing_m) + 1.0);
      } else {
        ri = (float(p.x / 1000.0) - d.x0mm5) / d.deltax + 1.0f;
        rj = (float(p.y / 1000.0) - d.y0mm5) / d.deltax + 1.0f;
      }
      ASSERT_EQ(bits(at.ri), bits(ri)) << g.what << " " << lat << " " << lon;
      ASSERT_EQ(bits(at.rj), bits(rj)) << g.what << " " << lat << " " << lon;
      ASSERT_EQ(bits(projection.grid_north(lat, lon)), bits(p.north)) << g.what;
      ASSERT_EQ(bits(north.at(lat, lon)), bits(p.north)) << g.what;
    });
  }
}

}  // namespace
