/*
 * Recomputes the wind direction statistics of each pool with calm observations treated as missing.
 * direction_without_calms handles one pool: it blanks the calms in work copies and runs the
 * kernels over those, leaving the stored winds unchanged. leave_out_calms checks the counts, then
 * replaces the direction member of the hourly, daily, station-day and period pools. Pools that lie
 * in one run of the store are read in place; the others are first gathered into a WindCopy. Each
 * parallel block has its own work series.
 */
#include "stats/calm.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/failure.h"
#include "core/format.h"
#include "core/parallel.h"
#include "stats/kernels.h"

namespace vz {

namespace {

// The wind series of a pool gathered out of the store, for the pools whose
// samples are not side by side in it.
class WindCopy {
 public:
  void clear() {
    for (std::vector<float>& v : series_) v.clear();
  }
  void add(const StatFields& st, int n, int h, int d) {
    series_[0].push_back(st.uobs(n, h, d));
    series_[1].push_back(st.vobs(n, h, d));
    series_[2].push_back(st.uprd(n, h, d));
    series_[3].push_back(st.vprd(n, h, d));
  }
  // Only the winds are set: direction_without_calms reads nothing else.
  Pool pool() const {
    // The pointers lead into series_, so the Pool holds good only until the next add or clear.
    Pool p{};
    p.uobs = series_[0].data();
    p.vobs = series_[1].data();
    p.uprd = series_[2].data();
    p.vprd = series_[3].data();
    p.count = static_cast<int>(series_[0].size());
    return p;
  }

