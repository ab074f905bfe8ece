#include "stats/pool.h"

#include "core/missing.h"
#include <cstddef>

namespace vz {

namespace {

void count(float observed, float predicted, QuantityStats& q) {
  if (observed == kMissing) return;
  ++q.n_obs;
  if (predicted != kMissing) ++q.n_pairs;
}

}  // namespace

void PoolWork::reserve(int count) {
  const std::size_t k = count < 0 ? 0 : static_cast<std::size_t>(count);
  if (observed_speed.size() < k) {
    observed_speed.resize(k);
    observed_direction.resize(k);
    predicted_speed.resize(k);
    predicted_direction.resize(k);
  }
  scratch.reserve(count);
}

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
  averag(p.uobs, mean_u, n);
  averag(p.vobs, mean_v, n);
  uv2spdr(mean_u, mean_v, unused_speed, r.d.mobs);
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

namespace {

// The derived winds of one block, in the work's series.
void derive_block(const Pool& p, PoolWork& work) {
  const std::size_t k = p.count < 0 ? 0 : static_cast<std::size_t>(p.count);
  if (work.observed_speed.size() < k) {
    work.observed_speed.resize(k);
    work.observed_direction.resize(k);
    work.predicted_speed.resize(k);
    work.predicted_direction.resize(k);
  }
  for (int i = 0; i < p.count; ++i)
    uv2spdr(p.uobs[i], p.vobs[i], work.observed_speed[i], work.observed_direction[i]);
  for (int i = 0; i < p.count; ++i)
    uv2spdr(p.uprd[i], p.vprd[i], work.predicted_speed[i], work.predicted_direction[i]);
}

}  // namespace

PoolStats evaluate_pool_in_blocks(int blocks, const std::function<Pool(int)>& block,
                                  PoolWork& work) {
  PoolStats r;
  // Direction has no RMSE or index of agreement.
  r.d.rmse = r.d.rmses = r.d.rmseu = r.d.ioa = kMissing;

  // Pass 1: the means, biases, counts and the regression's sums, in the
  // order of evaluate_pool's kernels (each its own sums).
  RunningMean s_obs, s_prd, u_obs, v_obs, u_prd, v_prd, t_obs, q_obs, t_prd, q_prd;
  RunningBias s_bias, t_bias, q_bias;
  RunningDirectionBias d_bias;
  RunningRmse s_rmse, t_rmse, q_rmse;
  for (int b = 0; b < blocks; ++b) {
    const Pool p = block(b);
    derive_block(p, work);
    const float* os = work.observed_speed.data();
    const float* od = work.observed_direction.data();
    const float* ps = work.predicted_speed.data();
    const float* pd = work.predicted_direction.data();
    for (int k = 0; k < p.count; ++k) {
      s_obs.add(os[k]);
      s_prd.add_where(ps[k], p.uobs[k]);
      u_obs.add(p.uobs[k]);
      v_obs.add(p.vobs[k]);
      u_prd.add_where(p.uprd[k], p.uobs[k]);
      v_prd.add_where(p.vprd[k], p.vobs[k]);
      t_obs.add(p.tobs[k]);
      q_obs.add(p.qobs[k]);
      t_prd.add_where(p.tprd[k], p.tobs[k]);
      q_prd.add_where(p.qprd[k], p.qobs[k]);
      s_bias.add(os[k], ps[k]);
      d_bias.add(od[k], pd[k]);
      t_bias.add(p.tobs[k], p.tprd[k]);
      q_bias.add(p.qobs[k], p.qprd[k]);
      s_rmse.add_sums(os[k], ps[k]);
      t_rmse.add_sums(p.tobs[k], p.tprd[k]);
      q_rmse.add_sums(p.qobs[k], p.qprd[k]);
      count(os[k], ps[k], r.s);
      count(od[k], pd[k], r.d);
      count(p.tobs[k], p.tprd[k], r.t);
      count(p.qobs[k], p.qprd[k], r.q);
    }
  }
  r.s.mobs = s_obs.mean();
  r.s.mprd = s_prd.mean();
  float unused_speed;
  uv2spdr(u_obs.mean(), v_obs.mean(), unused_speed, r.d.mobs);
  uv2spdr(u_prd.mean(), v_prd.mean(), unused_speed, r.d.mprd);
  r.t.mobs = t_obs.mean();
  r.q.mobs = q_obs.mean();
  r.t.mprd = t_prd.mean();
  r.q.mprd = q_prd.mean();
  s_bias.result(r.s.bias, r.s.err);
  d_bias.result(r.d.bias, r.d.err);
  t_bias.result(r.t.bias, r.t.err);
  q_bias.result(r.q.bias, r.q.err);

  // Passes 2 and 3, for the quantities with a least-squares line: the
  // deviations (with the index of agreement's sum), then the squares about
  // the line. Only the speeds are derived again.
  const bool s_fits = s_rmse.end_sums(), t_fits = t_rmse.end_sums(), q_fits = q_rmse.end_sums();
  RunningIoa s_ioa(r.s.mobs), t_ioa(r.t.mobs), q_ioa(r.q.mobs);
  if (s_fits || t_fits || q_fits) {
    for (int pass = 2; pass <= 3; ++pass) {
      for (int b = 0; b < blocks; ++b) {
        const Pool p = block(b);
        if (work.observed_speed.size() < std::size_t(p.count < 0 ? 0 : p.count)) {
          work.observed_speed.resize(std::size_t(p.count));
          work.predicted_speed.resize(std::size_t(p.count));
        }
        float* os = work.observed_speed.data();
        float* ps = work.predicted_speed.data();
        if (s_fits) {
          for (int k = 0; k < p.count; ++k) os[k] = uv2speed(p.uobs[k], p.vobs[k]);
          for (int k = 0; k < p.count; ++k) ps[k] = uv2speed(p.uprd[k], p.vprd[k]);
        }
        for (int k = 0; k < p.count; ++k) {
          if (pass == 2) {
            if (s_fits) {
              s_rmse.add_deviations(os[k], ps[k]);
              s_ioa.add(os[k], ps[k]);
            }
            if (t_fits) {
              t_rmse.add_deviations(p.tobs[k], p.tprd[k]);
              t_ioa.add(p.tobs[k], p.tprd[k]);
            }
            if (q_fits) {
              q_rmse.add_deviations(p.qobs[k], p.qprd[k]);
              q_ioa.add(p.qobs[k], p.qprd[k]);
            }
          } else {
            if (s_fits) s_rmse.add_squares(os[k], ps[k]);
            if (t_fits) t_rmse.add_squares(p.tobs[k], p.tprd[k]);
            if (q_fits) q_rmse.add_squares(p.qobs[k], p.qprd[k]);
          }
        }
      }
      if (pass == 2) {
        if (s_fits) s_rmse.end_deviations();
        if (t_fits) t_rmse.end_deviations();
        if (q_fits) q_rmse.end_deviations();
      }
    }
  }
  s_rmse.result(r.s.rmse, r.s.rmses, r.s.rmseu);
  t_rmse.result(r.t.rmse, r.t.rmses, r.t.rmseu);
  q_rmse.result(r.q.rmse, r.q.rmses, r.q.rmseu);
  // Without a line the RMSE is missing, and so the index of agreement.
  s_ioa.result(r.s.rmse, r.s.ioa);
  t_ioa.result(r.t.rmse, r.t.ioa);
  q_ioa.result(r.q.rmse, r.q.ioa);
  return r;
}

}  // namespace vz
