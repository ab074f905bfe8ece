#pragma once
// Relative humidity from temperature and dew point, for the formats that
// report a dew point: DS472 and the row formats without a humidity of their own.
#include <cmath>

// The mixing ratio's formulas, in double, are those of the store's.
#include "stats/mixing_ratio.h"

namespace vz {

// Saturation vapour pressure over water, hPa (Tetens).
inline float saturation_pressure(float c) {
  return 6.1078f * std::pow(10.0f, 7.5f * c / (c + 237.5f));
}

// Relative humidity in percent from temperature tc and dew point td in C.
inline float dewpoint_humidity(float tc, float td) {
  return saturation_pressure(td) * 100.0f / saturation_pressure(tc);
}

}  // namespace vz
