#pragma once
// The run's settings record: the period, the time zone, the station selection
// and the counts that size every store. Filled by the control-file reader, the
// grid set-up and the observation readers; read by every stage after them.
#include <cstdint>

namespace vz {

// One per run (the run context holds it).
struct General {
  int32_t iyear = 0;    // year of the period (the period never crosses a year end)
  int32_t ibegday = 0;  // first day of the period, day of the year: day index 1
  int32_t ibegdat = 0;  // first hour of the period, local YYYYJJJHH stamp
  int32_t ienddat = 0;  // last hour of the period (included), local YYYYJJJHH stamp
  int32_t itzon = 0;    // hours added to UTC to give local standard time (-5 EST)
  int32_t nday = 0;     // days of the period: day index 1..nday
  int32_t nhr = 0;      // hours of the period, for the console only
  // Station selection mode and count, as the control file gives them: > 0
  // that many names listed, 0 the whole grid (a box over the grid's extent
  // once the grid is known), < 0 a box of projection kilometres. Use the
  // helpers below rather than the sign.
  int32_t ninsite = 0;
  int32_t nsite = 0;    // stations kept by the observation reader: site 1..nsite
  float xbeg = 0, xend = 0;  // box of the sub-region, projection km (x)
  float ybeg = 0, yend = 0;  // box of the sub-region, projection km (y)
  int32_t ibeg = 0, iend = 0;  // box of the sub-region as grid column indices, 1-based
  int32_t jbeg = 0, jend = 0;  // box of the sub-region as grid row indices, 1-based
  int32_t mxhr = 24;    // hours a day: hour index 1..24 is the local hour + 1
};

// The station selection modes that `ninsite` packs into its sign.
inline bool stations_listed(const General& g) { return g.ninsite > 0; }
inline bool whole_grid(const General& g) { return g.ninsite == 0; }
// How many names the station list holds (0 without a list).
inline int32_t listed_count(const General& g) { return g.ninsite > 0 ? g.ninsite : 0; }

}  // namespace vz
