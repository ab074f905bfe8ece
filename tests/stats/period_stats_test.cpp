#include "stats/period_stats.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "hand_pool.h"
#include "core/parallel.h"
#include "stats/bootstrap.h"
#include "stats/stats_pass.h"
#include "stats/tidy_pool.h"
#include "test_support.h"

namespace vz {
namespace {

using vztest::kHandPool;
using vztest::M;
using vztest::Sample;

void put(StatFields& st, int n, int h, int d, const Sample& s) {
  set_paired(st, n, h, d, s.values());
}

PeriodStats periods_of(const vztest::SmallRun& run) {
  PeriodStats out;
  PoolWork work;
  evaluate_periods(run.general, run.stat, out, work);
  return out;
}

// An empty pool: every statistic missing, nothing counted.
void expect_empty(const PoolStats& r, const char* what) {
  EXPECT_EQ(r, vztest::every_statistic(M)) << what;
}

TEST(PeriodStats, HandSamplesOverTwoDaysAndTwoStations) {
  // Samples 1-4 of the hand pool at hour slot 1: station 1 then 2 on day 1,
  // then on day 2, so that the period order (day, hour, station) is the hand
  // pool's order.
  vztest::SmallRun run = vztest::small_run(2, 2);
  put(run.stat, 1, 1, 1, kHandPool[0]);
  put(run.stat, 2, 1, 1, kHandPool[1]);
  put(run.stat, 1, 1, 2, kHandPool[2]);
  put(run.stat, 2, 1, 2, kHandPool[3]);
  const PeriodStats p = periods_of(run);

  vztest::expect_hand_pool(p.period);
  // Every hand sample is at hour 0: that hour of the day pools them all.
  ASSERT_EQ(p.diurnal.size(), 24);
  vztest::expect_hand_pool(p.diurnal(1));
  for (int h = 2; h <= 24; ++h) expect_empty(p.diurnal(h), "other hours of the day");

  // Station 1: samples 1 and 3. Speeds observed (4, 6), predicted (5, 8);
  // directions observed (0, 180), predicted (0, 90); humidity observed only
  // on day 1. Two pairs: no RMSE, no index of agreement.
  ASSERT_EQ(p.station.size(), 2);
  const PoolStats& one = p.station(1);
  EXPECT_EQ(one.s.mobs, 5.0f);
  EXPECT_EQ(one.s.mprd, 6.5f);
  EXPECT_EQ(one.s.bias, 1.5f);
  EXPECT_EQ(one.s.err, 1.5f);
  EXPECT_EQ(one.s.rmse, M);
  EXPECT_EQ(one.s.ioa, M);
  // Vector means: observed (0, 1) from the south; predicted (-4, -2.5)
  // from 90 - atan(2.5 / 4) degrees.
  EXPECT_EQ(one.d.mobs, 180.0f);
  EXPECT_NEAR(one.d.mprd, 57.994617f, 1e-4f);
  EXPECT_EQ(one.d.bias, -45.0f);
  EXPECT_EQ(one.d.err, 45.0f);
  EXPECT_EQ(one.t.mobs, 292.0f);
  EXPECT_EQ(one.t.mprd, 294.0f);
  EXPECT_EQ(one.t.bias, 2.0f);
  EXPECT_EQ(one.t.err, 2.0f);
  EXPECT_EQ(one.q.mobs, 50.0f);
  EXPECT_EQ(one.q.mprd, 55.0f);  // day 2's prediction has no observation
  EXPECT_EQ(one.q.bias, 5.0f);
  for (const QuantityStats* q : {&one.s, &one.d, &one.t}) {
    EXPECT_EQ(q->n_obs, 2);
    EXPECT_EQ(q->n_pairs, 2);
  }
  EXPECT_EQ(one.q.n_obs, 1);
  EXPECT_EQ(one.q.n_pairs, 1);

  // Station 2: samples 2 and 4; the calm on day 2 has no direction.
  const PoolStats& two = p.station(2);
  EXPECT_EQ(two.s.mobs, 1.0f);
  EXPECT_EQ(two.s.mprd, 3.5f);
  EXPECT_EQ(two.s.bias, 2.5f);
  EXPECT_EQ(two.d.mobs, 90.0f);
  EXPECT_EQ(two.d.bias, 0.0f);
  EXPECT_EQ(two.d.n_obs, 1);
  EXPECT_EQ(two.d.n_pairs, 1);
  EXPECT_EQ(two.t.bias, 1.0f);
  EXPECT_EQ(two.q.mobs, 65.0f);
  EXPECT_EQ(two.q.n_pairs, 2);
}

TEST(PeriodStats, StationWithoutObservationsAndEmptyPeriod) {
  vztest::SmallRun run = vztest::small_run(3, 1);
  put(run.stat, 2, 4, 1, kHandPool[0]);
  const PeriodStats p = periods_of(run);
  expect_empty(p.station(1), "station 1");
  expect_empty(p.station(3), "station 3");
  EXPECT_EQ(p.station(2).s.n_pairs, 1);
  EXPECT_EQ(p.period.s.n_pairs, 1);

  vztest::SmallRun none = vztest::small_run(2, 2);
  const PeriodStats q = periods_of(none);
  expect_empty(q.period, "no observation at all");
  for (int n = 1; n <= 2; ++n) expect_empty(q.station(n), "no observation at all");
}

// Values whose sums depend on their order, in every slot of 3 stations and 2 days.
vztest::SmallRun scrambled_run() {
  vztest::SmallRun run = vztest::small_run(3, 2);
  std::mt19937 gen(1602);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> scale(0, 6);
  auto wide = [&] { return unit(gen) * float(1 << (3 * scale(gen))); };
  for (int d = 1; d <= 2; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 3; ++n) {
        const float to = 280.0f + 20.0f * unit(gen), qo = 50.0f + 40.0f * unit(gen);
        put(run.stat, n, h, d,
            {wide(), wide(), to, qo, wide(), wide(), to + wide() / 64.0f, qo + wide() / 64.0f});
      }
  // Sums in double keep these in any order; a predicted temperature of +2^60
  // at hour 1 and -2^60 at hour 2 of day 1, at every station, loses whatever a
  // pool's order sums between the two, or before the first (the double
  // spacing at 2^60 is 256).
  for (int n = 1; n <= 3; ++n) {
    run.stat.tprd(n, 1, 1) = std::ldexp(1.0f, 60);
    run.stat.tprd(n, 2, 1) = -std::ldexp(1.0f, 60);
  }
  return run;
}

// The pool of the given slots, in the order given.
PoolStats pool_of(const StatFields& st, const std::vector<std::array<int, 3>>& slots) {
  PairedSet<std::vector<float>> v;
  for (const auto& [n, h, d] : slots) {
    const PairedSet<float> values = paired_at(st, n, h, d);
    for (std::size_t k = 0; k < kPairedArrays; ++k) v[k].push_back(values[k]);
  }
  PairedSet<const float*> series;
  for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = v[k].data();
  PoolWork work;
  return evaluate_pool(Pool::from(series, int(slots.size())), work);
}

TEST(PeriodStats, PoolsRunInTheirStatedOrder) {
  const vztest::SmallRun run = scrambled_run();
  const PeriodStats p = periods_of(run);
  // The period: day, hour, station. Station by station instead would change
  // the sums (checked, so that the comparison can fail).
  std::vector<std::array<int, 3>> period_order, station_first;
  for (int d = 1; d <= 2; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 3; ++n) period_order.push_back({n, h, d});
  for (int n = 1; n <= 3; ++n)
    for (int d = 1; d <= 2; ++d)
      for (int h = 1; h <= 24; ++h) station_first.push_back({n, h, d});
  EXPECT_EQ(p.period, pool_of(run.stat, period_order));
  EXPECT_NE(p.period, pool_of(run.stat, station_first));

  // A station over the period: day, hour (not hour, day).
  for (int n = 1; n <= 3; ++n) {
    std::vector<std::array<int, 3>> day_hour, hour_day;
    for (int d = 1; d <= 2; ++d)
      for (int h = 1; h <= 24; ++h) day_hour.push_back({n, h, d});
    for (int h = 1; h <= 24; ++h)
      for (int d = 1; d <= 2; ++d) hour_day.push_back({n, h, d});
    EXPECT_EQ(p.station(n), pool_of(run.stat, day_hour)) << n;
    EXPECT_NE(p.station(n), pool_of(run.stat, hour_day)) << n;
  }
  // An hour of the day: day, station.
  for (int h : {1, 13, 24}) {
    std::vector<std::array<int, 3>> day_station;
    for (int d = 1; d <= 2; ++d)
      for (int n = 1; n <= 3; ++n) day_station.push_back({n, h, d});
    EXPECT_EQ(p.diurnal(h), pool_of(run.stat, day_station)) << h;
  }
}

TEST(PeriodStats, SameBitsOnOneThreadAndOnEight) {
  // Enough stations for several runs of station pools and pieces of every
  // kind; some values missing.
  vztest::SmallRun run = vztest::small_run(70, 3);
  std::mt19937 gen(28);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int d = 1; d <= 3; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 70; ++n) {
        const float to = 280.0f + 20.0f * unit(gen), qo = 50.0f + 40.0f * unit(gen);
        Sample s{8 * unit(gen), 8 * unit(gen), to, qo, 8 * unit(gen), 8 * unit(gen),
                 to + unit(gen), qo + unit(gen)};
        if (unit(gen) > 0.8f) s.uo = M;
        if (unit(gen) > 0.9f) s.tp = M;
        put(run.stat, n, h, d, s);
      }
  PeriodStats one, eight;
  {
    ScopedWorkerThreads threads(1);
    one = periods_of(run);
  }
  {
    ScopedWorkerThreads threads(8);
    eight = periods_of(run);
  }
  const auto same = [](const PoolStats& a, const PoolStats& b) {
    return std::memcmp(&a, &b, sizeof(PoolStats)) == 0;
  };
  EXPECT_TRUE(same(one.period, eight.period));
  for (int n = 1; n <= 70; ++n) EXPECT_TRUE(same(one.station(n), eight.station(n))) << n;
  for (int h = 1; h <= 24; ++h) EXPECT_TRUE(same(one.diurnal(h), eight.diurnal(h))) << h;
  EXPECT_GT(one.period.t.n_pairs, 0);
}

TEST(PeriodStats, TidyPoolsInBlocksSameBitsAsTheWholePools) {
  // The period, each role's period and the hour-of-day pools, evaluated in
  // day blocks and pieces, against evaluate_tidy_pool over a copy of each
  // whole pool in its order: every bit of the added metrics and the wind
  // vector too, on one thread and on eight.
  constexpr int kSites = 40, kDays = 3;
  vztest::SmallRun run = vztest::small_run(kSites, kDays);
  std::mt19937 gen(25);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int d = 1; d <= kDays; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= kSites; ++n) {
        const float to = 280.0f + 20.0f * unit(gen), qo = 50.0f + 40.0f * unit(gen);
        Sample s{8 * unit(gen), 8 * unit(gen), to, qo, 8 * unit(gen), 8 * unit(gen),
                 to + unit(gen), qo + unit(gen)};
        if (unit(gen) > 0.8f) s.uo = M;
        if (unit(gen) > 0.9f) s.tp = M;
        put(run.stat, n, h, d, s);
      }
  std::vector<StationRole> roles;
  for (int n = 1; n <= kSites; ++n)
    roles.push_back(n % 4 == 0 ? StationRole::input : StationRole::independent);
  // The whole pool of the samples `take` lets in, in the order day, hour, site.
  const auto whole = [&](auto take) {
    std::array<std::vector<float>, kPairedArrays> copy;
    for (int d = 1; d <= kDays; ++d)
      for (int h = 1; h <= 24; ++h)
        for (int n = 1; n <= kSites; ++n)
          if (take(n, h)) {
            const PairedSet<float> v = paired_at(run.stat, n, h, d);
            for (std::size_t k = 0; k < kPairedArrays; ++k) copy[k].push_back(v[k]);
          }
    PairedSet<const float*> series;
    for (std::size_t k = 0; k < kPairedArrays; ++k) series[k] = copy[k].data();
    PoolWork work;
    return evaluate_tidy_pool(Pool::from(series, int(copy[0].size())), work);
  };
  const auto same = [](const TidyPool& a, const TidyPool& b) {
    return std::memcmp(&a, &b, sizeof(TidyPool)) == 0;
  };
  const auto role_is = [&](StationRole r) {
    return [&, r](int n, int) { return roles[std::size_t(n - 1)] == r; };
  };
  const TidyPool period = whole([](int, int) { return true; });
  const TidyPool input = whole(role_is(StationRole::input));
  const TidyPool independent = whole(role_is(StationRole::independent));
  for (int threads : {1, 8}) {
    ScopedWorkerThreads t(threads);
    PeriodStats out;
    out.role = roles;
    PoolWork work;
    evaluate_periods(run.general, run.stat, out, work);
    EXPECT_TRUE(same(out.period, period)) << threads;
    EXPECT_TRUE(same(out.period_input, input)) << threads;
    EXPECT_TRUE(same(out.period_independent, independent)) << threads;
    for (int h : {1, 7, 24})
      EXPECT_TRUE(same(out.diurnal(h), whole([h](int, int hour) { return hour == h; })))
          << threads << " hour " << h;
    EXPECT_NE(out.period_input.xt.r, M);
    EXPECT_NE(out.period.w.rmse, M);
    EXPECT_EQ(out.period.w.n_pairs, out.period.s.n_pairs);
  }
}

