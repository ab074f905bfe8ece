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

}  // namespace vz
