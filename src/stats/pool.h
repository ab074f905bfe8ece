#pragma once
// The one evaluation shared by the hourly, daily and daily-per-station
// families: a pool of samples in, the statistics of its four quantities out.
#include <array>
#include <functional>
#include <vector>

#include "stats/kernels.h"
#include "stats/pool_stats.h"

namespace vz {

// Eight series of the same samples, named as the store's paired arrays:
// position k refers to one site and hour in all of them.
struct Pool {
  const float *uobs, *vobs, *tobs, *qobs;  // observed u, v, temperature, humidity
  const float *uprd, *vprd, *tprd, *qprd;  // predicted
  int count;                               // samples in each series
  // The mixing ratio's observed and predicted series (tidy outputs); null
  // when the store has none, and then it has no statistics.
  const float* wobs = nullptr;
  const float* wprd = nullptr;

  // The pool of eight series given in the store's order of paired arrays
  // (observed u, v, temperature, humidity, then predicted; stats/store.h),
  // with the mixing ratio's two when there are.
  static Pool from(const std::array<const float*, 8>& series, int count,
                   const std::array<const float*, 2>& mixing = {nullptr, nullptr}) {
    return {series[0], series[1], series[2], series[3], series[4],
            series[5], series[6], series[7], count,     mixing[0], mixing[1]};
  }
};

// The mixing ratio as a quantity of the block forms below (series_of): it
// has no place in the store's PoolStats, only in the tidy outputs' TidyPool.
inline constexpr Quantity kMixingRatio = nullptr;

// The derived series of a pool and the kernels' scratch, created once for the
// largest pool and reused by every evaluation.
struct PoolWork {
  std::vector<float> observed_speed, observed_direction, predicted_speed, predicted_direction;
  KernelScratch scratch;
  void reserve(int count);
};

PoolStats evaluate_pool(const Pool& p, PoolWork& work);

// Speed and direction of every sample's observed and predicted wind, as
// uv2spdr gives them from the pool's u and v, worked out by the caller (once
// for all the pools a sample enters).
struct PoolWinds {
  const float *observed_speed, *observed_direction, *predicted_speed, *predicted_direction;
};
PoolStats evaluate_pool(const Pool& p, const PoolWinds& winds, PoolWork& work);

// The statistics of one scalar quantity of a pool (observed and predicted
// series of count samples) in the order and with the kernels evaluate_pool
// uses for temperature and humidity: the mixing ratio's.
QuantityStats evaluate_scalar(const float* observed, const float* predicted, int count,
                              PoolWork& work);

// The statistics evaluate_pool gives for a pool too large to copy or to
// derive at once, given as `blocks` consecutive pools, block(0) to
// block(blocks - 1), whose samples in turn are the pool's: up to three passes
// over the blocks with the running kernels, what is derived of one block at a
// time in `work`. block(b) may be called several times for each b.
PoolStats evaluate_pool_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                  PoolWork& work);
// The same for one quantity of the pool (&PoolStats::s, d, t, q or kMixingRatio): each
// quantity has sums of its own, so the quantities of a pool may be worked
// out side by side.
QuantityStats evaluate_quantity_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                          Quantity quantity, PoolWork& work);

// Speed, temperature, humidity or mixing ratio (&PoolStats::s, t, q or
// kMixingRatio) of one block: the
// observed and predicted series (speeds derived into `work`), and the series
// whose valid values let a predicted value into its mean (the observed u for
// the speed).
struct BlockSeries {
  const float *observed, *predicted, *mean_gate;
};
BlockSeries series_of(const Pool& p, Quantity quantity, PoolWork& work);

}  // namespace vz
