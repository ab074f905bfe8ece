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

  // The pool of eight series given in the store's order of paired arrays
  // (observed u, v, temperature, humidity, then predicted; stats/store.h).
  static Pool from(const std::array<const float*, 8>& series, int count) {
    return {series[0], series[1], series[2], series[3],
            series[4], series[5], series[6], series[7], count};
  }
};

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

// The statistics evaluate_pool gives for a pool too large to copy or to
// derive at once, given as `blocks` consecutive pools, block(0) to
// block(blocks - 1), whose samples in turn are the pool's: up to three passes
// over the blocks with the running kernels, what is derived of one block at a
// time in `work`. block(b) may be called several times for each b.
PoolStats evaluate_pool_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                  PoolWork& work);
// The same for one quantity of the pool (&PoolStats::s, d, t or q): each
// quantity has sums of its own, so the quantities of a pool may be worked
// out side by side.
QuantityStats evaluate_quantity_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                          Quantity quantity, PoolWork& work);

// Speed, temperature or humidity (&PoolStats::s, t or q) of one block: the
// observed and predicted series (speeds derived into `work`), and the series
// whose valid values let a predicted value into its mean (the observed u for
// the speed).
struct BlockSeries {
  const float *observed, *predicted, *mean_gate;
};
BlockSeries series_of(const Pool& p, Quantity quantity, PoolWork& work);

}  // namespace vz
