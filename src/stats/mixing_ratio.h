#pragma once
// The water-vapour mixing ratio of the tidy outputs, g/kg: the observed one
// from a reported mixing ratio, a dew point, or relative humidity and
// temperature; the model's from its relative humidity and temperature; both
// at the observation's station pressure, else the model's surface pressure.
// In double throughout; the store keeps the result as a float.
#include <cmath>

namespace vz {

struct StatFields;

// Vapour pressure, hPa: at saturation over water at c degrees C by the same
// (Tetens) formula as the dew-point humidity of the readers, or that of
// relative humidity rh percent at temperature c.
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

// The mixing ratio of one station-hour, g/kg, or -999: from the dew point
// dew (C) when there is one, else from relative humidity rh (percent) and
// temperature kelvin (K), at pressure p (hPa); each argument -999 where
// missing.
float mixing_ratio_of(float dew, float rh, float kelvin, float p);

// Once the observations and every model hour are stored: the observed and
// model mixing ratios (wobs where no reported one is stored, wprd) at the
// station pressure (pobs), else the model's (pmod); then frees dobs, pobs
// and pmod. Nothing without the mixing ratio's arrays.
void finish_mixing_ratio(StatFields& st);

}  // namespace vz
