#include <gtest/gtest.h>

#include <cmath>

#include "model/projection.h"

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
    vz::lcpgeo(0, r.phic, r.xlonc, r.t1, r.t2, x, y, r.xlon, r.ylat);
    near6(x, r.x, "xloc", n);
    near6(y, r.y, "yloc", n);
  }
}

TEST(Projection, OriginMapsToZero) {
  float x = 1, y = 1;
  vz::lcpgeo(0, -30, 150, -20, -40, x, y, 150, -30);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

// Longitude differences wrap across the date line: 175 to -175 is 10 degrees
// east, -175 to 175 is 10 degrees west.
TEST(Projection, DateLineWrap) {
  float xe, ye, xw, yw, x10, y10, xm10, ym10;
  vz::lcpgeo(0, 40, 175, 33, 45, xe, ye, -175, 45);
  vz::lcpgeo(0, 40, 0, 33, 45, x10, y10, 10, 45);
  vz::lcpgeo(0, 40, -175, 33, 45, xw, yw, 175, 45);
  vz::lcpgeo(0, 40, 0, 33, 45, xm10, ym10, -10, 45);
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

}  // namespace
