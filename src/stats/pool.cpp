#include "stats/pool.h"

#include "core/missing.h"
#include <cstddef>

namespace vz {

void PoolWork::reserve(int n) {
  const std::size_t k = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (sobs.size() < k) {
    sobs.resize(k);
    dobs.resize(k);
    sprd.resize(k);
    dprd.resize(k);
  }
  scratch.reserve(n);
}

PoolStats evaluate_pool(const Pool& p, PoolWork& w) {
  w.reserve(p.n);
  const int n = p.n;
  float* sobs = w.sobs.data();
  float* dobs = w.dobs.data();
  float* sprd = w.sprd.data();
  float* dprd = w.dprd.data();
  PoolStats r;
  // Direction has no RMSE or index of agreement.
  r.d.rmse = r.d.rmses = r.d.rmseu = r.d.ioa = kMissing;

  for (int k = 0; k < n; ++k) uv2spdr(p.uo[k], p.vo[k], sobs[k], dobs[k]);
  averag(sobs, r.s.mobs, n);

  for (int k = 0; k < n; ++k) uv2spdr(p.up[k], p.vp[k], sprd[k], dprd[k]);
  // A predicted speed counts where the observed u component exists.
  averag_0(sprd, p.uo, r.s.mprd, n);

  // Mean directions are those of the vector-mean winds.
  float ubar, vbar, unused;
  averag(p.uo, ubar, n);
  averag(p.vo, vbar, n);
  uv2spdr(ubar, vbar, unused, r.d.mobs);
  averag_0(p.up, p.uo, ubar, n);
  averag_0(p.vp, p.vo, vbar, n);
  uv2spdr(ubar, vbar, unused, r.d.mprd);

  averag(p.to, r.t.mobs, n);
  averag(p.qo, r.q.mobs, n);
  averag_0(p.tp, p.to, r.t.mprd, n);
  averag_0(p.qp, p.qo, r.q.mprd, n);

  biaserrw(sobs, sprd, dobs, dprd, r.s.bias, r.s.err, r.d.bias, r.d.err, n);
  biaserr(p.to, p.tp, r.t.bias, r.t.err, n);
  biaserr(p.qo, p.qp, r.q.bias, r.q.err, n);

  getrmse(sobs, sprd, r.s.rmse, r.s.rmses, r.s.rmseu, n, w.scratch);
  getrmse(p.to, p.tp, r.t.rmse, r.t.rmses, r.t.rmseu, n, w.scratch);
  getrmse(p.qo, p.qp, r.q.rmse, r.q.rmses, r.q.rmseu, n, w.scratch);

  getioa(sobs, sprd, r.s.mobs, r.s.rmse, r.s.ioa, n);
  getioa(p.to, p.tp, r.t.mobs, r.t.rmse, r.t.ioa, n);
  getioa(p.qo, p.qp, r.q.mobs, r.q.rmse, r.q.ioa, n);
  return r;
}

}  // namespace vz
