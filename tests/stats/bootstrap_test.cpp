#include "stats/bootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "hand_pool.h"
#include "stats/calm.h"
#include "stats/kernels.h"
#include "stats/pool.h"
#include "test_support.h"

namespace vz {
namespace {

using vztest::M;

// Days of samples in the store's order of paired arrays, and their Pools.
class Days {
 public:
  void add_day(const std::vector<PairedSet<float>>& samples) {
    PairedSet<std::vector<float>> day;
    for (const PairedSet<float>& s : samples)
      for (std::size_t k = 0; k < kPairedArrays; ++k) day[k].push_back(s[k]);
    days_.push_back(std::move(day));
  }
  std::vector<Pool> pools() const {
    std::vector<Pool> out;
    for (const PairedSet<std::vector<float>>& day : days_) {
      PairedSet<const float*> series;
      for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = day[k].data();
      out.push_back(Pool::from(series, static_cast<int>(day[0].size())));
    }
    return out;
  }
  // The samples of the given days, each as often as drawn, in the draws' order.
  Days resampled(std::span<const DayDraw> draws) const {
    Days out;
    PairedSet<std::vector<float>> all;
    for (const DayDraw& d : draws)
      for (int t = 0; t < d.times; ++t)
        for (std::size_t k = 0; k < kPairedArrays; ++k)
          all[k].insert(all[k].end(), days_[std::size_t(d.day)][k].begin(),
                        days_[std::size_t(d.day)][k].end());
    out.days_.push_back(std::move(all));
    return out;
  }
  int count() const { return static_cast<int>(days_.size()); }

