#pragma once
// The store of paired observed/predicted values, model hour stamps and every
// statistic of the statistics pass.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/array.h"
#include "core/memory.h"
#include "core/missing.h"
#include "stats/pool_stats.h"

namespace vz {

// Indexes are 1-based: site 1..nsite, hour slot 1..mxhr (local hour + 1), day
// 1..nday of the period. The paired arrays run site fastest, then hour, then day.
struct StatFields {
  // (hour, day): local YYYYJJJHH stamp of the model hour in the slot, -999
  // when no model file supplied it; set by the model reader (getcalmet).
  Array2<int32_t> idatime;

  // Paired values, (site, hour, day), `missing` where absent. Wind components
  // are along the grid's x and y axes. Code that handles all eight takes them
  // as one set through paired_arrays below rather than naming each.
  Array3<float> uobs;  // observed u wind, m/s; set by the observation readers (readasc, readtdl)
  Array3<float> vobs;  // observed v wind, m/s; set by the observation readers
  Array3<float> tobs;  // observed temperature, K; set by the observation readers
  Array3<float> qobs;  // observed relative humidity, percent; set by the observation readers
  Array3<float> uprd;  // model u wind at the site, m/s; set by the model sampling
  Array3<float> vprd;  // model v wind at the site, m/s; set by the model sampling
  Array3<float> tprd;  // model temperature at the site, K; set by the model sampling
  Array3<float> qprd;  // model relative humidity at the site, percent; set by the model sampling

  // The statistics, set by the statistics pass (pool_stats.h gives the classic names).
  Array2<PoolStats> hourly;   // (hour, day): all sites of one hour
  Array1<PoolStats> daily;    // (day): all sites and hours of one day
  Array2<PoolStats> station;  // (site, day): the hours of one day at one site

  // The mixing ratio of the tidy outputs, (site, hour, day), `missing` where
  // absent; created with the paired arrays only when `mixing_ratio` is set,
  // empty otherwise (the readers and the sampling then write none of them).
  Array3<float> wobs;  // observed mixing ratio, g/kg: a reported one (readers), else finish_mixing_ratio
  Array3<float> wprd;  // model mixing ratio at the site, g/kg; set by finish_mixing_ratio
  // What the mixing ratio is worked out from; freed by finish_mixing_ratio.
  Array3<float> dobs;  // observed dew point, C; set by the observation readers
  Array3<float> pobs;  // observed station pressure, hPa; set by the observation readers
  Array3<float> pmod;  // model surface pressure at the site, hPa; set by the model sampling

  // Set before the store is created when --csv or --html asks for the period
  // pools: they are weighed with the store.
  bool period_pools = false;
  // Set before the store is created when a tidy output is asked for: the
  // mixing ratio's arrays are created and weighed with the store.
  bool mixing_ratio = false;
  // Whether the mixing ratio's arrays exist (as the readers and the sampling ask).
  bool has_mixing_ratio() const { return wobs.size1() > 0; }
};

// ---- the paired arrays as one set ----
// Every list of the paired arrays follows one order: observed u, v,
// temperature, humidity, then predicted u, v, temperature, humidity. The
// series of a Pool (stats/pool.h, Pool::from) follow it too.
inline constexpr std::size_t kPairedArrays = 8;
template <class T>
using PairedSet = std::array<T, kPairedArrays>;
// The place of each array in a set.
enum PairedIndex : std::size_t { kUobs, kVobs, kTobs, kQobs, kUprd, kVprd, kTprd, kQprd };
// The observed side is the first half of the set, the predicted side the
// second; each side of a slot is u, v, temperature, humidity.
inline constexpr std::size_t kSideArrays = kPairedArrays / 2;
using SideValues = std::array<float, kSideArrays>;

// The mixing ratio's five arrays, each sized as the paired arrays.
inline constexpr std::size_t kMixingRatioArrays = 5;

// The eight arrays of the store, in that order.
PairedSet<Array3<float>*> paired_arrays(StatFields& st);
PairedSet<const Array3<float>*> paired_arrays(const StatFields& st);
// Where each array's values of (hour h, day d) begin: site 1 of that hour,
// with the later hours and days after it in the store's order.
PairedSet<const float*> paired_columns(const StatFields& st, int h, int d);
// The same for the mixing ratio's wobs and wprd (Pool::from's `mixing`):
// null when the store has none.
std::array<const float*, 2> mixing_columns(const StatFields& st, int h, int d);
// The eight values of site n at (hour h, day d).
PairedSet<float> paired_at(const StatFields& st, int n, int h, int d);
// Stores the eight values of site n at (hour h, day d).
void set_paired(StatFields& st, int n, int h, int d, const PairedSet<float>& values);
// Stores one side's four values of site n at (hour h, day d): the
// observation readers give the observed side, the model sampling the
// predicted one.
void set_observed(StatFields& st, int n, int h, int d, const SideValues& values);
void set_predicted(StatFields& st, int n, int h, int d, const SideValues& values);

// Creates every array: idatime -999, the paired values and the hourly means
// (mobs, mprd) `missing`, every other statistic 0 until the pass sets it.
// What the run will need is weighed first (weigh_store, against this
// process's memory_limits): a run the machine cannot hold is refused before
// any of the store is created.
void alloc_stat(StatFields& st, int mxsite, int mxhr, int mxday, float missing);
// alloc_stat in two steps, for a reader that holds a copy of its values while
// it fills the observed side: the whole store is weighed and the observed
// arrays, the stamps and the hourly and daily statistics are created; then,
// once the copy is gone, the predicted arrays and the station statistics
// with the observed arrays' extents.
void alloc_stat_observed(StatFields& st, int mxsite, int mxhr, int mxday, float missing);
void alloc_stat_rest(StatFields& st, float missing);

// Bytes of the paired values of nsite sites, mxhr hours and nday days: the
// eight arrays (four observed, four predicted) of 4-byte floats.
int64_t paired_bytes(int nsite, int mxhr, int nday);

// The memory that grows with stations, hours and days, bytes.
struct StoreNeed {
  int64_t paired = 0;      // the eight paired arrays
  int64_t statistics = 0;  // hour stamps, the statistics of every pool, the pass's working series
  int64_t period = 0;      // the period, station-period and hour-of-day pools (--csv, --html)
  int64_t mixing_ratio = 0;  // the mixing ratio's arrays (tidy outputs)
  int64_t total() const { return paired + statistics + period + mixing_ratio; }
};
StoreNeed store_need(int nsite, int mxhr, int nday, bool period_pools, bool mixing_ratio = false);
// Refuses the run when its store_need is more than the physical memory, the
// address-space limit or the cgroup's memory limit in limits (a limit of 0 is
// none), naming the need, its parts and the tightest limit in MB.
void weigh_store(int nsite, int mxhr, int nday, bool period_pools, const MemoryLimits& limits,
                 bool mixing_ratio = false);

// True when every array of the store has the extents of nsite sites, mxhr
// hours and nday days: the pass and the reports index it by those counts.
bool store_matches(const StatFields& st, int nsite, int mxhr, int nday);

}  // namespace vz
