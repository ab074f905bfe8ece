#include "stats/stats_pass.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/failure.h"
#include "core/parallel.h"
#include "stats/pool.h"

namespace vz {

namespace {

// The paired values of (hour, day) onwards, `count` samples long: the sites of
// one hour when count is nsite, every hour of the day (hour-major, sites
// fastest) from hour 1 when count is nsite * mxhr.
Pool columns_of(const StatFields& st, int h, int d, int count) {
  return Pool::from(paired_columns(st, h, d), count);
}

// Speed and direction of every observed and predicted wind of one day's
// block of the store (hour-major, sites fastest), worked out once for the
// hourly, daily and station pools they all enter.
class DayWinds {
 public:
  explicit DayWinds(int count)
      : n_(count < 0 ? 0 : std::size_t(count)), os_(n_), od_(n_), ps_(n_), pd_(n_) {}
  void derive(const Pool& day) {
    for (int k = 0; k < day.count; ++k) uv2spdr(day.uobs[k], day.vobs[k], os_[std::size_t(k)], od_[std::size_t(k)]);
    for (int k = 0; k < day.count; ++k) uv2spdr(day.uprd[k], day.vprd[k], ps_[std::size_t(k)], pd_[std::size_t(k)]);
  }
  // Those of the samples from position `from` of the block on.
  PoolWinds from(std::size_t at) const {
    return {os_.data() + at, od_.data() + at, ps_.data() + at, pd_.data() + at};
  }
  float observed_speed(std::size_t k) const { return os_[k]; }
  float observed_direction(std::size_t k) const { return od_[k]; }
  float predicted_speed(std::size_t k) const { return ps_[k]; }
  float predicted_direction(std::size_t k) const { return pd_[k]; }

 private:
  std::size_t n_;
  std::vector<float> os_, od_, ps_, pd_;
};

// One site's hours of a day, gathered out of the store (they are nsite apart in it).
class SiteHours {
 public:
  explicit SiteHours(int mxhr)
      : hours_(mxhr < 0 ? 0 : mxhr), os_(size()), od_(size()), ps_(size()), pd_(size()) {
    for (std::vector<float>& v : series_) v.resize(size());
  }

  Pool gather(const StatFields& st, const DayWinds& winds, int nsite, int n, int d) {
    for (int h = 1; h <= hours_; ++h) {
      const std::size_t k = std::size_t(h - 1);
      const std::size_t at = k * std::size_t(nsite) + std::size_t(n - 1);
      const PairedSet<float> values = paired_at(st, n, h, d);
      for (std::size_t s = 0; s < kPairedArrays; ++s) series_[s][k] = values[s];
      os_[k] = winds.observed_speed(at);
      od_[k] = winds.observed_direction(at);
      ps_[k] = winds.predicted_speed(at);
      pd_[k] = winds.predicted_direction(at);
    }
    PairedSet<const float*> series;
    for (std::size_t s = 0; s < kPairedArrays; ++s) series[s] = series_[s].data();
    return Pool::from(series, hours_);
  }
  PoolWinds winds() const { return {os_.data(), od_.data(), ps_.data(), pd_.data()}; }

 private:
  std::size_t size() const { return std::size_t(hours_); }
  int hours_;
  PairedSet<std::vector<float>> series_;  // the site's hours of each paired array
  std::vector<float> os_, od_, ps_, pd_;
};

}  // namespace

void stats(const General& general, StatFields& st, const PairSites& sites, bool outvector,
           TextSink* pairs, std::string_view note, float progver, int32_t proglev,
           PeriodStats* period) {
  const int nsite = general.nsite;
  const int mxhr = general.mxhr;
  const int nday = general.nday;
  if (!store_matches(st, nsite, mxhr, nday))
    refuse("Statistics store does not match the station, hour and day counts");
  const bool write_pairs_file = outvector && pairs != nullptr;
  // The pairs file names every site and gives its grid position.
  if (write_pairs_file &&
      (sites.namsit.size() < nsite || sites.ri.size() < nsite || sites.rj.size() < nsite))
    refuse("Site tables do not match the station count");
  const int64_t day_samples = int64_t(nsite) * int64_t(mxhr);
  if (day_samples > std::numeric_limits<int>::max()) refuse("Too many samples in a daily pool");
  const int day_count = static_cast<int>(day_samples);

  if (write_pairs_file) write_pairs(general, st, sites, *pairs, note, progver, proglev);

  // Days are independent: each writes only its own statistics, and each pool
  // sums in its own fixed order, so the days may be worked on side by side.
  parallel_for(std::size_t(std::max(nday, 0)), 1, [&](std::size_t first, std::size_t end) {
    // Working series for the largest pool, reused by every pool of these days.
    PoolWork work;
    work.reserve(day_count);
    SiteHours site_hours(mxhr);
    DayWinds winds(day_count);
    for (int d = int(first) + 1; d <= int(end); ++d) {
      // The day's block of the store is hour-major, sites fastest: that order
      // fixes the sums.
      const Pool day = columns_of(st, 1, d, day_count);
      winds.derive(day);
      for (int h = 1; h <= mxhr; ++h)
        st.hourly(h, d) = evaluate_pool(columns_of(st, h, d, nsite),
                                        winds.from(std::size_t(h - 1) * std::size_t(nsite)), work);
      st.daily(d) = evaluate_pool(day, winds.from(0), work);
      for (int n = 1; n <= nsite; ++n) {
        const Pool p = site_hours.gather(st, winds, nsite, n, d);
        st.station(n, d) = evaluate_pool(p, site_hours.winds(), work);
      }
    }
  });
  if (period != nullptr) {
    PoolWork work;
    work.reserve(day_count);
    evaluate_periods(general, st, *period, work);
  }
}

}  // namespace vz