 private:
  std::vector<PairedSet<std::vector<float>>> days_;
};

// A number from -1 to 1.
float unit(SplitMix64& gen) {
  return static_cast<float>(double(gen.next() >> 11) * 0x1.0p-53 * 2.0 - 1.0);
}

// `ndays` days of `per_day` samples: daily weather, noise, some missing
// values and some light winds.
Days noisy_days(int ndays, int per_day, uint64_t seed) {
  SplitMix64 gen(seed);
  Days days;
  for (int d = 0; d < ndays; ++d) {
    const float warmth = 4.0f * unit(gen), wind = 1.5f * unit(gen);
    std::vector<PairedSet<float>> samples;
    for (int k = 0; k < per_day; ++k) {
      const float u = 1.5f + wind + 1.5f * unit(gen), v = 1.2f * unit(gen);
      const float t = 290.0f + warmth + 3.0f * unit(gen), q = 60.0f + 15.0f * unit(gen);
      PairedSet<float> s{u, v, t, q, u + 0.6f * unit(gen) + 0.2f, v + 0.6f * unit(gen),
                         t + 1.0f * unit(gen) - 0.3f, q + 5.0f * unit(gen) + 1.0f};
      if (unit(gen) > 0.9f) s[kTobs] = M;
      if (unit(gen) > 0.9f) s[kQprd] = M;
      if (unit(gen) > 0.95f) s[kUobs] = s[kVobs] = M;
      samples.push_back(s);
    }
    days.add_day(samples);
  }
  return days;
}

// The statistics with intervals of one pool, worked out by the kernels of
// the statistics pass (and direction_without_calms for the direction).
struct Direct {
  PoolStats stats;
  float r_s, r_t, r_q;
};
Direct direct(const Pool& p, float calm) {
  PoolWork work;
  Direct out{evaluate_pool(p, work), 0, 0, 0};
  CalmWork calm_work;
  out.stats.d = direction_without_calms(p, calm, calm_work);
  std::vector<float> os(std::size_t(p.count)), od(os.size()), ps(os.size()), pd(os.size());
  for (std::size_t k = 0; k < os.size(); ++k) {
    uv2spdr(p.uobs[k], p.vobs[k], os[k], od[k]);
    uv2spdr(p.uprd[k], p.vprd[k], ps[k], pd[k]);
  }
  out.r_s = pearson_r(os.data(), ps.data(), p.count);
  out.r_t = pearson_r(p.tobs, p.tprd, p.count);
  out.r_q = pearson_r(p.qobs, p.qprd, p.count);
  return out;
}

// The statistics with intervals, in one order: the kernels' values of a pool
// and the intervals of bootstrap_pool.
std::vector<float> values_of(const Direct& e) {
  const PoolStats& r = e.stats;
  return {r.s.bias, r.s.err, r.s.rmse, r.s.ioa, e.r_s,     r.t.bias, r.t.err, r.t.rmse, r.t.ioa,
          e.r_t,    r.q.bias, r.q.err, r.q.rmse, r.q.ioa, e.r_q, r.d.bias, r.d.err};
}
std::vector<Interval> intervals_of(const PoolIntervals& i) {
  return {i.s.bias, i.s.err, i.s.rmse, i.s.ioa, i.s.r,    i.t.bias, i.t.err, i.t.rmse, i.t.ioa,
          i.t.r,    i.q.bias, i.q.err, i.q.rmse, i.q.ioa, i.q.r,   i.d.bias, i.d.err};
}

TEST(SplitMix64, GivesThePublishedSequenceAndEvenDraws) {
  SplitMix64 zero(0);
  EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(zero.next(), 0x06C45D188009454Full);
  SplitMix64 gen(7);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(gen.below(1), 0u);
  std::vector<int> seen(7, 0);
  for (int k = 0; k < 7000; ++k) {
    const uint32_t d = gen.below(7);
    ASSERT_LT(d, 7u);
    ++seen[d];
  }
  for (int c : seen) {
    EXPECT_GT(c, 850);
    EXPECT_LT(c, 1150);
  }
}

TEST(Resamples, DrawTheStatedDaysFromTheFixedSeed) {
  // Worked out apart from the program from the README's description: seed
  // 25, resample b from output b + 1, a day from the high 32 bits times 10.
  const Resamples r(3, 10);
  const std::vector<std::vector<std::pair<int, int>>> expected = {
      {{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 3}, {9, 1}},
      {{0, 2}, {1, 1}, {2, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 2}},
      {{1, 2}, {2, 3}, {4, 1}, {5, 1}, {6, 1}, {8, 2}}};
  for (int b = 0; b < 3; ++b) {
    std::vector<std::pair<int, int>> got;
    for (const DayDraw& d : r.drawn(b)) got.push_back({d.day, d.times});
    EXPECT_EQ(got, expected[std::size_t(b)]) << b;
  }
  // Every resample draws as many days as there are, in day order; its draws
  // depend on its index alone, not on how many resamples there are.
  const Resamples few(100, 31), more(1000, 31);
  for (int b = 0; b < 1000; ++b) {
    int total = 0, last = -1;
    for (const DayDraw& d : more.drawn(b)) {
      EXPECT_GT(d.day, last);
      EXPECT_LT(d.day, 31);
      EXPECT_GE(d.times, 1);
      last = d.day;
      total += d.times;
    }
    EXPECT_EQ(total, 31) << b;
    if (b < 100) {
      const auto a = few.drawn(b), c = more.drawn(b);
      ASSERT_EQ(a.size(), c.size()) << b;
      for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_TRUE(a[k].day == c[k].day && a[k].times == c[k].times) << b;
    }
  }
}

TEST(PearsonR, HandValuesAndTheCasesWithoutOne) {
  // x 4 2 6 0, y 5 1 8 6: deviations (1 -1 3 -3), (0 -4 3 1): 10 / sqrt(20 * 26).
  const float x[] = {4, 2, 6, 0, M}, y[] = {5, 1, 8, 6, 3};
  EXPECT_FLOAT_EQ(pearson_r(x, y, 5), float(10.0 / std::sqrt(520.0)));
  const float up[] = {1, 2, 3}, down[] = {30, 20, 10}, flat[] = {5, 5, 5};
  EXPECT_EQ(pearson_r(up, down, 3), -1.0f);
  EXPECT_EQ(pearson_r(up, flat, 3), M);
  EXPECT_EQ(pearson_r(flat, up, 3), M);
  EXPECT_EQ(pearson_r(up, down, 2), M);  // two pairs
}

TEST(Bootstrap, IdenticalDaysGiveZeroWidthIntervalsAtTheHandValues) {
  // Five copies of the hand pool's day: every resample holds the same
  // samples five times, and every sum is exact in these small values.
  Days days;
  std::vector<PairedSet<float>> hand;
  for (const vztest::Sample& s : vztest::kHandPool) hand.push_back(s.values());
  for (int d = 0; d < 5; ++d) days.add_day(hand);
  const std::vector<Pool> pools = days.pools();
  const PoolIntervals i = bootstrap_pool(pools, Resamples(200, 5), 0.0f);
  auto expect_point = [](const Interval& got, float want, const char* what) {
    EXPECT_EQ(got.low, got.high) << what;
    EXPECT_FLOAT_EQ(got.low, want) << what;
  };
  expect_point(i.s.bias, 2.0f, "speed bias");
  expect_point(i.s.err, 2.5f, "speed gross error");
  expect_point(i.s.rmse, std::sqrt(10.5f), "speed rmse");
  expect_point(i.s.ioa, 1.0f - 42.0f / 118.0f, "speed ioa");
  expect_point(i.s.r, float(10.0 / std::sqrt(520.0)), "speed r");
  expect_point(i.t.bias, 1.5f, "temperature bias");
  expect_point(i.t.err, 2.0f, "temperature gross error");
  expect_point(i.t.rmse, std::sqrt(5.0f), "temperature rmse");
  expect_point(i.t.ioa, 1.0f - 20.0f / 140.0f, "temperature ioa");
  // Deviations (-3 -1 1 3), (-3.5 -3.5 2.5 4.5): 30 / sqrt(20 * 51).
  expect_point(i.t.r, float(30.0 / std::sqrt(1020.0)), "temperature r");
  expect_point(i.q.bias, 5.0f, "humidity bias");
  expect_point(i.q.rmse, 5.0f, "humidity rmse");
  expect_point(i.q.ioa, 1.0f - 75.0f / 875.0f, "humidity ioa");
  expect_point(i.q.r, 1.0f, "humidity r");
  // The calm station has no direction; direction has no rmse, ioa or r.
  expect_point(i.d.bias, -30.0f, "direction bias");
  expect_point(i.d.err, 30.0f, "direction gross error");
  EXPECT_EQ(i.d.rmse, Interval{});
  EXPECT_EQ(i.d.ioa, Interval{});
  EXPECT_EQ(i.d.r, Interval{});

  // Below 3 m/s the second station (2 m/s, from 90) is calm too: pairs
  // (0, 0) and (180, 90) are left.
  const PoolIntervals calm = bootstrap_pool(pools, Resamples(200, 5), 3.0f);
  expect_point(calm.d.bias, -45.0f, "direction bias without calms");
  expect_point(calm.d.err, 45.0f, "direction gross error without calms");
  EXPECT_EQ(calm.s, i.s);  // speed keeps every pair
}

TEST(Bootstrap, IntervalsArePercentilesOfTheResamplesAsTheKernelsWorkThemOut) {
  // Every resample pooled sample by sample and evaluated by the statistics
  // pass's kernels: the intervals from per-day sums are their percentiles.
  const Days days = noisy_days(12, 9, 41);
  const std::vector<Pool> pools = days.pools();
  const Resamples draws(120, days.count());
  for (float calm : {0.0f, 1.5f}) {
    const std::vector<Interval> intervals = intervals_of(bootstrap_pool(pools, draws, calm));
    std::vector<std::vector<float>> columns(intervals.size());
    for (int b = 0; b < draws.count(); ++b) {
      const std::vector<float> values = values_of(direct(days.resampled(draws.drawn(b)).pools()[0], calm));
      for (std::size_t k = 0; k < values.size(); ++k) columns[k].push_back(values[k]);
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      std::vector<float>& c = columns[k];
      ASSERT_TRUE(std::none_of(c.begin(), c.end(), [](float v) { return v == M; })) << k;
      std::sort(c.begin(), c.end());
      // k = ceil(0.025 * 120) = 3: the third smallest and the third largest.
      const Interval want{c[2], c[c.size() - 3]};
      const Interval have = intervals[k];
      const float scale = std::max(1.0f, std::fabs(want.high));
      EXPECT_NEAR(have.low, want.low, 2e-6f * scale) << "calm " << calm << " check " << k;
      EXPECT_NEAR(have.high, want.high, 2e-6f * scale) << "calm " << calm << " check " << k;
    }
  }
}

TEST(Bootstrap, EachIntervalHoldsThePoolsOwnValue) {
  for (uint64_t seed : {3u, 5u, 8u}) {
    const Days days = noisy_days(40, 24, seed);
    const std::vector<Pool> pools = days.pools();
    std::vector<DayDraw> every_day;
    for (int d = 0; d < days.count(); ++d) every_day.push_back({d, 1});
    const Direct estimate = direct(days.resampled(every_day).pools()[0], 1.0f);
    const PoolIntervals got = bootstrap_pool(pools, Resamples(1000, days.count()), 1.0f);
    const std::vector<Interval> intervals = intervals_of(got);
    const std::vector<float> values = values_of(estimate);
    for (std::size_t k = 0; k < values.size(); ++k) {
      const Interval& interval = intervals[k];
      const float value = values[k];
      ASSERT_NE(value, M) << k;
      EXPECT_LE(interval.low, value) << "seed " << seed << " check " << k;
      EXPECT_GE(interval.high, value) << "seed " << seed << " check " << k;
      EXPECT_LT(interval.low, interval.high) << "seed " << seed << " check " << k;
    }
  }
}

TEST(Bootstrap, SameDigitsOnRerunAndOnAnyNumberOfThreads) {
  const Days days = noisy_days(30, 50, 11);
  const std::vector<Pool> pools = days.pools();
  const Resamples draws(500, days.count());
  PoolIntervals one;
  {
    vz::ScopedWorkerThreads single(1);
    one = bootstrap_pool(pools, draws, 0.5f);
  }
  for (int threads : {2, 5, 8}) {
    vz::ScopedWorkerThreads many(threads);
    EXPECT_EQ(bootstrap_pool(pools, draws, 0.5f), one) << threads;
  }
  EXPECT_EQ(bootstrap_pool(pools, Resamples(500, days.count()), 0.5f), one);
}

TEST(Bootstrap, StatisticsWithoutValuesGetNoInterval) {
  // Two days of one sample each: at most two pairs in any resample, so no
  // RMSE, IOA or r; one day without any pair at all leaves resamples
  // without a bias.
  Days days;
  days.add_day({{0, -4, 290, 50, 0, -5, 291, 55}});
  days.add_day({{-2, 0, 292, 60, -1, 0, 291, 65}});
  PoolIntervals i = bootstrap_pool(days.pools(), Resamples(100, 2), 0.0f);
  EXPECT_NE(i.t.bias, Interval{});
  EXPECT_NE(i.s.err, Interval{});
  for (const QuantityIntervals* q : {&i.s, &i.t, &i.q}) {
    EXPECT_EQ(q->rmse, Interval{});
    EXPECT_EQ(q->ioa, Interval{});
    EXPECT_EQ(q->r, Interval{});
  }
  days.add_day({{M, M, M, M, 1, 1, 290, 50}});
  i = bootstrap_pool(days.pools(), Resamples(100, 3), 0.0f);
  EXPECT_EQ(i.t.bias, Interval{});  // a resample of the empty day alone has none
  // Observations all equal: no RMSE, whatever the pairs.
  Days equal;
  for (int d = 0; d < 4; ++d) equal.add_day({{1, 0, 290, 50, 2, 0, 291 + float(d), 55}});
  i = bootstrap_pool(equal.pools(), Resamples(100, 4), 0.0f);
  EXPECT_EQ(i.t.rmse, Interval{});
  EXPECT_EQ(i.t.ioa, Interval{});
  EXPECT_EQ(i.t.r, Interval{});
  EXPECT_NE(i.t.bias, Interval{});
}

TEST(Bootstrap, ResamplesOfOtherDaysAreRefused) {
  const Days days = noisy_days(3, 4, 1);
  const std::vector<Pool> pools = days.pools();
  const vztest::Stopped s =
      vztest::capture_failure([&] { bootstrap_pool(pools, Resamples(100, 4), 0.0f); });
  EXPECT_TRUE(s.stopped);
  EXPECT_NE(s.message.find("do not match"), std::string::npos) << s.message;
}

}  // namespace
}  // namespace vz
