#include "stats/period_stats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/format.h"
#include "core/parallel.h"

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
  Pool pool() const { return part(0, static_cast<int>(series_[0].size())); }
  // The `count` samples from position `from` on.
  Pool part(std::size_t from, int count) const {
    PairedSet<const float*> series;
    for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = series_[k].data() + from;
    return Pool::from(series, count);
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

  // The pools side by side, each writing only its own statistics, the
  // largest first: the four quantities of the period pool, those of each
  // hour-of-day pool, then the stations in runs of kStationRun. The period
  // and hour-of-day pools are the store's day blocks and the hour columns of
  // each day's block, taken in their order a block at a time; a station's
  // hours are copied out in the order day, hour.
  constexpr int kStationRun = 16;
  constexpr Quantity kQuantities[] = {&PoolStats::s, &PoolStats::d, &PoolStats::t,
                                      &PoolStats::q};
  constexpr std::size_t kPerPool = std::size(kQuantities);
  out.station.resize(nsite, PoolStats{}, "station period statistics");
  out.diurnal.resize(mxhr, PoolStats{}, "diurnal statistics");
  const std::size_t pool_pieces = kPerPool * (1 + std::size_t(mxhr));
  const std::size_t station_runs = (std::size_t(nsite) + kStationRun - 1) / kStationRun;
  const int day_count = nsite * mxhr;  // below the period pool's count, checked above
  parallel_for(pool_pieces + station_runs, 1, [&](std::size_t first, std::size_t end) {
    PoolWork own;
    // The caller's work serves the range with the first piece.
    PoolWork& pool_work = first == 0 ? work : own;
    PoolCopy copy(0);
    for (std::size_t piece = first; piece < end; ++piece) {
      if (piece < pool_pieces) {
        const Quantity quantity = kQuantities[piece % kPerPool];
        const int h = int(piece / kPerPool);  // 0 for the period pool
        if (h == 0) {
          out.period.*quantity = evaluate_quantity_in_blocks(
              nday, [&](int d) { return Pool::from(paired_columns(st, 1, d + 1), day_count); },
              quantity, pool_work);
        } else {
          out.diurnal(h).*quantity = evaluate_quantity_in_blocks(
              nday, [&](int d) { return Pool::from(paired_columns(st, h, d + 1), nsite); },
              quantity, pool_work);
        }
      } else {
        const int from = int(piece - pool_pieces) * kStationRun + 1;
        for (int n = from; n <= std::min(nsite, from + kStationRun - 1); ++n) {
          copy.clear();
          for (int d = 1; d <= nday; ++d)
            for (int h = 1; h <= mxhr; ++h) copy.add(st, n, h, d);
          out.station(n) = evaluate_pool(copy.pool(), pool_work);
        }
      }
    }
  });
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
    days.push_back(Pool::from(paired_columns(st, 1, d), static_cast<int>(day_samples)));
  out.period_intervals = bootstrap_pool(days, draws, calm);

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
