#include "stats/period_stats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/format.h"

namespace vz {

namespace {

// Samples copied out of the store in the order a pool needs.
class PoolCopy {
 public:
  explicit PoolCopy(std::size_t capacity) {
    for (std::vector<float>& v : series_) v.reserve(capacity);
  }
  void clear() {
    for (std::vector<float>& v : series_) v.clear();
  }
  void add(const StatFields& st, int n, int h, int d) {
    const Array3<float>* from[8] = {&st.uobs, &st.vobs, &st.tobs, &st.qobs,
                                    &st.uprd, &st.vprd, &st.tprd, &st.qprd};
    for (int k = 0; k < 8; ++k) series_[k].push_back((*from[k])(n, h, d));
  }
  Pool pool() const {
    return {series_[0].data(), series_[1].data(), series_[2].data(), series_[3].data(),
            series_[4].data(), series_[5].data(), series_[6].data(), series_[7].data(),
            static_cast<int>(series_[0].size())};
  }

 private:
  std::vector<float> series_[8];  // uobs, vobs, tobs, qobs, uprd, vprd, tprd, qprd
};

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

  // The store runs site fastest, then hour, then day: the whole of it is the
  // period pool in its order.
  out.period = evaluate_pool({st.uobs.data(), st.vobs.data(), st.tobs.data(), st.qobs.data(),
                              st.uprd.data(), st.vprd.data(), st.tprd.data(), st.qprd.data(),
                              static_cast<int>(samples)},
                             work);

  PoolCopy copy(std::size_t(std::max(mxhr, nsite)) * std::size_t(nday));
  out.station.resize(nsite, PoolStats{}, "station period statistics");
  for (int n = 1; n <= nsite; ++n) {
    copy.clear();
    for (int d = 1; d <= nday; ++d)
      for (int h = 1; h <= mxhr; ++h) copy.add(st, n, h, d);
    out.station(n) = evaluate_pool(copy.pool(), work);
  }
  out.diurnal.resize(mxhr, PoolStats{}, "diurnal statistics");
  for (int h = 1; h <= mxhr; ++h) {
    copy.clear();
    for (int d = 1; d <= nday; ++d)
      for (int n = 1; n <= nsite; ++n) copy.add(st, n, h, d);
    out.diurnal(h) = evaluate_pool(copy.pool(), work);
  }
}

}  // namespace vz