 private:
  std::vector<float> series_[4];  // observed u, v, predicted u, v
};

// The count samples from station 1 of hour h, day d onwards, station running fastest, then hour,
// then day: nsite of them make an hour, nsite * mxhr a day.
Pool columns_of(const StatFields& st, int h, int d, int count) {
  return Pool::from(paired_columns(st, h, d), count);
}

}  // namespace

QuantityStats direction_without_calms(const Pool& p, float calm, CalmWork& work) {
  const int n = p.count;
  const std::size_t size = n < 0 ? 0 : std::size_t(n);
  work.uobs.resize(size);
  work.vobs.resize(size);
  work.obs_dir.resize(size);
  work.prd_dir.resize(size);
  float* uobs = work.uobs.data();
  float* vobs = work.vobs.data();
  float* obs_dir = work.obs_dir.data();
  float* prd_dir = work.prd_dir.data();
  for (int k = 0; k < n; ++k) {
    float speed, direction;
    uv2spdr(p.uobs[k], p.vobs[k], speed, direction);
    // The speed must be below the threshold: u 3, v 4 has speed 5 and stays at a threshold of 5.
    // At a threshold of 0 a zero wind keeps its components in the vector means, though uv2spdr
    // gives it no direction.
    const bool calm_here = is_calm(speed, calm);
    uobs[k] = calm_here ? kMissing : p.uobs[k];
    vobs[k] = calm_here ? kMissing : p.vobs[k];
    obs_dir[k] = calm_here ? kMissing : direction;
    uv2spdr(p.uprd[k], p.vprd[k], speed, prd_dir[k]);
  }

  QuantityStats d;
  d.rmse = d.rmses = d.rmseu = d.ioa = kMissing;
  float mean_u, mean_v, unused_speed;
  // Directions are averaged through their components: 350 and 10 degrees at equal speed average to
  // north, where a mean of the degrees would say 180.
  averag(uobs, mean_u, n);
  averag(vobs, mean_v, n);
  uv2spdr(mean_u, mean_v, unused_speed, d.mobs);
  // The blanked observations act as the mask, so the predicted means leave out the calms too.
  averag_0(p.uprd, uobs, mean_u, n);
  averag_0(p.vprd, vobs, mean_v, n);
  uv2spdr(mean_u, mean_v, unused_speed, d.mprd);
  // biaserrw's direction part; its speed part is given the directions and dropped.
  float unused_bias, unused_err;
  biaserrw(obs_dir, prd_dir, obs_dir, prd_dir, unused_bias, unused_err, d.bias, d.err, n);
  // The same presence test as in the direction bias, so n_pairs is the number of pairs behind bias
  // and err.
  for (int k = 0; k < n; ++k) {
    if (obs_dir[k] == kMissing) continue;
    ++d.n_obs;
    if (prd_dir[k] != kMissing) ++d.n_pairs;
  }
  return d;
}

void leave_out_calms(const General& g, StatFields& st, PeriodStats& period, float calm) {
  const int nsite = g.nsite, mxhr = g.mxhr, nday = g.nday;
  if (!store_matches(st, nsite, mxhr, nday) || nsite < 0 || mxhr < 0 || nday < 0 ||
      period.station.size() != nsite || period.diurnal.size() != mxhr)
    refuse("Calm threshold: the statistics do not match the station, hour and day counts");
  // Widened before multiplying: 10,000 stations, 24 hours and 10,000 days make 2.4 billion
  // samples, more than the int count of a Pool holds.
  const int64_t samples = int64_t(nsite) * int64_t(mxhr) * int64_t(nday);
  if (samples > std::numeric_limits<int>::max())
    refuse("Too many samples in the period pool: " + int_text(samples));
  const int day_count = nsite * mxhr;

  // The pools of each day, side by side: a day writes only its own statistics.
  parallel_for(std::size_t(nday), 1, [&](std::size_t first, std::size_t end) {
    CalmWork work;
    WindCopy copy;
    // Blocks are 0-based and half-open, store indices 1-based: first 0 and end 2 cover days 1 and
    // 2.
    for (int d = int(first) + 1; d <= int(end); ++d) {
      for (int h = 1; h <= mxhr; ++h)
        st.hourly(h, d).d = direction_without_calms(columns_of(st, h, d, nsite), calm, work);
      st.daily(d).d = direction_without_calms(columns_of(st, 1, d, day_count), calm, work);
      for (int n = 1; n <= nsite; ++n) {
        copy.clear();
        for (int h = 1; h <= mxhr; ++h) copy.add(st, n, h, d);
        st.station(n, d).d = direction_without_calms(copy.pool(), calm, work);
      }
    }
  });

  // The period pools in the orders of evaluate_periods.
  {
    CalmWork work;
    period.period.d =
        direction_without_calms(columns_of(st, 1, 1, static_cast<int>(samples)), calm, work);
  }
  // Without roles the two role pools are left as they are; a station of neither role enters
  // neither pool.
  if (!period.role.empty()) {
    if (period.role.size() != std::size_t(nsite))
      refuse("Calm threshold: the station roles do not match the station count");
    // Each role's samples in the period pool's order, as evaluate_periods takes them.
    CalmWork work;
    WindCopy copy;
    for (const StationRole role : {StationRole::input, StationRole::independent}) {
      copy.clear();
      for (int d = 1; d <= nday; ++d)
        for (int h = 1; h <= mxhr; ++h)
          for (int n = 1; n <= nsite; ++n)
            if (period.role[std::size_t(n - 1)] == role) copy.add(st, n, h, d);
      (role == StationRole::input ? period.period_input : period.period_independent).d =
          direction_without_calms(copy.pool(), calm, work);
    }
  }
  parallel_for(std::size_t(nsite), 8, [&](std::size_t first, std::size_t end) {
    CalmWork work;
    WindCopy copy;
    for (int n = int(first) + 1; n <= int(end); ++n) {
      copy.clear();
      for (int d = 1; d <= nday; ++d)
        for (int h = 1; h <= mxhr; ++h) copy.add(st, n, h, d);
      period.station(n).d = direction_without_calms(copy.pool(), calm, work);
    }
  });
  // An hour's samples recur once a day, so they are gathered across the days.
  parallel_for(std::size_t(mxhr), 1, [&](std::size_t first, std::size_t end) {
    CalmWork work;
    WindCopy copy;
    for (int h = int(first) + 1; h <= int(end); ++h) {
      copy.clear();
      for (int d = 1; d <= nday; ++d)
        for (int n = 1; n <= nsite; ++n) copy.add(st, n, h, d);
      period.diurnal(h).d = direction_without_calms(copy.pool(), calm, work);
    }
  });
  period.calm = calm;
}

}  // namespace vz
