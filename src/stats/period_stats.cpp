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
    const PairedSet<float> values = paired_at(st, n, h, d);
    for (std::size_t k = 0; k < kPairedArrays; ++k) series_[k].push_back(values[k]);
  }
  Pool pool() const {
    PairedSet<const float*> series;
    for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = series_[k].data();
    return Pool::from(series, static_cast<int>(series_[0].size()));
  }

 private:
  PairedSet<std::vector<float>> series_;  // in the store's order of paired arrays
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
  out.period = evaluate_pool(Pool::from(paired_columns(st, 1, 1), static_cast<int>(samples)),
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
