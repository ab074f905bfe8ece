#include "stats/stats_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/failure.h"
#include "hand_pool.h"
#include "test_support.h"

namespace vz {
namespace {

using vztest::kHandPool;
using vztest::M;
using vztest::Sample;

class StatsRun : public ::testing::Test {
 protected:
  vztest::SmallRun run;

  void make(int nsite, int nday) { run = vztest::small_run(nsite, nday); }
  // Observations only (no model record at the slot).
  void observe(int n, int h, int d, float uo, float vo, float to, float qo) {
    set_observed(run.stat, n, h, d, {uo, vo, to, qo});
  }
  void put(int n, int h, int d, const Sample& s) {
    set_paired(run.stat, n, h, d, s.values());
    run.stat.idatime(h, d) = 200818600 + h - 1;
  }
  PairSites sites() const { return {run.sites.namsit, run.sites.ri, run.sites.rj}; }
  void pass(bool outvector = false, TextSink* pairs = nullptr) {
    stats(run.general, run.stat, sites(), outvector, pairs, "note", 1.1f, 20100226);
  }
};

TEST_F(StatsRun, HourlyDailyAndStationFamilies) {
  make(4, 2);
  for (int n = 1; n <= 4; ++n) put(n, 5, 2, kHandPool[n - 1]);
  pass();
  const StatFields& st = run.stat;

  // The hour itself, and the day that holds only that hour.
  vztest::expect_hand_pool(st.hourly(5, 2));
  vztest::expect_hand_pool(st.daily(2));

  // Other hours, and the empty first day: everything missing.
  const PoolStats missing = vztest::every_statistic(M);
  EXPECT_EQ(st.hourly(4, 2), missing);
  EXPECT_EQ(st.hourly(5, 1), missing);
  EXPECT_EQ(st.daily(1), missing);
  EXPECT_EQ(st.station(3, 1), missing);

  // Per station: one hour each, so means, bias and error but no RMSE or ioa.
  EXPECT_EQ(st.station(1, 2).s.mobs, 4.0f);
  EXPECT_EQ(st.station(1, 2).s.mprd, 5.0f);
  EXPECT_EQ(st.station(1, 2).s.bias, 1.0f);
  EXPECT_EQ(st.station(1, 2).s.err, 1.0f);
  EXPECT_EQ(st.station(3, 2).d.mobs, 180.0f);
  EXPECT_EQ(st.station(3, 2).d.mprd, 90.0f);
  EXPECT_EQ(st.station(3, 2).d.bias, -90.0f);
  EXPECT_EQ(st.station(3, 2).d.err, 90.0f);
  EXPECT_EQ(st.station(2, 2).t.bias, -1.0f);
  EXPECT_EQ(st.station(2, 2).t.err, 1.0f);
  for (int n = 1; n <= 4; ++n) {
    for (Quantity q : {&PoolStats::s, &PoolStats::d, &PoolStats::t, &PoolStats::q}) {
      const QuantityStats& r = st.station(n, 2).*q;
      EXPECT_EQ(r.rmse, M) << n;
      EXPECT_EQ(r.rmses, M) << n;
      EXPECT_EQ(r.rmseu, M) << n;
      EXPECT_EQ(r.ioa, M) << n;
    }
  }
  // Calm station: speed 0 counts, no direction at all.
  EXPECT_EQ(st.station(4, 2).s.mobs, 0.0f);
  EXPECT_EQ(st.station(4, 2).s.bias, 6.0f);
  EXPECT_EQ(st.station(4, 2).d.mobs, M);
  EXPECT_EQ(st.station(4, 2).d.bias, M);
  EXPECT_EQ(st.station(4, 2).d.err, M);
  EXPECT_EQ(st.station(4, 2).d.mprd, 270.0f);
  // No observed humidity at station 3: the predicted mean is missing as well.
  EXPECT_EQ(st.station(3, 2).q.mobs, M);
  EXPECT_EQ(st.station(3, 2).q.mprd, M);
  EXPECT_EQ(st.station(3, 2).q.bias, M);
}

TEST_F(StatsRun, StationOverTheHoursOfADay) {
  make(2, 1);
  // Station 1: the temperature case of the hand pool at hours 1, 3, 8, 24.
  const float to[4] = {290, 292, 294, 296}, tp[4] = {291, 291, 297, 299};
  const int hours[4] = {1, 3, 8, 24};
  for (int k = 0; k < 4; ++k)
    put(1, hours[k], 1, {1.0f, 1.0f, to[k], 50.0f, 1.0f, 1.0f, tp[k], 50.0f});
  // Station 2: two hours of data only, temperature steady.
  put(2, 2, 1, {1.0f, 2.0f, 280.0f, 40.0f, 1.0f, 2.0f, 281.0f, 41.0f});
  put(2, 3, 1, {1.0f, 2.0f, 280.0f, 42.0f, 1.0f, 2.0f, 283.0f, 44.0f});
  pass();
  const PoolStats& one = run.stat.station(1, 1);
  EXPECT_EQ(one.t.mobs, 293.0f);
  EXPECT_EQ(one.t.bias, 1.5f);
  EXPECT_EQ(one.t.rmse, std::sqrt(5.0f));
  EXPECT_EQ(one.t.rmses, std::sqrt(3.5f));
  EXPECT_EQ(one.t.rmseu, std::sqrt(1.5f));
  EXPECT_NEAR(one.t.ioa, 1.0f - 20.0f / 140.0f, 1e-6f);
  // Identical observed humidity at station 1: no RMSE, bias still there.
  EXPECT_EQ(one.q.rmse, M);
  EXPECT_EQ(one.q.ioa, M);
  EXPECT_EQ(one.q.bias, 0.0f);
  // Station 2: too few hours for RMSE and ioa; means, bias, error formed.
  const PoolStats& two = run.stat.station(2, 1);
  EXPECT_EQ(two.t.mobs, 280.0f);
  EXPECT_EQ(two.t.bias, 2.0f);
  EXPECT_EQ(two.t.err, 2.0f);
  EXPECT_EQ(two.q.mprd, 42.5f);
  EXPECT_EQ(two.t.rmse, M);
  EXPECT_EQ(two.q.ioa, M);
  // The daily pool has both stations: 6 samples of temperature.
  EXPECT_EQ(run.stat.daily(1).t.err, (1.0f + 1.0f + 3.0f + 3.0f + 1.0f + 3.0f) / 6.0f);
}

TEST_F(StatsRun, DailyPoolIsHourMajor) {
  // Temperature differences: station 1 is 1.0 at every hour, station 2 is
  // +2^60 at hour 1, -2^60 at hour 2 and 0 afterwards. Hour-major, the ones
  // of hours 1 and 2 are lost against 2^60 even in double and the 22 later
  // ones stay: bias 22/48. Station-major all 24 ones come first and are lost
  // with the 2^60: bias 0.
  make(2, 1);
  const float big = std::ldexp(1.0f, 60);
  for (int h = 1; h <= 24; ++h) {
    put(1, h, 1, {1.0f, 1.0f, 0.0f, 50.0f, 1.0f, 1.0f, 1.0f, 50.0f});
    const float tp = h == 1 ? big : h == 2 ? -big : 0.0f;
    put(2, h, 1, {1.0f, 1.0f, 0.0f, 50.0f, 1.0f, 1.0f, tp, 50.0f});
  }
  pass();
  EXPECT_EQ(run.stat.daily(1).t.bias, float(22.0 / 48.0));
  // The hourly pool at hour 1 is station order: 1 + 2^60 is 2^60 in double.
  EXPECT_EQ(run.stat.hourly(1, 1).t.bias, std::ldexp(1.0f, 59));
}

TEST_F(StatsRun, DailyPoolOfALaterDayStartsAtThatDay) {
  // The daily pool is the day's own block of the store: day 2 must not see
  // day 1's values. Day 1 has a bias of 10 at every slot, day 2 of 1.
  make(2, 2);
  for (int d = 1; d <= 2; ++d)
    for (int n = 1; n <= 2; ++n)
      for (int h = 1; h <= 24; ++h)
        put(n, h, d, {1.0f, 1.0f, 280.0f, 50.0f, 1.0f, 1.0f, d == 1 ? 290.0f : 281.0f, 50.0f});
  pass();
  EXPECT_EQ(run.stat.daily(1).t.bias, 10.0f);
  EXPECT_EQ(run.stat.daily(2).t.bias, 1.0f);
  EXPECT_EQ(run.stat.station(2, 2).t.bias, 1.0f);
  EXPECT_EQ(run.stat.hourly(24, 2).t.bias, 1.0f);
}

TEST_F(StatsRun, SlotWithoutModelRecord) {
  make(3, 1);
  for (int n = 1; n <= 3; ++n)
    put(n, 1, 1, {float(n), 1.0f, 280.0f + n, 40.0f + n, 1.0f, 1.0f, 281.0f, 41.0f});
  // Hour 7: observations, idatime still -999 and every prediction missing.
  observe(1, 7, 1, 0.0f, -4.0f, 280.0f, 40.0f);
  observe(2, 7, 1, 0.0f, -2.0f, 282.0f, 50.0f);
  observe(3, 7, 1, M, 3.0f, 284.0f, 60.0f);  // observed v without u
  pass();
  ASSERT_EQ(run.stat.idatime(7, 1), -999);
  // Only the observed means are formed.
  PoolStats expected = vztest::every_statistic(M);
  expected.s.mobs = 3.0f;
  expected.d.mobs = 0.0f;  // vector mean (0, -1): from the north
  expected.t.mobs = 282.0f;
  expected.q.mobs = 50.0f;
  // Observed values without a single pair: station 3 has no speed or direction.
  expected.s.n_obs = expected.d.n_obs = 2;
  expected.t.n_obs = expected.q.n_obs = 3;
  EXPECT_EQ(run.stat.hourly(7, 1), expected);
}

TEST_F(StatsRun, MissingVIsNoSpeedButPredictedSpeedCounts) {
  // Station 2 observes u but not v: no observed speed, yet its predicted
  // speed enters the mean predicted speed and its u the direction mean.
  make(2, 1);
  put(1, 1, 1, {3.0f, 4.0f, 280.0f, 50.0f, 0.0f, 2.0f, 280.0f, 50.0f});
  put(2, 1, 1, {-1.0f, M, 280.0f, 50.0f, 2.0f, 0.0f, 280.0f, 50.0f});
  pass();
  const PoolStats& hour = run.stat.hourly(1, 1);
  EXPECT_EQ(hour.s.mobs, 5.0f);
  EXPECT_EQ(hour.s.mprd, 2.0f);  // (2 + 2) / 2
  EXPECT_EQ(hour.s.bias, -3.0f); // only station 1 pairs
  // u mean (3 - 1)/2 = 1, v mean 4: 270 - atan(4) degrees.
  EXPECT_NEAR(hour.d.mobs, 270.0f - 75.963757f, 1e-4f);
  // Predicted u mean over stations with observed u: (0 + 2)/2 = 1; v over
  // observed v: 2. Each component has its own companion: with v's for u it
  // would be 180, with u's for v 225.
  EXPECT_NEAR(hour.d.mprd, 270.0f - 63.434948f, 1e-4f);
}

TEST_F(StatsRun, PairsFileOnlyWhenRequested) {
  make(1, 1);
  run.sites.namsit(1) = "ABC            ";
  put(1, 3, 1, {1.0f, 2.0f, 280.0f, 50.0f, 1.5f, 2.5f, 281.0f, 55.0f});
  StringSink off, on;
  pass(false, &off);
  const PoolStats without_pairs = run.stat.daily(1);
  pass(true, &on);
  EXPECT_TRUE(off.text.empty());
  EXPECT_EQ(std::count(on.text.begin(), on.text.end(), '\n'), 3);
  EXPECT_EQ(on.text.substr(0, on.text.find('\n')), "note 1.1 20100226");
  EXPECT_EQ(run.stat.daily(1), without_pairs);
  // Requested without a sink: nothing to write to, the statistics still formed.
  EXPECT_NO_THROW(pass(true, nullptr));
  EXPECT_EQ(run.stat.daily(1), without_pairs);
}

TEST_F(StatsRun, TablesOfOtherSizesStopInsteadOfReadingPastThem) {
  make(2, 3);
  StringSink pairs;
  run.general.nday = 4;
  EXPECT_THROW(pass(), Failure);
  run.general.nday = 3;
  run.general.nsite = 3;
  EXPECT_THROW(pass(), Failure);
  run.general.nsite = 2;
  run.general.mxhr = 23;
  EXPECT_THROW(pass(), Failure);
  run.general.mxhr = 24;
  // A store whose records were not created with the paired arrays.
  run.stat.station.resize(2, 2, PoolStats{});
  EXPECT_THROW(pass(), Failure);
  run.stat.station.resize(2, 3, PoolStats{});
  // The pairs file reads the site tables: a short one is refused too.
  run.sites.rj.resize(1, 0.0f);
  EXPECT_NO_THROW(pass());
  EXPECT_THROW(pass(true, &pairs), Failure);
  EXPECT_TRUE(pairs.text.empty());
}

TEST_F(StatsRun, NoStations) {
  make(0, 2);
  pass();
  EXPECT_EQ(run.stat.hourly(1, 1), vztest::every_statistic(M));
  EXPECT_EQ(run.stat.daily(2), vztest::every_statistic(M));
}

}  // namespace
}  // namespace vz
