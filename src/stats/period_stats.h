#pragma once
// Statistics over the whole period: all stations together, each station on
// its own, and each hour of the day. Only the tidy outputs ask for them. The
// period, role and hour-of-day pools are evaluated a day's block at a time
// (their working series are a day's), the pools side by side.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/array.h"
#include "core/settings.h"
#include "stats/bootstrap.h"
#include "stats/pool.h"
#include "stats/store.h"
#include "stats/tidy_pool.h"

namespace vz {

// What a station was to the model: one of the surface stations it took in
// (its statistics read optimistic, and benchmarks do not apply), or one
// independent of it; none when the model lists no station.
enum class StationRole : uint8_t { none, input, independent };

struct PeriodStats {
  // Every site, hour and day, in the order day, hour, site: the daily pools
  // one after the other.
  TidyPool period;
  // (site), 1-based: the hours of every day at one site, in the order day, hour.
  Array1<TidyPool> station;
  // (hour slot), 1-based like the store: every site at that hour of every
  // day, in the order day, site.
  Array1<TidyPool> diurnal;

  // [0..nsite-1]: each site's role, set before evaluate_periods; empty when
  // no station has one.
  std::vector<StationRole> role;
  // With roles: the period pool of the input sites alone and of the
  // independent ones, in the period pool's order (day, hour, site).
  TidyPool period_input, period_independent;

  // With --bootstrap (bootstrap_periods): the resamples asked for, and the
  // intervals of the period pool and of each station's (1-based).
  int resamples = 0;
  PoolIntervals period_intervals;
  Array1<PoolIntervals> station_intervals;
  // With roles too: those of the period pools of each role.
  PoolIntervals period_input_intervals, period_independent_intervals;
  // With --calm (stats/calm.h): the threshold whose calms left the direction
  // statistics of every pool of the tidy outputs.
  std::optional<float> calm;
};

// Evaluates the pools above from the store's paired values for general's
// nsite, mxhr and nday, with the kernels and the pool evaluation of the
// hourly and daily families. `work` grows to a day's pool.
void evaluate_periods(const General& general, const StatFields& st, PeriodStats& out,
                      PoolWork& work);

// The tidy statistics of the store's hour, day and station-day pools, made
// one at a time as the statistics CSV writes them (kept, they would take many
// times the store's own statistics). Each one's pass statistics are the
// store's; the added ones come from the same samples in the same order as
// the pass takes them.
class StoreTidyPools {
 public:
  explicit StoreTidyPools(const StatFields& st);
  TidyPool hour(int h, int d);            // every site at hour slot h of day d
  TidyPool day(int d);                    // every site and hour of day d
  TidyPool station_day(int n, int d);     // the hours of day d at site n

 private:
  const StatFields& st_;
  // One site's day, in the store's order, then the mixing ratio's wobs and wprd.
  std::array<std::vector<float>, kPairedArrays + 2> copy_;
  PoolWork work_;
};

// The bootstrap intervals of the period pool (and with roles of each role's)
// and of every station-period pool with a pair: `resamples` resamples of the period's days, each the same
// draw of days for every pool; observed speeds below `calm` have no direction
// (0 for no threshold).
void bootstrap_periods(const General& general, const StatFields& st, int resamples, float calm,
                       PeriodStats& out);

}  // namespace vz
