#include "stats/stats_pass.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/failure.h"
#include "stats/pool.h"

namespace vz {

namespace {

// The paired values of (hour, day) onwards, `count` samples long: the sites of
// one hour when count is nsite, every hour of the day (hour-major, sites
// fastest) from hour 1 when count is nsite * mxhr.
Pool columns_of(const StatFields& st, int h, int d, int count) {
  return {st.uobs.column(h, d), st.vobs.column(h, d), st.tobs.column(h, d),
          st.qobs.column(h, d), st.uprd.column(h, d), st.vprd.column(h, d),
          st.tprd.column(h, d), st.qprd.column(h, d), count};
}

// One site's hours of a day, gathered out of the store (they are nsite apart in it).
class SiteHours {
 public:
  explicit SiteHours(int mxhr)
      : hours_(mxhr < 0 ? 0 : mxhr), uobs_(size()), vobs_(size()), tobs_(size()),
        qobs_(size()), uprd_(size()), vprd_(size()), tprd_(size()), qprd_(size()) {}

  Pool gather(const StatFields& st, int n, int d) {
    for (int h = 1; h <= hours_; ++h) {
      const std::size_t k = std::size_t(h - 1);
      uobs_[k] = st.uobs(n, h, d);
      vobs_[k] = st.vobs(n, h, d);
      tobs_[k] = st.tobs(n, h, d);
      qobs_[k] = st.qobs(n, h, d);
      uprd_[k] = st.uprd(n, h, d);
      vprd_[k] = st.vprd(n, h, d);
      tprd_[k] = st.tprd(n, h, d);
      qprd_[k] = st.qprd(n, h, d);
    }
    return {uobs_.data(), vobs_.data(), tobs_.data(), qobs_.data(),
            uprd_.data(), vprd_.data(), tprd_.data(), qprd_.data(), hours_};
  }

 private:
  std::size_t size() const { return std::size_t(hours_); }
  int hours_;
  std::vector<float> uobs_, vobs_, tobs_, qobs_, uprd_, vprd_, tprd_, qprd_;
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

  // Working series for the largest pool, reused by every pool of the pass.
  PoolWork work;
  work.reserve(day_count);
  SiteHours site_hours(mxhr);

  if (write_pairs_file) write_pairs(general, st, sites, *pairs, note, progver, proglev);

  for (int d = 1; d <= nday; ++d) {
    for (int h = 1; h <= mxhr; ++h)
      st.hourly(h, d) = evaluate_pool(columns_of(st, h, d, nsite), work);
    // The day's block of the store is hour-major, sites fastest: that order
    // fixes the sums.
    st.daily(d) = evaluate_pool(columns_of(st, 1, d, day_count), work);
    for (int n = 1; n <= nsite; ++n)
      st.station(n, d) = evaluate_pool(site_hours.gather(st, n, d), work);
  }
  if (period != nullptr) evaluate_periods(general, st, *period, work);
}

}  // namespace vz