TEST(PeriodStats, ThePassComputesThemOnlyWhenAsked) {
  vztest::SmallRun with = scrambled_run(), without = scrambled_run();
  const PairSites sites_with{with.sites.namsit, with.sites.ri, with.sites.rj};
  const PairSites sites_without{without.sites.namsit, without.sites.ri, without.sites.rj};
  PeriodStats period;
  stats(with.general, with.stat, sites_with, false, nullptr, "note", 1.1f, 20100226, &period);
  stats(without.general, without.stat, sites_without, false, nullptr, "note", 1.1f, 20100226);
  // The families are the same either way; the period pools are those of the
  // store after the pass.
  for (int d = 1; d <= 2; ++d) {
    EXPECT_EQ(with.stat.daily(d), without.stat.daily(d));
    for (int h = 1; h <= 24; ++h) EXPECT_EQ(with.stat.hourly(h, d), without.stat.hourly(h, d));
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(with.stat.station(n, d), without.stat.station(n, d));
  }
  const PeriodStats separate = periods_of(with);
  EXPECT_EQ(period.period, separate.period);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(period.station(n), separate.station(n));
  for (int h = 1; h <= 24; ++h) EXPECT_EQ(period.diurnal(h), separate.diurnal(h));
}

TEST(PeriodStats, StoreOfOtherSizesIsRefused) {
  vztest::SmallRun run = vztest::small_run(2, 2);
  run.general.nday = 3;
  PeriodStats out;
  PoolWork work;
  const vztest::Stopped s = vztest::capture_failure([&] { evaluate_periods(run.general, run.stat, out, work); });
  EXPECT_TRUE(s.stopped);
  EXPECT_NE(s.message.find("does not match"), std::string::npos) << s.message;
}

