#include "stats/stats_pass.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/run.h"
#include "core/failure.h"
#include "stats/pairs_file.h"
#include "stats/pool.h"

namespace vz {

namespace {

// Copies of the paired values of a daily or station pool.
struct PoolCopy {
  std::vector<float> uo, vo, to, qo, up, vp, tp, qp;
  explicit PoolCopy(std::size_t n) : uo(n), vo(n), to(n), qo(n), up(n), vp(n), tp(n), qp(n) {}
  Pool pool(int n) const {
    return {uo.data(), vo.data(), to.data(), qo.data(),
            up.data(), vp.data(), tp.data(), qp.data(), n};
  }
};

void store_hourly(StatFields& st, int h, int d, const PoolStats& r) {
  // The hourly family keeps no gross errors.
  st.smobs(h, d) = r.s.mobs;
  st.smprd(h, d) = r.s.mprd;
  st.sbias(h, d) = r.s.bias;
  st.srmse(h, d) = r.s.rmse;
  st.srmses(h, d) = r.s.rmses;
  st.srmseu(h, d) = r.s.rmseu;
  st.sioa(h, d) = r.s.ioa;
  st.dmobs(h, d) = r.d.mobs;
  st.dmprd(h, d) = r.d.mprd;
  st.dbias(h, d) = r.d.bias;
  st.tmobs(h, d) = r.t.mobs;
  st.tmprd(h, d) = r.t.mprd;
  st.tbias(h, d) = r.t.bias;
  st.trmse(h, d) = r.t.rmse;
  st.trmses(h, d) = r.t.rmses;
  st.trmseu(h, d) = r.t.rmseu;
  st.tioa(h, d) = r.t.ioa;
  st.qmobs(h, d) = r.q.mobs;
  st.qmprd(h, d) = r.q.mprd;
  st.qbias(h, d) = r.q.bias;
  st.qrmse(h, d) = r.q.rmse;
  st.qrmses(h, d) = r.q.rmses;
  st.qrmseu(h, d) = r.q.rmseu;
  st.qioa(h, d) = r.q.ioa;
}

void store_daily(StatFields& st, int d, const PoolStats& r) {
  st.smobsd(d) = r.s.mobs;
  st.smprdd(d) = r.s.mprd;
  st.sbiasd(d) = r.s.bias;
  st.serrd(d) = r.s.err;
  st.srmsed(d) = r.s.rmse;
  st.srmsesd(d) = r.s.rmses;
  st.srmseud(d) = r.s.rmseu;
  st.sioad(d) = r.s.ioa;
  st.dmobsd(d) = r.d.mobs;
  st.dmprdd(d) = r.d.mprd;
  st.dbiasd(d) = r.d.bias;
  st.derrd(d) = r.d.err;
  st.tmobsd(d) = r.t.mobs;
  st.tmprdd(d) = r.t.mprd;
  st.tbiasd(d) = r.t.bias;
  st.terrd(d) = r.t.err;
  st.trmsed(d) = r.t.rmse;
  st.trmsesd(d) = r.t.rmses;
  st.trmseud(d) = r.t.rmseu;
  st.tioad(d) = r.t.ioa;
  st.qmobsd(d) = r.q.mobs;
  st.qmprdd(d) = r.q.mprd;
  st.qbiasd(d) = r.q.bias;
  st.qerrd(d) = r.q.err;
  st.qrmsed(d) = r.q.rmse;
  st.qrmsesd(d) = r.q.rmses;
  st.qrmseud(d) = r.q.rmseu;
  st.qioad(d) = r.q.ioa;
}

void store_station(StatFields& st, int n, int d, const PoolStats& r) {
  st.smobsds(n, d) = r.s.mobs;
  st.smprdds(n, d) = r.s.mprd;
  st.sbiasds(n, d) = r.s.bias;
  st.serrds(n, d) = r.s.err;
  st.srmseds(n, d) = r.s.rmse;
  st.srmsesds(n, d) = r.s.rmses;
  st.srmseuds(n, d) = r.s.rmseu;
  st.sioads(n, d) = r.s.ioa;
  st.dmobsds(n, d) = r.d.mobs;
  st.dmprdds(n, d) = r.d.mprd;
  st.dbiasds(n, d) = r.d.bias;
  st.derrds(n, d) = r.d.err;
  st.tmobsds(n, d) = r.t.mobs;
  st.tmprdds(n, d) = r.t.mprd;
  st.tbiasds(n, d) = r.t.bias;
  st.terrds(n, d) = r.t.err;
  st.trmseds(n, d) = r.t.rmse;
  st.trmsesds(n, d) = r.t.rmses;
  st.trmseuds(n, d) = r.t.rmseu;
  st.tioads(n, d) = r.t.ioa;
  st.qmobsds(n, d) = r.q.mobs;
  st.qmprdds(n, d) = r.q.mprd;
  st.qbiasds(n, d) = r.q.bias;
  st.qerrds(n, d) = r.q.err;
  st.qrmseds(n, d) = r.q.rmse;
  st.qrmsesds(n, d) = r.q.rmses;
  st.qrmseuds(n, d) = r.q.rmseu;
  st.qioads(n, d) = r.q.ioa;
}

// The pass indexes the store by the run's counts; a store of other extents
// would be read out of bounds.
void check_extents(const StatFields& st, int nsite, int mxhr, int nday) {
  const bool ok = st.uobs.size1() == nsite && st.uobs.size2() == mxhr &&
                  st.uobs.size3() == nday && st.idatime.size1() == mxhr &&
                  st.idatime.size2() == nday && st.smobsds.size1() == nsite &&
                  st.smobsds.size2() == nday && st.smobsd.size() == nday;
  if (!ok) refuse("Statistics store does not match the station, hour and day counts");
}

// The pairs file names every station and gives its grid position.
void check_sites(const SiteFields& sites, int nsite) {
  if (sites.namsit.size() < nsite || sites.ri.size() < nsite || sites.rj.size() < nsite)
    refuse("Site tables do not match the station count");
}

}  // namespace

void stats(Run& run, bool outvector, TextSink* pairs, std::string_view note, float progver,
           int32_t proglev) {
  StatFields& st = run.stat;
  const int nsite = run.general.nsite;
  const int mxhr = run.general.mxhr;
  const int nday = run.general.nday;
  check_extents(st, nsite, mxhr, nday);
  if (outvector && pairs != nullptr) check_sites(run.sites, nsite);
  const int64_t pool_max = int64_t(nsite) * int64_t(mxhr);
  if (pool_max > std::numeric_limits<int>::max()) refuse("Too many samples in a daily pool");
  const int nmax = static_cast<int>(pool_max);

  // Working series for the largest pool, reused by every pool of the pass.
  PoolWork work;
  work.reserve(nmax);
  PoolCopy copy(static_cast<std::size_t>(nmax));

  if (outvector && pairs != nullptr) write_pairs(run, *pairs, note, progver, proglev);

  for (int d = 1; d <= nday; ++d) {
    // Hourly: the store's station columns are the pool.
    for (int h = 1; h <= mxhr; ++h) {
      const Pool p{st.uobs.column(h, d), st.vobs.column(h, d), st.tobs.column(h, d),
                   st.qobs.column(h, d), st.uprd.column(h, d), st.vprd.column(h, d),
                   st.tprd.column(h, d), st.qprd.column(h, d), nsite};
      store_hourly(st, h, d, evaluate_pool(p, work));
    }

    // Daily: hour-major, stations fastest (the order fixes the sums).
    if (nmax > 0) {
      const auto day_block = [&](const Array3<float>& a, std::vector<float>& out) {
        const float* src = a.column(1, d);
        std::copy(src, src + nmax, out.begin());
      };
      day_block(st.uobs, copy.uo);
      day_block(st.vobs, copy.vo);
      day_block(st.tobs, copy.to);
      day_block(st.qobs, copy.qo);
      day_block(st.uprd, copy.up);
      day_block(st.vprd, copy.vp);
      day_block(st.tprd, copy.tp);
      day_block(st.qprd, copy.qp);
    }
    store_daily(st, d, evaluate_pool(copy.pool(nmax), work));

    // Per station: the station's hours of the day.
    for (int n = 1; n <= nsite; ++n) {
      for (int h = 1; h <= mxhr; ++h) {
        const std::size_t k = std::size_t(h - 1);
        copy.uo[k] = st.uobs(n, h, d);
        copy.vo[k] = st.vobs(n, h, d);
        copy.to[k] = st.tobs(n, h, d);
        copy.qo[k] = st.qobs(n, h, d);
        copy.up[k] = st.uprd(n, h, d);
        copy.vp[k] = st.vprd(n, h, d);
        copy.tp[k] = st.tprd(n, h, d);
        copy.qp[k] = st.qprd(n, h, d);
      }
      store_station(st, n, d, evaluate_pool(copy.pool(mxhr), work));
    }
  }
}

}  // namespace vz
