#include "stats/period_stats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/parallel.h"

namespace vz {

namespace {

// Samples copied out of the store in the order a pool needs, with the
// mixing ratio's when the store has them.
class PoolCopy {
 public:
  explicit PoolCopy(std::size_t capacity) {
    for (std::vector<float>& v : series_) v.reserve(capacity);
  }
  void clear() {
    for (std::vector<float>& v : series_) v.clear();
    for (std::vector<float>& v : mixing_) v.clear();
  }
  void add(const StatFields& st, int n, int h, int d) {
    const PairedSet<float> values = paired_at(st, n, h, d);
    for (std::size_t k = 0; k < kPairedArrays; ++k) series_[k].push_back(values[k]);
    if (st.has_mixing_ratio()) {
      with_mixing_ = true;
      mixing_[0].push_back(st.wobs(n, h, d));
      mixing_[1].push_back(st.wprd(n, h, d));
    }
  }
  Pool pool() const { return part(0, static_cast<int>(series_[0].size())); }
  std::size_t size() const { return series_[0].size(); }
  // The `count` samples from position `from` on.
  Pool part(std::size_t from, int count) const {
    PairedSet<const float*> series;
    for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = series_[k].data() + from;
    if (!with_mixing_) return Pool::from(series, count);
    return Pool::from(series, count, {mixing_[0].data() + from, mixing_[1].data() + from});
  }

