/*
 * Fills the store's observed and predicted mixing ratios, one station-hour at a time, with the
 * days shared out among threads. The pass works in place on the store's arrays and clears the dew
 * point and both pressure arrays at its end, so whatever needs those must run before it.
 */
#include "stats/mixing_ratio.h"

#include <cstddef>

#include "core/missing.h"
#include "core/parallel.h"
#include "stats/store.h"

namespace vz {

float mixing_ratio_of(float dew, float rh, float kelvin, float p) {
  if (p == kMissing) return kMissing;
  double e;
  if (dew != kMissing)
    e = vapour_pressure(double(dew));
  else if (rh != kMissing && kelvin != kMissing)
    e = vapour_pressure(double(rh), double(kelvin) - 273.15);
  else
    return kMissing;
  // At e = 10 and p = 1010 hPa this is 6220 / 1000 = 6.22 g/kg; the -1 for p not above e becomes
  // missing.
  const double w = mixing_ratio(e, double(p));
  return w < 0.0 ? kMissing : float(w);
}

void finish_mixing_ratio(StatFields& st) {
  if (!st.has_mixing_ratio()) return;
  const std::size_t per_day = std::size_t(st.wobs.size1()) * std::size_t(st.wobs.size2());
  const std::size_t days = std::size_t(st.wobs.size3());
  float* wobs = st.wobs.data();
  float* wprd = st.wprd.data();
  const float* dobs = st.dobs.data();
  const float* pobs = st.pobs.data();
  const float* pmod = st.pmod.data();
  const float* qobs = st.qobs.data();
  const float* tobs = st.tobs.data();
  const float* qprd = st.qprd.data();
  const float* tprd = st.tprd.data();
  parallel_for(days, 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b * per_day; i < e * per_day; ++i) {
      // The station's own pressure first, for the observation and the model alike.
      const float p = pobs[i] != kMissing ? pobs[i] : pmod[i];
      if (wobs[i] == kMissing) wobs[i] = mixing_ratio_of(dobs[i], qobs[i], tobs[i], p);
      // No dew point is passed, which forces the humidity and temperature branch.
      wprd[i] = mixing_ratio_of(kMissing, qprd[i], tprd[i], p);
    }
  });
  st.dobs.clear();
  st.pobs.clear();
  st.pmod.clear();
}

}  // namespace vz
