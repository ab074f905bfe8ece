#include "stats/calm.h"

#include <gtest/gtest.h>

#include <vector>

#include "hand_pool.h"
#include "stats/stats_pass.h"
#include "test_support.h"

namespace vz {
namespace {

using vztest::kHandPool;
using vztest::M;

// The hand pool's four samples as the series of one Pool.
struct HandSeries {
  PairedSet<std::vector<float>> series;
  HandSeries() {
    for (const vztest::Sample& s : kHandPool) {
      const PairedSet<float> v = s.values();
      for (std::size_t k = 0; k < kPairedArrays; ++k) series[k].push_back(v[k]);
    }
  }
  Pool pool() const {
    PairedSet<const float*> p;
    for (std::size_t k = 0; k < kPairedArrays; ++k) p[k] = series[k].data();
    return Pool::from(p, 4);
  }
};

TEST(Calm, NoCalmGivesTheDirectionOfThePoolEvaluation) {
  // Threshold 0: no observed speed is below it, and the direction is the
  // statistics pass's to the last digit, here and on a pool of mixed winds.
  const HandSeries hand;
  PoolWork work;
  CalmWork calm_work;
  EXPECT_EQ(direction_without_calms(hand.pool(), 0.0f, calm_work),
            evaluate_pool(hand.pool(), work).d);

  vztest::SmallRun run = vztest::small_run(5, 3);
  for (int d = 1; d <= 3; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 5; ++n) {
        const float a = float((n * 7 + h * 3 + d * 11) % 17) - 8.0f;
        const float b = float((n * 5 + h * 13 + d) % 11) - 5.0f;
        vztest::set_slot(run.stat, n, h, d, {a * 0.7f, b * 0.3f, 290, 50},
                         {b * 0.5f, a * 0.9f + 0.1f, 291, 52});
      }
  const Pool whole = Pool::from(paired_columns(run.stat, 1, 1), 5 * 24 * 3);
  EXPECT_EQ(direction_without_calms(whole, 0.0f, calm_work), evaluate_pool(whole, work).d);
}

TEST(Calm, SlowWindsLeaveEveryDirectionStatistic) {
  // Observed speeds (4, 2, 6, 0), directions (0, 90, 180, calm); predicted
  // directions (0, 90, 90, 270).
  const HandSeries hand;
  CalmWork work;
  struct Case {
    float calm;
    int32_t pairs;
    float bias, err, mobs, mprd;
  } cases[] = {
      // Below 3 m/s: the 2 m/s station leaves; pairs (0, 0), (180, 90).
      // Observed vector mean (0, 1) from the south; predicted (0, -5) and
      // (-8, 0) average (-4, -2.5), from 90 - atan(2.5 / 4) degrees.
      {3.0f, 2, -45.0f, 45.0f, 180.0f, 57.994617f},
      // Exactly 4 m/s is no calm below 4.
      {4.0f, 2, -45.0f, 45.0f, 180.0f, 57.994617f},
      // Below 4.5 only the 6 m/s wind from 180 is left, predicted from 90.
      {4.5f, 1, -90.0f, 90.0f, 180.0f, 90.0f},
  };
  for (const Case& c : cases) {
    const QuantityStats d = direction_without_calms(hand.pool(), c.calm, work);
    EXPECT_EQ(d.n_obs, c.pairs) << c.calm;
    EXPECT_EQ(d.n_pairs, c.pairs) << c.calm;
    EXPECT_EQ(d.bias, c.bias) << c.calm;
    EXPECT_EQ(d.err, c.err) << c.calm;
    EXPECT_NEAR(d.mobs, c.mobs, 1e-4f) << c.calm;
    EXPECT_NEAR(d.mprd, c.mprd, 1e-4f) << c.calm;
    EXPECT_EQ(d.rmse, M);
    EXPECT_EQ(d.ioa, M);
  }
  // Everything calm: nothing left.
  const QuantityStats none = direction_without_calms(hand.pool(), 10.0f, work);
  EXPECT_EQ(none.n_obs, 0);
  EXPECT_EQ(none.bias, M);
  EXPECT_EQ(none.mobs, M);
}

TEST(Calm, EveryPoolOfTheTidyOutputsLosesItsCalmsAndNothingElse) {
  // Two stations over two days: station 1 blows 1 m/s (a calm below 1.5) at
  // every hour of day 1, 3 m/s otherwise; station 2 always 3 m/s.
  vztest::SmallRun run = vztest::small_run(2, 2);
  for (int d = 1; d <= 2; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 2; ++n) {
        const float speed = (n == 1 && d == 1) ? 1.0f : 3.0f;
        vztest::set_slot(run.stat, n, h, d, {speed, 0, 290, 50}, {0, -2, 291, 55});
      }
  const PairSites sites{run.sites.namsit, run.sites.ri, run.sites.rj};
  PeriodStats period;
  stats(run.general, run.stat, sites, false, nullptr, "note", 1.1f, 20100226, &period);
  const StatFields before = run.stat;
  const PeriodStats period_before = period;
  leave_out_calms(run.general, run.stat, period, 1.5f);
  ASSERT_TRUE(period.calm.has_value());
  EXPECT_EQ(*period.calm, 1.5f);

  // Direction pairs left, pool by pool: (hour of day 1, day 1, station 1 on
  // day 1, ...); every other statistic stays as the reports have it.
  struct Check {
    const PoolStats& now;
    const PoolStats& was;
    int32_t pairs;
  };
  const std::vector<Check> checks = {
      {run.stat.hourly(5, 1), before.hourly(5, 1), 1},
      {run.stat.hourly(5, 2), before.hourly(5, 2), 2},
      {run.stat.daily(1), before.daily(1), 24},
      {run.stat.daily(2), before.daily(2), 48},
      {run.stat.station(1, 1), before.station(1, 1), 0},
      {run.stat.station(1, 2), before.station(1, 2), 24},
      {run.stat.station(2, 1), before.station(2, 1), 24},
      {period.period, period_before.period, 72},
      {period.station(1), period_before.station(1), 24},
      {period.station(2), period_before.station(2), 48},
      {period.diurnal(7), period_before.diurnal(7), 3},
  };
  for (std::size_t k = 0; k < checks.size(); ++k) {
    const Check& c = checks[k];
    EXPECT_EQ(c.now.d.n_pairs, c.pairs) << k;
    EXPECT_EQ(c.now.d.n_obs, c.pairs) << k;
    EXPECT_EQ(c.was.d.n_pairs, c.was.s.n_pairs) << k;  // the reports kept them all
    EXPECT_EQ(c.now.s, c.was.s) << k;
    EXPECT_EQ(c.now.t, c.was.t) << k;
    EXPECT_EQ(c.now.q, c.was.q) << k;
    // Observed from 270 (u towards east), predicted from 0: 90 degrees off.
    if (c.pairs > 0) {
      EXPECT_EQ(c.now.d.bias, 90.0f) << k;
    }
  }
}

TEST(Calm, StatisticsOfOtherSizesAreRefused) {
  vztest::SmallRun run = vztest::small_run(2, 2);
  PeriodStats period;  // no period pools evaluated
  const vztest::Stopped s =
      vztest::capture_failure([&] { leave_out_calms(run.general, run.stat, period, 1.0f); });
  EXPECT_TRUE(s.stopped);
  EXPECT_NE(s.message.find("do not match"), std::string::npos) << s.message;
}

}  // namespace
}  // namespace vz
