#include "stats/mixing_ratio.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Hand-worked mixing ratios, one for each source of the pressure.
TEST(MixingRatio, HandWorkedForEachSourceOfPressure) {
  // Dew point 15 C at a station pressure of 985 hPa: e = 6.1078 x
  // 10^(112.5 / 252.5) = 17.0384 hPa, w = 622 e / (985 - e) = 10.9487 g/kg.
  const double e_dew = vapour_pressure(15.0);
  EXPECT_NEAR(e_dew, 17.03842167, 1e-8);
  EXPECT_EQ(float(mixing_ratio(e_dew, 985.0)), 10.948677f);
  // Relative humidity 60 % at 25 C with the model's surface pressure from
  // density 1.1 kg/m3 at 300 K: p = 1.1 x 287.04 x 300 / 100 = 947.232 hPa,
  // e = 0.6 x 31.6352 = 18.9811 hPa, w = 12.7188 g/kg.
  const double p_model = model_surface_pressure(1.1, 300.0);
  EXPECT_NEAR(p_model, 947.232, 1e-9);
  const double e_rh = vapour_pressure(60.0, 25.0);
  EXPECT_NEAR(e_rh, 18.98111727, 1e-8);
  EXPECT_EQ(float(mixing_ratio(e_rh, p_model)), 12.718819f);
  // No pressure above the vapour pressure: no value.
  EXPECT_LT(mixing_ratio(e_rh, 0.0), 0.0);
  EXPECT_LT(mixing_ratio(e_rh, e_rh), 0.0);
}

}  // namespace
}  // namespace vz