// A run of 4 stations over 6 days with varied values; station 3 never observed.
vztest::SmallRun bootstrap_run() {
  vztest::SmallRun run = vztest::small_run(4, 6);
  for (int d = 1; d <= 6; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n : {1, 2, 4}) {
        const float a = float((n * 7 + h * 3 + d * 11) % 17) - 8.0f;
        const float b = float((n * 5 + h * 13 + d * 3) % 11) - 5.0f;
        put(run.stat, n, h, d,
            {a * 0.4f, b * 0.3f, 285.0f + a + float(d), 50.0f + b * 3.0f, b * 0.5f,
             a * 0.2f + 0.1f, 285.5f + a * 0.9f + float(d), 52.0f + b * 2.5f + a * 0.1f});
      }
  return run;
}

TEST(PeriodStats, BootstrapOfThePeriodAndOfEachStationOverTheSameDays) {
  const vztest::SmallRun run = bootstrap_run();
  PeriodStats p = periods_of(run);
  bootstrap_periods(run.general, run.stat, 300, 1.0f, p);
  EXPECT_EQ(p.resamples, 300);
  ASSERT_EQ(p.station_intervals.size(), 4);
  const Resamples draws(300, 6);
  // The period's days are the store's day blocks.
  std::vector<Pool> days;
  for (int d = 1; d <= 6; ++d) days.push_back(Pool::from(paired_columns(run.stat, 1, d), 4 * 24));
  EXPECT_EQ(p.period_intervals, bootstrap_pool(days, draws, 1.0f));
  // A station's days are its hours of each day; a station without pairs has no intervals.
  for (int n = 1; n <= 4; ++n) {
    std::vector<PairedSet<std::vector<float>>> copies(6);
    std::vector<Pool> station_days;
    for (int d = 1; d <= 6; ++d) {
      PairedSet<const float*> series;
      for (int h = 1; h <= 24; ++h) {
        const PairedSet<float> v = paired_at(run.stat, n, h, d);
        for (std::size_t k = 0; k < kPairedArrays; ++k) copies[std::size_t(d - 1)][k].push_back(v[k]);
      }
      for (std::size_t k = 0; k < kPairedArrays; ++k)
        series[k] = copies[std::size_t(d - 1)][k].data();
      station_days.push_back(Pool::from(series, 24));
    }
    const PoolIntervals want = n == 3 ? PoolIntervals{} : bootstrap_pool(station_days, draws, 1.0f);
    EXPECT_EQ(p.station_intervals(n), want) << n;
    if (n != 3) {
      EXPECT_NE(want.t.rmse, Interval{}) << n;
    }
  }
  // The same digits on one thread.
  PeriodStats single = periods_of(run);
  {
    ScopedWorkerThreads one(1);
    bootstrap_periods(run.general, run.stat, 300, 1.0f, single);
  }
  EXPECT_EQ(single.period_intervals, p.period_intervals);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(single.station_intervals(n), p.station_intervals(n)) << n;
}

}  // namespace
}  // namespace vz