 private:
  PairedSet<std::vector<float>> series_;  // in the store's order of paired arrays
  std::array<std::vector<float>, 2> mixing_;  // wobs, wprd
  bool with_mixing_ = false;
};

// A pool of the store's columns from (hour h, day d) on.
Pool store_pool(const StatFields& st, int h, int d, int count) {
  return Pool::from(paired_columns(st, h, d), count, mixing_columns(st, h, d));
}

}  // namespace

void evaluate_periods(const General& general, const StatFields& st, PeriodStats& out,
                      PoolWork& work) {
  const int nsite = general.nsite;
  const int mxhr = general.mxhr;
  const int nday = general.nday;
  if (!store_matches(st, nsite, mxhr, nday) || nsite < 0 || mxhr < 0 || nday < 0)
    refuse("Statistics store does not match the station, hour and day counts");
  const int64_t samples = int64_t(nsite) * int64_t(mxhr) * int64_t(nday);
  if (samples > std::numeric_limits<int>::max())
    refuse("Too many samples in the period pool: " + int_text(samples));

  if (!out.role.empty() && out.role.size() != std::size_t(nsite))
    refuse("Station roles do not match the station count");

  // The pools side by side, each writing only its own statistics, the
  // largest first: the pieces of the period pool, those of each role's
  // period pool, of each hour-of-day pool, then the stations in runs of
  // kStationRun. A pool's pieces are its four quantities, the added metrics
  // of the speed, temperature and humidity, and the wind vector's RMSE. The
  // period and hour-of-day pools are the store's day blocks and the hour
  // columns of each day's block, taken in their order a block at a time; a
  // role's block is its sites' samples of a day, copied out in the order
  // hour, site; a station's hours are copied out in the order day, hour.
  constexpr int kStationRun = 16;
  // The mixing ratio, when the store has it, is the last quantity and extras.
  constexpr Quantity kQuantities[] = {&PoolStats::s, &PoolStats::d, &PoolStats::t,
                                      &PoolStats::q, kMixingRatio};
  constexpr QuantityStats TidyPool::* kTargets[] = {&TidyPool::s, &TidyPool::d, &TidyPool::t,
                                                    &TidyPool::q, &TidyPool::m};
  constexpr Quantity kExtraQuantities[] = {&PoolStats::s, &PoolStats::t, &PoolStats::q,
                                           kMixingRatio};
  constexpr ExtraStats TidyPool::* kExtras[] = {&TidyPool::xs, &TidyPool::xt, &TidyPool::xq,
                                                &TidyPool::xm};
  // Without the mixing ratio's arrays its entries, the last, are left out.
  const std::size_t left_out = st.has_mixing_ratio() ? 0 : 1;
  const std::size_t quantities = std::size(kQuantities) - left_out;
  const std::size_t extras = std::size(kExtras) - left_out;
  const std::size_t per_pool = quantities + extras + 1;
  out.station.resize(nsite, TidyPool{}, "station period statistics");
  out.diurnal.resize(mxhr, TidyPool{}, "diurnal statistics");
  const int roles = out.role.empty() ? 0 : 2;
  const std::size_t pools = 1 + std::size_t(roles) + std::size_t(mxhr);
  const std::size_t pool_pieces = per_pool * pools;
  const std::size_t station_runs = (std::size_t(nsite) + kStationRun - 1) / kStationRun;
  const int day_count = nsite * mxhr;  // below the period pool's count, checked above
  std::vector<float> vector_rmse(pools, kMissing);
  parallel_for(pool_pieces + station_runs, 1, [&](std::size_t first, std::size_t end) {
    PoolWork own;
    // The caller's work serves the range with the first piece.
    PoolWork& pool_work = first == 0 ? work : own;
    PoolCopy copy(0);
    for (std::size_t piece = first; piece < end; ++piece) {
      if (piece < pool_pieces) {
        const std::size_t pool = piece / per_pool;  // period, roles, then hours
        const std::size_t part = piece % per_pool;
        TidyPool* target;
        std::function<Pool(int)> block;
        if (pool == 0) {
          target = &out.period;
          block = [&](int d) { return store_pool(st, 1, d + 1, day_count); };
        } else if (pool <= std::size_t(roles)) {
          const StationRole role = pool == 1 ? StationRole::input : StationRole::independent;
          target = role == StationRole::input ? &out.period_input : &out.period_independent;
          block = [&, role](int d) {
            copy.clear();
            for (int h = 1; h <= mxhr; ++h)
              for (int n = 1; n <= nsite; ++n)
                if (out.role[std::size_t(n - 1)] == role) copy.add(st, n, h, d + 1);
            return copy.pool();
          };
        } else {
          const int h = int(pool) - roles;
          target = &out.diurnal(h);
          block = [&, h](int d) { return store_pool(st, h, d + 1, nsite); };
        }
        if (part < quantities) {
          target->*kTargets[part] =
              evaluate_quantity_in_blocks(nday, block, kQuantities[part], pool_work);
        } else if (part < quantities + extras) {
          const std::size_t x = part - quantities;
          target->*kExtras[x] = extras_in_blocks(nday, block, kExtraQuantities[x], pool_work);
        } else {
          vector_rmse[pool] = vector_rmse_in_blocks(nday, block);
        }
      } else {
        const int from = int(piece - pool_pieces) * kStationRun + 1;
        for (int n = from; n <= std::min(nsite, from + kStationRun - 1); ++n) {
          copy.clear();
          for (int d = 1; d <= nday; ++d)
            for (int h = 1; h <= mxhr; ++h) copy.add(st, n, h, d);
          out.station(n) = evaluate_tidy_pool(copy.pool(), pool_work);
        }
      }
    }
  });
  // The wind vector's counts are the speed's, known once its piece is done.
  set_wind_vector(out.period, vector_rmse[0]);
  if (roles > 0) {
    set_wind_vector(out.period_input, vector_rmse[1]);
    set_wind_vector(out.period_independent, vector_rmse[2]);
  }
  for (int h = 1; h <= mxhr; ++h)
    set_wind_vector(out.diurnal(h), vector_rmse[std::size_t(roles + h)]);
}

StoreTidyPools::StoreTidyPools(const StatFields& st) : st_(st) {}

TidyPool StoreTidyPools::hour(int h, int d) {
  const Pool p = store_pool(st_, h, d, st_.uobs.size1());
  return evaluate_tidy_pool(st_.hourly(h, d), p, work_);
}

TidyPool StoreTidyPools::day(int d) {
  // A day's sites and hours follow one another in the store.
  const Pool p = store_pool(st_, 1, d, st_.uobs.size1() * st_.uobs.size2());
  return evaluate_tidy_pool(st_.daily(d), p, work_);
}

TidyPool StoreTidyPools::station_day(int n, int d) {
  const int mxhr = st_.uobs.size2();
  for (std::vector<float>& v : copy_) v.clear();
  const bool mixing = st_.has_mixing_ratio();
  for (int h = 1; h <= mxhr; ++h) {
    const PairedSet<float> values = paired_at(st_, n, h, d);
    for (std::size_t k = 0; k < kPairedArrays; ++k) copy_[k].push_back(values[k]);
    if (mixing) {
      copy_[kPairedArrays].push_back(st_.wobs(n, h, d));
      copy_[kPairedArrays + 1].push_back(st_.wprd(n, h, d));
    }
  }
  PairedSet<const float*> series;
  for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = copy_[k].data();
  const Pool p = mixing ? Pool::from(series, mxhr, {copy_[kPairedArrays].data(),
                                                    copy_[kPairedArrays + 1].data()})
                        : Pool::from(series, mxhr);
  return evaluate_tidy_pool(st_.station(n, d), p, work_);
}

namespace {

// A pool with at least one pair of some quantity.
bool has_pair(const PoolStats& r) {
  return r.s.n_pairs > 0 || r.d.n_pairs > 0 || r.t.n_pairs > 0 || r.q.n_pairs > 0;
}

}  // namespace

void bootstrap_periods(const General& general, const StatFields& st, int resamples, float calm,
                       PeriodStats& out) {
  const int nsite = general.nsite;
  const int mxhr = general.mxhr;
  const int nday = general.nday;
  if (!store_matches(st, nsite, mxhr, nday) || nsite < 0 || mxhr < 0 || nday < 0 ||
      out.station.size() != nsite)
    refuse("Bootstrap: the store does not match the station, hour and day counts");
  const int64_t day_samples = int64_t(nsite) * int64_t(mxhr);
  if (day_samples * int64_t(nday) > std::numeric_limits<int>::max())
    refuse("Too many samples in the period pool: " + int_text(day_samples * nday));
  const Resamples draws(resamples, nday);
  out.resamples = resamples;

  // The period pool's days are the store's day blocks.
  std::vector<Pool> days;
  for (int d = 1; d <= nday; ++d)
    days.push_back(store_pool(st, 1, d, static_cast<int>(day_samples)));
  out.period_intervals = bootstrap_pool(days, draws, calm);

  // Each role's period pool: its sites' samples of each day, in the period
  // pool's order, resampled with the same draw of days.
  if (!out.role.empty()) {
    if (out.role.size() != std::size_t(nsite))
      refuse("Bootstrap: the station roles do not match the station count");
    for (const StationRole role : {StationRole::input, StationRole::independent}) {
      PoolCopy copy(0);
      std::vector<std::size_t> day_first;
      for (int d = 1; d <= nday; ++d) {
        day_first.push_back(copy.size());
        for (int h = 1; h <= mxhr; ++h)
          for (int n = 1; n <= nsite; ++n)
            if (out.role[std::size_t(n - 1)] == role) copy.add(st, n, h, d);
      }
      day_first.push_back(copy.size());
      std::vector<Pool> role_days;
      for (int d = 0; d < nday; ++d)
        role_days.push_back(copy.part(day_first[std::size_t(d)],
                                      int(day_first[std::size_t(d) + 1] - day_first[std::size_t(d)])));
      (role == StationRole::input ? out.period_input_intervals
                                  : out.period_independent_intervals) =
          bootstrap_pool(role_days, draws, calm);
    }
  }

  // A station's days are its hours of each day, copied out in the order day,
  // hour; the stations side by side, each writing only its own intervals.
  out.station_intervals.resize(nsite, PoolIntervals{}, "station period intervals");
  parallel_for(std::size_t(nsite), 4, [&](std::size_t first, std::size_t end) {
    PoolCopy copy(std::size_t(mxhr) * std::size_t(nday));
    std::vector<Pool> station_days(static_cast<std::size_t>(nday));
    for (int n = int(first) + 1; n <= int(end); ++n) {
      if (!has_pair(out.station(n))) continue;
      copy.clear();
      for (int d = 1; d <= nday; ++d)
        for (int h = 1; h <= mxhr; ++h) copy.add(st, n, h, d);
      for (int d = 0; d < nday; ++d)
        station_days[std::size_t(d)] = copy.part(std::size_t(d) * std::size_t(mxhr), mxhr);
      out.station_intervals(n) = bootstrap_pool(station_days, draws, calm);
    }
  });
}

}  // namespace vz
