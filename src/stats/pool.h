#pragma once
// The one evaluation shared by the hourly, daily and daily-per-station
// families: a pool of samples in, the 28 statistics out.
#include <vector>

#include "stats/kernels.h"

namespace vz {

// Eight series of the same samples: position k refers to one station and hour
// in all of them.
struct Pool {
  const float *uo, *vo, *to, *qo;  // observed u, v, temperature, humidity
  const float *up, *vp, *tp, *qp;  // predicted
  int n;
};

// The results of one quantity; direction fills only mobs..err.
struct QuantityStats {
  float mobs, mprd, bias, err, rmse, rmses, rmseu, ioa;
};

struct PoolStats {
  QuantityStats s, d, t, q;  // speed, direction, temperature, humidity
};

// The derived series of a pool and the kernels' scratch, created once for the
// largest pool and reused by every evaluation.
struct PoolWork {
  std::vector<float> sobs, dobs, sprd, dprd;
  KernelScratch scratch;
  void reserve(int n);
};

PoolStats evaluate_pool(const Pool& p, PoolWork& w);

}  // namespace vz
