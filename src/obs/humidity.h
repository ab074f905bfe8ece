#pragma once
// Relative humidity from temperature and dew point, for the formats that
// report a dew point: DS472 and the row formats without a humidity of their own.
#include <cmath>

namespace vz {

// Saturation vapour pressure over water, hPa (Tetens).
inline float saturation_pressure(float c) {
  return 6.1078f * std::pow(10.0f, 7.5f * c / (c + 237.5f));
}

// Relative humidity in percent from temperature tc and dew point td in C.
inline float dewpoint_humidity(float tc, float td) {
  return saturation_pressure(td) * 100.0f / saturation_pressure(tc);
}

// ---- the water-vapour mixing ratio, for the tidy outputs ----
// In double throughout; the caller stores the result as a float.

// Vapour pressure, hPa: at saturation over water at c degrees C by the same
// (Tetens) formula as saturation_pressure, or that of relative humidity rh
// percent at temperature c.
inline double vapour_pressure(double c) { return 6.1078 * std::pow(10.0, 7.5 * c / (c + 237.5)); }
inline double vapour_pressure(double rh, double c) { return rh / 100.0 * vapour_pressure(c); }

// The surface pressure, hPa, of air of density rho (kg/m3) at temperature
// tempk (K), as the model's 2-D density and temperature give it.
inline double model_surface_pressure(double rho, double tempk) {
  return rho * 287.04 * tempk / 100.0;
}

// Mixing ratio, g/kg, of vapour pressure e at pressure p (both hPa): 622 e /
// (p - e); negative (no value) when p is not above e.
inline double mixing_ratio(double e, double p) { return p > e ? 622.0 * e / (p - e) : -1.0; }

}  // namespace vz
