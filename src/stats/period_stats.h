#pragma once
// Statistics over the whole period: all stations together, each station on
// its own, and each hour of the day. Only the tidy outputs ask for them. The
// period and hour-of-day pools are evaluated a day's block at a time (their
// working series are a day's), the pools side by side.
#include <optional>

#include "core/array.h"
#include "core/settings.h"
#include "stats/bootstrap.h"
#include "stats/pool.h"
#include "stats/store.h"

namespace vz {

struct PeriodStats {
  // Every site, hour and day, in the order day, hour, site: the daily pools
  // one after the other.
  PoolStats period;
  // (site), 1-based: the hours of every day at one site, in the order day, hour.
  Array1<PoolStats> station;
  // (hour slot), 1-based like the store: every site at that hour of every
  // day, in the order day, site.
  Array1<PoolStats> diurnal;

  // With --bootstrap (bootstrap_periods): the resamples asked for, and the
  // intervals of the period pool and of each station's (1-based).
  int resamples = 0;
  PoolIntervals period_intervals;
  Array1<PoolIntervals> station_intervals;
  // With --calm (stats/calm.h): the threshold whose calms left the direction
  // statistics of every pool of the tidy outputs.
  std::optional<float> calm;
};

// Evaluates the pools above from the store's paired values for general's
// nsite, mxhr and nday, with the kernels and the pool evaluation of the
// hourly and daily families. `work` grows to a day's pool.
void evaluate_periods(const General& general, const StatFields& st, PeriodStats& out,
                      PoolWork& work);

// The bootstrap intervals of the period pool and of every station-period
// pool with a pair: `resamples` resamples of the period's days, each the same
// draw of days for every pool; observed speeds below `calm` have no direction
// (0 for no threshold).
void bootstrap_periods(const General& general, const StatFields& st, int resamples, float calm,
                       PeriodStats& out);

}  // namespace vz
