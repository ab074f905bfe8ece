/*
 * Builds a pool's tidy statistics by adding pair moments, the vector RMSE and, where the pool has
 * the series, the mixing ratio to its pass statistics. A whole pool goes through with_extras,
 * which needs the derived speeds ready, either from the work buffers or from the caller's
 * PoolWinds. A pool given in blocks is read repeatedly through a callback, with running sums in
 * place of whole series. Both routes end the wind vector in set_wind_vector, which copies the
 * speed's counts, so the pass statistics must be there first.
 */
#include "stats/tidy_pool.h"

#include "stats/kernels.h"

namespace vz {

namespace {

ExtraStats extras_of(const float* observed, const float* predicted, int count) {
  PairMoments m;
  pairmom(observed, predicted, m, count);
  // Filled by position, so the order must follow the fields of ExtraStats; extras_in_blocks
  // returns the same list.
  return {m.mobs_paired, m.sd_obs, m.sd_prd, m.r, m.nmb, m.nme};
}

}  // namespace

QuantityStats TidyPool::missing_quantity() {
  QuantityStats q;
  q.mobs = q.mprd = q.bias = q.err = q.rmse = q.rmses = q.rmseu = q.ioa = kMissing;
  return q;
}

namespace {

// The added metrics and the mixing ratio, with the derived speeds of p given.
TidyPool with_extras(const PoolStats& base, const Pool& p, const float* observed_speed,
                     const float* predicted_speed, PoolWork& work) {
  const int n = p.count;
  TidyPool r(base);
  r.xs = extras_of(observed_speed, predicted_speed, n);
  r.xt = extras_of(p.tobs, p.tprd, n);
  r.xq = extras_of(p.qobs, p.qprd, n);
  float vector_rmse;
  vecrmse(p.uobs, p.vobs, p.uprd, p.vprd, vector_rmse, n);
  set_wind_vector(r, vector_rmse);
  // Last: the scalar kernels' work may move the derived speeds.
  if (p.wobs != nullptr) {
    // Only wobs is tested, so a pool that has it must bring wprd too.
    r.m = evaluate_scalar(p.wobs, p.wprd, n, work);
    r.xm = extras_of(p.wobs, p.wprd, n);
  }
  return r;
}

}  // namespace

TidyPool evaluate_tidy_pool(const PoolStats& base, const Pool& p, PoolWork& work) {
  // Comes before the data() pointers are taken, since growing a buffer could move it.
  work.reserve(p.count);
  const int n = p.count;
  // The speeds as the pass derives them (uv2spdr); the direction takes none
  // of the added metrics.
  float* obs_speed = work.observed_speed.data();
  // uv2spdr gives speed and direction together, so the directions need a place although
  // with_extras takes only the speeds.
  float* obs_dir = work.observed_direction.data();
  float* prd_speed = work.predicted_speed.data();
  float* prd_dir = work.predicted_direction.data();
  for (int k = 0; k < n; ++k) uv2spdr(p.uobs[k], p.vobs[k], obs_speed[k], obs_dir[k]);
  for (int k = 0; k < n; ++k) uv2spdr(p.uprd[k], p.vprd[k], prd_speed[k], prd_dir[k]);
  return with_extras(base, p, work.observed_speed.data(), work.predicted_speed.data(), work);
}

TidyPool evaluate_tidy_pool(const Pool& p, PoolWork& work) {
  // evaluate_pool leaves the derived speeds of p in work.
  const PoolStats base = evaluate_pool(p, work);
  return with_extras(base, p, work.observed_speed.data(), work.predicted_speed.data(), work);
}

TidyPool evaluate_tidy_pool(const Pool& p, const PoolWinds& winds, PoolWork& work) {
  const PoolStats base = evaluate_pool(p, winds, work);
  return with_extras(base, p, winds.observed_speed, winds.predicted_speed, work);
}

TidyPool with_mixing_ratio(const PoolStats& base, const Pool& p, PoolWork& work) {
  TidyPool r(base);
  if (p.wobs != nullptr) r.m = evaluate_scalar(p.wobs, p.wprd, p.count, work);
  return r;
}

void set_wind_vector(TidyPool& r, float vector_rmse) {
  // A wind vector is observed where the speed is (both components present).
  r.w.n_obs = r.s.n_obs;
  r.w.n_pairs = r.s.n_pairs;
  r.w.rmse = vector_rmse;
}

ExtraStats extras_in_blocks(int blocks, const std::function<Pool(int)>& block, Quantity quantity,
                            PoolWork& work) {
  RunningPairMoments m;
  for (int b = 0; b < blocks; ++b) {
    const Pool p = block(b);
    const BlockSeries x = series_of(p, quantity, work);
    // Each block's series is used up before the next block is asked for.
    for (int k = 0; k < p.count; ++k) m.add_sums(x.observed[k], x.predicted[k]);
  }
  // Deviations need the means, hence a second read once the sums are closed; it is skipped when
  // end_sums returns false.
  if (m.end_sums()) {
    for (int b = 0; b < blocks; ++b) {
      const Pool p = block(b);
      const BlockSeries x = series_of(p, quantity, work);
      for (int k = 0; k < p.count; ++k) m.add_deviations(x.observed[k], x.predicted[k]);
    }
  }
  PairMoments out;
  m.result(out);
  return {out.mobs_paired, out.sd_obs, out.sd_prd, out.r, out.nmb, out.nme};
}

float vector_rmse_in_blocks(int blocks, const std::function<Pool(int)>& block) {
  RunningVectorRmse v;
  for (int b = 0; b < blocks; ++b) {
    const Pool p = block(b);
    for (int k = 0; k < p.count; ++k) v.add(p.uobs[k], p.vobs[k], p.uprd[k], p.vprd[k]);
  }
  float rmse;
  v.result(rmse);
  return rmse;
}

// The callback is asked for the same block again for each quantity and pass, so it must give the
// same values every time.
TidyPool evaluate_tidy_pool_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                      PoolWork& work) {
  TidyPool r(evaluate_pool_in_blocks(blocks, block, work));
  r.xs = extras_in_blocks(blocks, block, &PoolStats::s, work);
  r.xt = extras_in_blocks(blocks, block, &PoolStats::t, work);
  r.xq = extras_in_blocks(blocks, block, &PoolStats::q, work);
  // Block 0 answers for all blocks, and the count is tested first so that an empty pool never asks
  // for it.
  if (blocks > 0 && block(0).wobs != nullptr) {
    r.m = evaluate_quantity_in_blocks(blocks, block, kMixingRatio, work);
    r.xm = extras_in_blocks(blocks, block, kMixingRatio, work);
  }
  set_wind_vector(r, vector_rmse_in_blocks(blocks, block));
  return r;
}

}  // namespace vz
