#pragma once
// Bootstrap intervals of a pool's statistics. Hours of one day are not
// independent (the weather of a morning carries into the afternoon), so a
// resample draws whole days with replacement, as many as the pool has, and
// every statistic of the resample is worked out from per-day sums. The
// interval of a statistic is the 2.5 % and 97.5 % percentile of its
// resamples.
//
// Each resample's days come from a generator of its own seeded from its
// index and the one fixed seed below, so that a rerun, on any number of
// threads, gives the same digits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/missing.h"
#include "stats/pool.h"
#include "stats/pool_stats.h"

namespace vz {

// The seed every run starts from (the README and the summary page state it).
inline constexpr uint64_t kBootstrapSeed = 25;
// Resamples a run may ask for: below 100 the tails of a 95 % interval hold
// two or three values; above 10,000 the draws alone take hundreds of MB.
inline constexpr int kFewestResamples = 100;
inline constexpr int kMostResamples = 10000;

// splitmix64: a 64-bit state advanced by a fixed odd constant and mixed. Its
// output is fixed by its definition, unlike std:: distributions, whose digits
// differ between library versions.
class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t state) : state_(state) {}
  uint64_t next();
  // A whole number from 0 to n - 1 (n >= 1), every one as likely: the high
  // 32 bits of a draw scaled by n, draws in the biased remainder drawn again.
  uint32_t below(uint32_t n);

 private:
  uint64_t state_;
};

// One day of a resample and how many times it was drawn.
struct DayDraw {
  int32_t day;    // 0-based, in the order the pool's days are given
  int32_t times;  // 1 or more
};

// The days drawn by every resample: `days` draws with replacement from days
// 0 .. days - 1. Resample b (0-based) draws from a SplitMix64 whose state is
// output b + 1 of SplitMix64(kBootstrapSeed).
class Resamples {
 public:
  Resamples(int resamples, int days);
  int count() const { return count_; }
  int days() const { return days_; }
  // The days resample b drew, each once with its count, in day order.
  std::span<const DayDraw> drawn(int b) const;

 private:
  int count_, days_;
  std::vector<DayDraw> draws_;
  std::vector<std::size_t> starts_;  // of each resample in draws_, and the end
};

// A 95 % interval; both ends missing when there is none.
struct Interval {
  float low = kMissing;
  float high = kMissing;
  friend bool operator==(const Interval&, const Interval&) = default;
};

// The intervals of one quantity. Direction has bias and gross error only.
struct QuantityIntervals {
  Interval bias;  // mean of predicted minus observed
  Interval err;   // gross error
  Interval rmse;
  Interval ioa;
  Interval r;     // Pearson correlation of the pairs
  friend bool operator==(const QuantityIntervals&, const QuantityIntervals&) = default;
};

// The intervals of a pool, named as PoolStats names its quantities, and
// those of the mixing ratio (TidyPool::m).
struct PoolIntervals {
  QuantityIntervals s, d, t, q, m;
  friend bool operator==(const PoolIntervals&, const PoolIntervals&) = default;
};
using QuantityOfIntervals = QuantityIntervals PoolIntervals::*;

// The intervals of quantity q of a PoolStats (kMixingRatio: the mixing
// ratio's); null for a quantity without any.
const QuantityIntervals* intervals_of(const PoolIntervals& r, Quantity q);

// The intervals of a pool given as its days, one Pool per day in the order
// of the days the resamples draw from (resamples.days() of them). Observed
// speeds below `calm` m/s count as calms: those samples have no observed
// direction (0 leaves only the calms of uv2spdr). A statistic whose pool
// value, or any resample's, has no value (too few pairs, observations all
// equal) has no interval. Works on parallel_for; the result does not depend
// on the number of threads.
PoolIntervals bootstrap_pool(std::span<const Pool> days, const Resamples& resamples,
                             float calm);

// Pearson's correlation of the present pairs of x and y, in double in index
// order: the means, then the sums of products of the deviations, rounded to
// a float once; missing below three pairs or when either side does not vary.
float pearson_r(const float* x, const float* y, int ndata);

}  // namespace vz
