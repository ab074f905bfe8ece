/*
 * Turns pools of paired samples into means, bias, error, RMSE, index of agreement and counts. A
 * pool held whole goes through array kernels over its derived speeds and directions; a pool given
 * as blocks goes through running kernels that carry their sums from block to block, so only one
 * block's derived series exist at a time. Both forms take the steps in the same order, since the
 * index of agreement needs the observed mean and the RMSE first. The caller's PoolWork holds the
 * derived series and scratch and is overwritten as the work proceeds, so evaluations running side
 * by side each need their own.
 */
#include "stats/pool.h"

#include "core/missing.h"
#include <cstddef>

namespace vz {

namespace {

// A pair needs its observation first, so n_pairs never exceeds n_obs: observed 3 with predicted
// -999 adds one to n_obs and nothing to n_pairs, and a missing observation adds to neither.
void count(float observed, float predicted, QuantityStats& q) {
  if (observed == kMissing) return;
  ++q.n_obs;
  if (predicted != kMissing) ++q.n_pairs;
}

}  // namespace

void PoolWork::reserve(int count) {
  // A negative count is taken as 0, because converted directly to size_t it would become a huge
  // size.
  const std::size_t k = count < 0 ? 0 : static_cast<std::size_t>(count);
  if (observed_speed.size() < k) {
    observed_speed.resize(k);
    observed_direction.resize(k);
    predicted_speed.resize(k);
    predicted_direction.resize(k);
  }
  scratch.reserve(count);
}

// Derives the winds into the work and hands pointers to them to the overload below. That one
// reserves the same count again, which resizes none of these series, so the pointers stay valid.
PoolStats evaluate_pool(const Pool& p, PoolWork& work) {
  work.reserve(p.count);
  const int n = p.count;  // samples in every series
  float* obs_speed = work.observed_speed.data();
  float* obs_dir = work.observed_direction.data();
  float* prd_speed = work.predicted_speed.data();
  float* prd_dir = work.predicted_direction.data();
  for (int k = 0; k < n; ++k) uv2spdr(p.uobs[k], p.vobs[k], obs_speed[k], obs_dir[k]);
  for (int k = 0; k < n; ++k) uv2spdr(p.uprd[k], p.vprd[k], prd_speed[k], prd_dir[k]);
  return evaluate_pool(p, {obs_speed, obs_dir, prd_speed, prd_dir}, work);
}

PoolStats evaluate_pool(const Pool& p, const PoolWinds& w, PoolWork& work) {
  work.reserve(p.count);
  const int n = p.count;  // samples in every series
  const float* obs_speed = w.observed_speed;
  const float* obs_dir = w.observed_direction;
  const float* prd_speed = w.predicted_speed;
  const float* prd_dir = w.predicted_direction;
  PoolStats r;
  // Direction has no RMSE or index of agreement.
  r.d.rmse = r.d.rmses = r.d.rmseu = r.d.ioa = kMissing;

  averag(obs_speed, r.s.mobs, n);
  // A predicted speed counts where the observed u component exists.
  averag_0(prd_speed, p.uobs, r.s.mprd, n);

  // Mean directions are those of the vector-mean winds.
  float mean_u, mean_v, unused_speed;
  // Averaging degrees fails across north: equal winds from 350 and 10 would give 180, while their
  // mean components give north.
  averag(p.uobs, mean_u, n);
  averag(p.vobs, mean_v, n);
  uv2spdr(mean_u, mean_v, unused_speed, r.d.mobs);
  // The mean components are reused here, so the observed direction has to be taken out first. Each
  // predicted component is gated by its own observed one.
  averag_0(p.uprd, p.uobs, mean_u, n);
  averag_0(p.vprd, p.vobs, mean_v, n);
  uv2spdr(mean_u, mean_v, unused_speed, r.d.mprd);

  averag(p.tobs, r.t.mobs, n);
  averag(p.qobs, r.q.mobs, n);
  averag_0(p.tprd, p.tobs, r.t.mprd, n);
  averag_0(p.qprd, p.qobs, r.q.mprd, n);

  biaserrw(obs_speed, prd_speed, obs_dir, prd_dir, r.s.bias, r.s.err, r.d.bias, r.d.err, n);
  biaserr(p.tobs, p.tprd, r.t.bias, r.t.err, n);
  biaserr(p.qobs, p.qprd, r.q.bias, r.q.err, n);

  getrmse(obs_speed, prd_speed, r.s.rmse, r.s.rmses, r.s.rmseu, n, work.scratch);
  getrmse(p.tobs, p.tprd, r.t.rmse, r.t.rmses, r.t.rmseu, n, work.scratch);
  getrmse(p.qobs, p.qprd, r.q.rmse, r.q.rmses, r.q.rmseu, n, work.scratch);

  // These calls read the observed means and RMSEs set above, so they must come after both.
  getioa(obs_speed, prd_speed, r.s.mobs, r.s.rmse, r.s.ioa, n);
  getioa(p.tobs, p.tprd, r.t.mobs, r.t.rmse, r.t.ioa, n);
  getioa(p.qobs, p.qprd, r.q.mobs, r.q.rmse, r.q.ioa, n);

  for (int k = 0; k < n; ++k) {
    count(obs_speed[k], prd_speed[k], r.s);
    count(obs_dir[k], prd_dir[k], r.d);
    count(p.tobs[k], p.tprd[k], r.t);
    count(p.qobs[k], p.qprd[k], r.q);
  }
  return r;
}

// Of the work only the scratch is used, so speeds and directions already derived there stay as
// they are.
QuantityStats evaluate_scalar(const float* observed, const float* predicted, int n,
                              PoolWork& work) {
  work.reserve(n);
  QuantityStats r;
  averag(observed, r.mobs, n);
  averag_0(predicted, observed, r.mprd, n);
  biaserr(observed, predicted, r.bias, r.err, n);
  getrmse(observed, predicted, r.rmse, r.rmses, r.rmseu, n, work.scratch);
  getioa(observed, predicted, r.mobs, r.rmse, r.ioa, n);
  for (int k = 0; k < n; ++k) count(observed[k], predicted[k], r);
  return r;
}

namespace {

// The observed and predicted speeds of one block, in the work's series.
void derive_speeds(const Pool& p, PoolWork& work) {
  const std::size_t k = p.count < 0 ? 0 : static_cast<std::size_t>(p.count);
  if (work.observed_speed.size() < k) {
    work.observed_speed.resize(k);
    work.predicted_speed.resize(k);
  }
  for (int i = 0; i < p.count; ++i) work.observed_speed[i] = uv2speed(p.uobs[i], p.vobs[i]);
  for (int i = 0; i < p.count; ++i) work.predicted_speed[i] = uv2speed(p.uprd[i], p.vprd[i]);
}

// The observed and predicted directions of one block, in the work's series.
void derive_directions(const Pool& p, PoolWork& work) {
  const std::size_t k = p.count < 0 ? 0 : static_cast<std::size_t>(p.count);
  if (work.observed_direction.size() < k) {
    work.observed_direction.resize(k);
    work.predicted_direction.resize(k);
  }
  float unused_speed;
  for (int i = 0; i < p.count; ++i)
    uv2spdr(p.uobs[i], p.vobs[i], unused_speed, work.observed_direction[i]);
  for (int i = 0; i < p.count; ++i)
    uv2spdr(p.uprd[i], p.vprd[i], unused_speed, work.predicted_direction[i]);
}

// The direction statistics: means of the vector-mean winds, bias and error,
// counts (no RMSE or index of agreement).
QuantityStats direction_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                  PoolWork& work) {
  QuantityStats r;
  r.rmse = r.rmses = r.rmseu = r.ioa = kMissing;
  // One set of sums serves all blocks, so samples weigh equally whatever the block sizes: blocks
  // {2} and {4, 6} give 12 / 3 = 4, not the 3.5 of averaging block means.
  RunningMean u_obs, v_obs, u_prd, v_prd;
  RunningDirectionBias bias;
  for (int b = 0; b < blocks; ++b) {
    const Pool p = block(b);
    derive_directions(p, work);
    // Fetched anew for each block, as deriving may have grown the vectors and moved their data.
    const float* od = work.observed_direction.data();
    const float* pd = work.predicted_direction.data();
    for (int k = 0; k < p.count; ++k) {
      u_obs.add(p.uobs[k]);
      v_obs.add(p.vobs[k]);
      u_prd.add_where(p.uprd[k], p.uobs[k]);
      v_prd.add_where(p.vprd[k], p.vobs[k]);
      bias.add(od[k], pd[k]);
      count(od[k], pd[k], r);
    }
  }
  float unused_speed;
  uv2spdr(u_obs.mean(), v_obs.mean(), unused_speed, r.mobs);
  uv2spdr(u_prd.mean(), v_prd.mean(), unused_speed, r.mprd);
  bias.result(r.bias, r.err);
  return r;
}

}  // namespace

