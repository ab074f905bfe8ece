// The grid code every model format shares: values between cell centres.
// (The station box is tested with the grid set-up, tests/model/calmet/header_test.cpp.)
#include "model/grid.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace {

TEST(Interp, CellCentresAndBetween) {
  const int nx = 10, ny = 12;
  std::vector<float> a(nx * ny);
  auto at = [&](int i, int j) -> float& { return a[std::size_t(i - 1 + nx * (j - 1))]; };
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) at(i, j) = float(i * i + 7 * j);
  float out = 0;
  out = vz::interp(5.0f, 7.0f, nx, ny, a.data());  // site at 5.5, 7.5
  EXPECT_EQ(out, at(5, 7));
  out = vz::interp(5.25f, 7.0f, nx, ny, a.data());  // site at 5.75, 7.5
  EXPECT_EQ(out, at(5, 7) + (at(6, 7) - at(5, 7)) * 0.25f);
  out = vz::interp(8.0f, 10.0f, nx, ny, a.data());  // the last usable corner
  EXPECT_EQ(out, at(8, 10));

  // Corners 1, 3 (east), 5 (north), 11: 1.5 along the south edge, 6.5 along
  // the north edge, 4.0 half way up.
  const float b[] = {1, 3, 0, 0, 5, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out = vz::interp(1.25f, 1.5f, 4, 4, b);
  EXPECT_EQ(out, 4.0f);
}

TEST(Interp, OutsideTheUsableGridIsMissing) {
  const int nx = 10, ny = 12;
  std::vector<float> a(nx * ny, 3.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float ri, rj;
    int nx, ny;
    bool inside;
  };
  const Case cases[] = {
      {8.99f, 5.0f, nx, ny, true},   {9.0f, 5.0f, nx, ny, false},  // between the last two centres
      {9.7f, 5.0f, nx, ny, false},   {1.0f, 5.0f, nx, ny, true},
      {0.99f, 5.0f, nx, ny, false},  {-0.3f, 5.0f, nx, ny, false},  // truncates to 0
      {5.0f, 10.9f, nx, ny, true},   {5.0f, 11.0f, nx, ny, false},
      {5.0f, 0.5f, nx, ny, false},   {nan, 5.0f, nx, ny, false},
      {5.0f, 1e30f, nx, ny, false},  {-1e30f, 5.0f, nx, ny, false},
      {1.0f, 1.0f, 3, 3, true},      {1.99f, 1.99f, 3, 3, true},  // nx = 3: only ii = 1
      {2.0f, 1.0f, 3, 3, false},     {1.0f, 1.0f, 2, 2, false},   // nx = 2: nothing
  };
  for (const Case& c : cases) {
    float out = 0;
    out = vz::interp(c.ri, c.rj, c.nx, c.ny, a.data());
    EXPECT_EQ(out, c.inside ? 3.0f : -999.0f) << c.ri << " " << c.rj << " nx " << c.nx;
  }
}

}  // namespace
