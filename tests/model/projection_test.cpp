// The Lambert conformal projection: reference positions, the date line, the
// cone factor, and the precomputed projection against the one-shot steps.
#include "model/projection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Within a few units of the sixth significant digit of the reference value.
void near6(float got, double want, const char* what, int row) {
  const double tol = want == 0.0 ? 1e-4 : 5e-6 * std::fabs(want) + 1e-9;
  EXPECT_NEAR(got, want, tol) << what << " row " << row;
}

TEST(Projection, ReferenceTable) {
  struct Row {
    float phic, xlonc, t1, t2, xlon, ylat;
    double x, y;
  };
  const Row rows[] = {
      {40, -97, 33, 45, -90, 35, 634.961, -528.755},
      {40, -97, 33, 45, -97, 40, 0.0, 0.0},
      {40, -97, 33, 45, -100, 45, -235.800, 557.918},
      {-30, 150, -20, -40, 155, -35, 449.911, -557.935},
      {40, -97, 45, 45, -90, 35, 646.013, -532.733},    // one true latitude
      {40, -97, 100, 0, -90, 35, 625.055, -514.894},    // 60 and 30 stand in
  };
  int n = 0;
  for (const Row& r : rows) {
    ++n;
    float x = 1e9f, y = 1e9f;
    vz::lcpgeo(r.phic, r.xlonc, r.t1, r.t2, x, y, r.xlon, r.ylat);
    near6(x, r.x, "xloc", n);
    near6(y, r.y, "yloc", n);
  }
}

TEST(Projection, OriginMapsToZero) {
  float x = 1, y = 1;
  vz::lcpgeo(-30, 150, -20, -40, x, y, 150, -30);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

// Longitude differences wrap across the date line: 175 to -175 is 10 degrees
// east, -175 to 175 is 10 degrees west.
TEST(Projection, DateLineWrap) {
  float xe, ye, xw, yw, x10, y10, xm10, ym10;
  vz::lcpgeo(40, 175, 33, 45, xe, ye, -175, 45);
  vz::lcpgeo(40, 0, 33, 45, x10, y10, 10, 45);
  vz::lcpgeo(40, -175, 33, 45, xw, yw, 175, 45);
  vz::lcpgeo(40, 0, 33, 45, xm10, ym10, -10, 45);
  EXPECT_EQ(xe, x10);
  EXPECT_EQ(ye, y10);
  EXPECT_GT(xe, 0.0f);
  EXPECT_EQ(xw, xm10);
  EXPECT_EQ(yw, ym10);
  EXPECT_LT(xw, 0.0f);
  EXPECT_LT(std::fabs(xe), 1000.0f);  // not the far side of the cone
}

TEST(Projection, ConeFactor) {
  near6(vz::cone_factor(33, 45), 0.630478, "33/45", 1);
  near6(vz::cone_factor(45, 45), 0.707107, "45/45", 2);
  near6(vz::cone_factor(45, 45.05f), 0.707107, "45/45.05", 3);
  near6(vz::cone_factor(-20, -40), 0.502576, "-20/-40", 4);
}

// The documented steps in one go, every constant recomputed for the point:
// what lcpgeo computed before its constants were kept per grid.
void one_shot(float phic, float xlonc, float truelat1, float truelat2, float& xloc, float& yloc,
              float xlon, float ylat) {
  const float d = 0.017453292f;
  const float s = phic < 0.0f ? -1.0f : 1.0f;
  float pole = 90.0f;
  if (std::fabs(truelat1) > 90.0f) {
    truelat1 = 60.0f * s;
    truelat2 = 30.0f * s;
  }
  float n;
  if (truelat1 == truelat2) {
    n = std::sin(truelat2 * d);
  } else {
    float num = std::log10(std::cos(truelat1 * d)) - std::log10(std::cos(truelat2 * d));
    float den = std::log10(std::tan((45.0f - s * truelat1 * 0.5f) * d)) -
                std::log10(std::tan((45.0f - s * truelat2 * 0.5f) * d));
    n = num / den;
  }
  float psi = (90.0f - s * truelat1) * d;
  if (phic < 0.0f) {
    psi = -psi;
    pole = -90.0f;
  }
  float y0 = -(std::sin(psi) * (6370.0f / n) *
               std::pow(std::tan((pole - phic) * d * 0.5f) / std::tan(psi * 0.5f), n));
  float delta = xlon - xlonc;
  if (delta > 180.0f) delta = delta - 360.0f;
  if (delta < -180.0f) delta = delta + 360.0f;
  float theta = delta * n * d;
  float r = -(std::sin(psi) * (6370.0f / n) *
              std::pow(std::tan((pole - ylat) * d * 0.5f) / std::tan(psi * 0.5f), n));
  float x = phic < 0.0f ? r * std::sin(theta) : -(r * std::sin(theta));
  float y = r * std::cos(theta);
  xloc = x;
  yloc = y - y0;
}

// Grids of both hemispheres, one true latitude, degenerate true latitudes, an
// origin on the date line; points over the whole globe, across the date line
// and up to the poles: every position the same to the last bit.
TEST(Projection, PrecomputedConstantsGiveTheSameBits) {
  struct Grid {
    float clat, clon, tlat1, tlat2;
  };
  const Grid grids[] = {
      {40.0f, -97.0f, 33.0f, 45.0f},   {-30.0f, 150.0f, -20.0f, -40.0f},
      {40.0f, -97.0f, 45.0f, 45.0f},   {40.0f, -97.0f, 100.0f, 0.0f},
      {-45.5f, 179.9f, -95.0f, -10.0f}, {61.25f, 12.3f, 55.5f, 65.75f},
      {0.0f, 0.0f, 30.0f, 60.0f},      {25.0f, -180.0f, 20.0f, 30.0f},
  };
  long compared = 0;
  for (const Grid& g : grids) {
    const vz::LambertConformal proj(g.clat, g.clon, g.tlat1, g.tlat2);
    for (float lat = -89.75f; lat < 90.0f; lat += 0.8125f)
      for (float lon = -359.5f; lon <= 360.0f; lon += 1.4375f) {
        float xr = 0, yr = 0, xp = 0, yp = 0, xl = 0, yl = 0;
        one_shot(g.clat, g.clon, g.tlat1, g.tlat2, xr, yr, lon, lat);
        proj.to_plane(lon, lat, xp, yp);
        vz::lcpgeo(g.clat, g.clon, g.tlat1, g.tlat2, xl, yl, lon, lat);
        ASSERT_EQ(std::bit_cast<uint32_t>(xp), std::bit_cast<uint32_t>(xr))
            << g.clat << " " << g.clon << " at " << lat << " " << lon;
        ASSERT_EQ(std::bit_cast<uint32_t>(yp), std::bit_cast<uint32_t>(yr))
            << g.clat << " " << g.clon << " at " << lat << " " << lon;
        ASSERT_EQ(std::bit_cast<uint32_t>(xl), std::bit_cast<uint32_t>(xr))
            << g.clat << " " << g.clon << " at " << lat << " " << lon;
        ASSERT_EQ(std::bit_cast<uint32_t>(yl), std::bit_cast<uint32_t>(yr))
            << g.clat << " " << g.clon << " at " << lat << " " << lon;
        ++compared;
      }
  }
  EXPECT_GT(compared, 8L * 200 * 400);
}

}  // namespace