// Speeds point into the work and last only until the next block is derived; the other series are
// the pool's own. Anything unmatched falls through to humidity, so direction must not be asked for
// here.
BlockSeries series_of(const Pool& p, Quantity quantity, PoolWork& work) {
  if (quantity == &PoolStats::s) {
    derive_speeds(p, work);
    return {work.observed_speed.data(), work.predicted_speed.data(), p.uobs};
  }
  if (quantity == &PoolStats::t) return {p.tobs, p.tprd, p.tobs};
  // Both series are null in a pool without a mixing ratio, and the block loops index them
  // unchecked, so ask for it only where the pool has them.
  if (quantity == kMixingRatio) return {p.wobs, p.wprd, p.wobs};
  return {p.qobs, p.qprd, p.qobs};
}

namespace {

// The statistics of a quantity with a least-squares line, in the order of
// evaluate_pool's kernels: pass 1 the means, bias, counts and the line's
// sums; pass 2 its deviations with the index of agreement's sum; pass 3 the
// squares about the line.
QuantityStats line_quantity_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                      Quantity quantity, PoolWork& work) {
  QuantityStats r;
  RunningMean obs, prd;
  RunningBias bias;
  RunningRmse rmse;
  for (int b = 0; b < blocks; ++b) {
    const Pool p = block(b);
    const BlockSeries x = series_of(p, quantity, work);
    for (int k = 0; k < p.count; ++k) {
      obs.add(x.observed[k]);
      prd.add_where(x.predicted[k], x.mean_gate[k]);
      bias.add(x.observed[k], x.predicted[k]);
      rmse.add_sums(x.observed[k], x.predicted[k]);
      count(x.observed[k], x.predicted[k], r);
    }
  }
  r.mobs = obs.mean();
  r.mprd = prd.mean();
  bias.result(r.bias, r.err);
  // The index of agreement is built on the observed mean over all blocks, which is why it cannot
  // join the first pass.
  RunningIoa ioa(r.mobs);
  // When no line can be fitted, the two further passes are skipped.
  if (rmse.end_sums()) {
    for (int b = 0; b < blocks; ++b) {
      // The blocks are asked for again and speeds derived again, since the work keeps just one
      // block. block(b) must return the same samples in the same order each time.
      const Pool p = block(b);
      const BlockSeries x = series_of(p, quantity, work);
      for (int k = 0; k < p.count; ++k) {
        rmse.add_deviations(x.observed[k], x.predicted[k]);
        ioa.add(x.observed[k], x.predicted[k]);
      }
    }
    // Closes the line's deviations before the third pass, which measures squares about that line.
    rmse.end_deviations();
    for (int b = 0; b < blocks; ++b) {
      const Pool p = block(b);
      const BlockSeries x = series_of(p, quantity, work);
      for (int k = 0; k < p.count; ++k) rmse.add_squares(x.observed[k], x.predicted[k]);
    }
  }
  rmse.result(r.rmse, r.rmses, r.rmseu);
  // Without a line the RMSE is missing, and so the index of agreement.
  ioa.result(r.rmse, r.ioa);
  return r;
}

}  // namespace

// Direction has no fitted line, so it takes a single pass of its own and never reaches series_of.
QuantityStats evaluate_quantity_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                          Quantity quantity, PoolWork& work) {
  if (quantity == &PoolStats::d) return direction_in_blocks(blocks, block, work);
  return line_quantity_in_blocks(blocks, block, quantity, work);
}

// The quantities run one after another because they share the work. Each block may be requested up
// to ten times: three passes each for speed, temperature and humidity, and one for direction. The
// mixing ratio is left out, as its null member pointer cannot select a field of the result.
PoolStats evaluate_pool_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                  PoolWork& work) {
  PoolStats r;
  for (Quantity q : {&PoolStats::s, &PoolStats::d, &PoolStats::t, &PoolStats::q})
    r.*q = evaluate_quantity_in_blocks(blocks, block, q, work);
  return r;
}

}  // namespace vz
