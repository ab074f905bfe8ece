#pragma once
// The statistics only the tidy outputs give (the statistics CSV and the
// page), beyond those of the statistics pass: the moments of the pairs (the
// observed mean over the pairs, the standard deviations, Pearson's r, the
// normalised mean bias and error) and the wind-vector RMSE. They are worked
// out from the store when a tidy output is written, so that the store and
// the pass stay as they are for a run without one.
#include <functional>

#include "core/missing.h"
#include "stats/pool.h"
#include "stats/pool_stats.h"

namespace vz {

// The added metrics of one quantity of a pool; -999 where they have no
// value (kernels.h, pairmom).
struct ExtraStats {
  float mobs_paired = kMissing;  // mean observed value over the pairs
  float sd_obs = kMissing;       // standard deviation of the observed values of the pairs
  float sd_prd = kMissing;       // of the predicted values of the pairs
  float r = kMissing;            // Pearson's correlation of the pairs
  float nmb = kMissing;          // normalised mean bias, percent
  float nme = kMissing;          // normalised mean error, percent
};

// A pool's statistics as the tidy outputs give them: those of the pass (the
// PoolStats part, the values the reports round), the wind vector, and the
// added metrics of each quantity.
struct TidyPool : PoolStats {
  TidyPool() = default;
  // The pass statistics alone, every added one missing; not explicit, so
  // that a PoolStats stands where a TidyPool is taken (as the tests build pools).
  TidyPool(const PoolStats& base) : PoolStats(base) {}

  // The wind vector (u, v): observed winds and pairs as for the speed, and
  // only the RMSE of the vector difference; every other metric -999.
  QuantityStats w = missing_quantity();
  // The mixing ratio, g/kg, from the pool's wobs and wprd; every metric -999
  // and no counts for a pool without them.
  QuantityStats m = missing_quantity();
  ExtraStats xs, xd, xt, xq, xw;  // speed, direction (none apply), temperature, humidity, vector
  ExtraStats xm;                  // mixing ratio

  static QuantityStats missing_quantity();  // every metric -999, no counts
};

// A quantity's statistics in a TidyPool: those of the pass (&TidyPool::s, d,
// t, q) and those only the tidy outputs have (&TidyPool::m, w).
using TidyQuantity = QuantityStats TidyPool::*;

// The pass statistics `base` with the mixing ratio's of p (none without its
// series), every added metric missing: the page's hour and day series.
TidyPool with_mixing_ratio(const PoolStats& base, const Pool& p, PoolWork& work);

// The tidy statistics of pool p whose pass statistics are `base` (as the
// store holds them, or as evaluate_pool gives them), with work's series.
TidyPool evaluate_tidy_pool(const PoolStats& base, const Pool& p, PoolWork& work);
// The same with the pass statistics worked out here.
TidyPool evaluate_tidy_pool(const Pool& p, PoolWork& work);
// The same with the speeds and directions of p derived already (uv2spdr),
// as evaluate_pool takes them (combine derives them once for all its pools).
TidyPool evaluate_tidy_pool(const Pool& p, const PoolWinds& winds, PoolWork& work);

// The block forms, for the pools evaluate_pool_in_blocks takes (pool.h): the
// added metrics of the speed, temperature, humidity or mixing ratio
// (&PoolStats::s, t, q or kMixingRatio), two passes over the blocks with the running form of pairmom ...
ExtraStats extras_in_blocks(int blocks, const std::function<Pool(int)>& block, Quantity quantity,
                            PoolWork& work);
// ... the wind vector's RMSE, one pass with vecrmse's running form ...
float vector_rmse_in_blocks(int blocks, const std::function<Pool(int)>& block);
// ... the wind vector's counts and RMSE put into a pool whose pass statistics are set ...
void set_wind_vector(TidyPool& r, float vector_rmse);
// ... and all of a pool's tidy statistics, the same bits as evaluate_tidy_pool's.
TidyPool evaluate_tidy_pool_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                      PoolWork& work);

}  // namespace vz
