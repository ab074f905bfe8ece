#include "stats/stats_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "app/run.h"
#include "small_run.h"
#include "core/failure.h"
#include "stats/pool.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

struct Sample {
  float uo, vo, to, qo, up, vp, tp, qp;
};

class StatsRun : public vztest::SmallRun {
 protected:
  // Observations only (no model record at the slot).
  void observe(int n, int h, int d, float uo, float vo, float to, float qo) {
    StatFields& st = run.stat;
    st.uobs(n, h, d) = uo;
    st.vobs(n, h, d) = vo;
    st.tobs(n, h, d) = to;
    st.qobs(n, h, d) = qo;
  }
  void put(int n, int h, int d, const Sample& s) {
    observe(n, h, d, s.uo, s.vo, s.to, s.qo);
    StatFields& st = run.stat;
    st.idatime(h, d) = 200818600 + h - 1;
    st.uprd(n, h, d) = s.up;
    st.vprd(n, h, d) = s.vp;
    st.tprd(n, h, d) = s.tp;
    st.qprd(n, h, d) = s.qp;
  }
  void pass() { stats(run, false, nullptr, "", 1.1f, 20100226); }
};

// A four-station pool worked by hand. Station 4 is calm; station 3 has no
// observed humidity. Speeds observed (4, 2, 6, 0), predicted (5, 1, 8, 6);
// directions observed (0, 90, 180, calm), predicted (0, 90, 90, 270).
const Sample kPool[4] = {
    {0.0f, -4.0f, 290.0f, 50.0f, 0.0f, -5.0f, 291.0f, 55.0f},
    {-2.0f, 0.0f, 292.0f, 60.0f, -1.0f, 0.0f, 291.0f, 65.0f},
    {0.0f, 6.0f, 294.0f, M, -8.0f, 0.0f, 297.0f, 80.0f},
    {0.0f, 0.0f, 296.0f, 70.0f, 6.0f, 0.0f, 299.0f, 75.0f},
};

// Speed: regression z = 0.5x + 3.5, squares 21/4 each side; ioa sum 118.
// Temperature: z = 1.5x - 145, squares 14/4 and 6/4; ioa sum 140.
// Humidity: three pairs, z = x + 5 = y; ioa sum 875.
void expect_hand_pool(const PoolStats& r, bool with_errors) {
  EXPECT_EQ(r.s.mobs, 3.0f);
  EXPECT_EQ(r.s.mprd, 5.0f);
  EXPECT_EQ(r.s.bias, 2.0f);
  EXPECT_EQ(r.s.rmse, std::sqrt(10.5f));
  EXPECT_EQ(r.s.rmses, std::sqrt(5.25f));
  EXPECT_EQ(r.s.rmseu, std::sqrt(5.25f));
  EXPECT_NEAR(r.s.ioa, 1.0f - 42.0f / 118.0f, 1e-6f);
  // Vector mean (-0.5, 0.5) blows from the south-east; predicted
  // (-0.75, -1.25) from 90 - atan(5/3) degrees.
  EXPECT_NEAR(r.d.mobs, 135.0f, 1e-4f);
  EXPECT_NEAR(r.d.mprd, 30.963757f, 1e-4f);
  EXPECT_EQ(r.d.bias, -30.0f);  // (0 + 0 - 90) / 3, the calm station left out
  EXPECT_EQ(r.t.mobs, 293.0f);
  EXPECT_EQ(r.t.mprd, 294.5f);
  EXPECT_EQ(r.t.bias, 1.5f);
  EXPECT_EQ(r.t.rmse, std::sqrt(5.0f));
  EXPECT_EQ(r.t.rmses, std::sqrt(3.5f));
  EXPECT_EQ(r.t.rmseu, std::sqrt(1.5f));
  EXPECT_NEAR(r.t.ioa, 1.0f - 20.0f / 140.0f, 1e-6f);
  EXPECT_EQ(r.q.mobs, 60.0f);
  EXPECT_EQ(r.q.mprd, 65.0f);  // the unobserved station's 80 is left out
  EXPECT_EQ(r.q.bias, 5.0f);
  EXPECT_EQ(r.q.rmse, 5.0f);
  EXPECT_EQ(r.q.rmses, 5.0f);
  EXPECT_EQ(r.q.rmseu, 0.0f);
  EXPECT_NEAR(r.q.ioa, 1.0f - 75.0f / 875.0f, 1e-6f);
  if (with_errors) {
    EXPECT_EQ(r.s.err, 2.5f);
    EXPECT_EQ(r.d.err, 30.0f);
    EXPECT_EQ(r.t.err, 2.0f);
    EXPECT_EQ(r.q.err, 5.0f);
  }
}

TEST(Pool, HandComputed) {
  float s[8][4];
  for (int k = 0; k < 4; ++k) {
    const Sample& p = kPool[k];
    const float v[8] = {p.uo, p.vo, p.to, p.qo, p.up, p.vp, p.tp, p.qp};
    for (int j = 0; j < 8; ++j) s[j][k] = v[j];
  }
  PoolWork w;
  const PoolStats r = evaluate_pool({s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], 4}, w);
  expect_hand_pool(r, true);
}

TEST_F(StatsRun, HourlyDailyAndStationFamilies) {
  make(4, 2);
  for (int n = 1; n <= 4; ++n) put(n, 5, 2, kPool[n - 1]);
  pass();
  StatFields& st = run.stat;

  // The hour itself.
  PoolStats hourly;
  hourly.s = {st.smobs(5, 2), st.smprd(5, 2), st.sbias(5, 2), 0, st.srmse(5, 2),
              st.srmses(5, 2), st.srmseu(5, 2), st.sioa(5, 2)};
  hourly.d = {st.dmobs(5, 2), st.dmprd(5, 2), st.dbias(5, 2), 0, 0, 0, 0, 0};
  hourly.t = {st.tmobs(5, 2), st.tmprd(5, 2), st.tbias(5, 2), 0, st.trmse(5, 2),
              st.trmses(5, 2), st.trmseu(5, 2), st.tioa(5, 2)};
  hourly.q = {st.qmobs(5, 2), st.qmprd(5, 2), st.qbias(5, 2), 0, st.qrmse(5, 2),
              st.qrmses(5, 2), st.qrmseu(5, 2), st.qioa(5, 2)};
  expect_hand_pool(hourly, false);

  // The day holds only that hour: the daily family is the same, gross errors included.
  PoolStats daily;
  daily.s = {st.smobsd(2), st.smprdd(2), st.sbiasd(2), st.serrd(2),
             st.srmsed(2), st.srmsesd(2), st.srmseud(2), st.sioad(2)};
  daily.d = {st.dmobsd(2), st.dmprdd(2), st.dbiasd(2), st.derrd(2), 0, 0, 0, 0};
  daily.t = {st.tmobsd(2), st.tmprdd(2), st.tbiasd(2), st.terrd(2),
             st.trmsed(2), st.trmsesd(2), st.trmseud(2), st.tioad(2)};
  daily.q = {st.qmobsd(2), st.qmprdd(2), st.qbiasd(2), st.qerrd(2),
             st.qrmsed(2), st.qrmsesd(2), st.qrmseud(2), st.qioad(2)};
  expect_hand_pool(daily, true);

  // Other hours, and the empty first day: everything missing.
  for (const Array2<float>* a :
       {&st.smobs, &st.smprd, &st.sbias, &st.srmse, &st.srmses, &st.srmseu, &st.sioa, &st.dmobs,
        &st.dmprd, &st.dbias, &st.tmobs, &st.tmprd, &st.tbias, &st.trmse, &st.trmses, &st.trmseu,
        &st.tioa, &st.qmobs, &st.qmprd, &st.qbias, &st.qrmse, &st.qrmses, &st.qrmseu, &st.qioa}) {
    EXPECT_EQ((*a)(4, 2), M);
    EXPECT_EQ((*a)(5, 1), M);
  }
  EXPECT_EQ(st.tmobsd(1), M);
  EXPECT_EQ(st.qioad(1), M);
  EXPECT_EQ(st.serrds(3, 1), M);

  // Per station: one hour each, so means, bias and error but no RMSE or ioa.
  EXPECT_EQ(st.smobsds(1, 2), 4.0f);
  EXPECT_EQ(st.smprdds(1, 2), 5.0f);
  EXPECT_EQ(st.sbiasds(1, 2), 1.0f);
  EXPECT_EQ(st.serrds(1, 2), 1.0f);
  EXPECT_EQ(st.dmobsds(3, 2), 180.0f);
  EXPECT_EQ(st.dmprdds(3, 2), 90.0f);
  EXPECT_EQ(st.dbiasds(3, 2), -90.0f);
  EXPECT_EQ(st.derrds(3, 2), 90.0f);
  EXPECT_EQ(st.tbiasds(2, 2), -1.0f);
  EXPECT_EQ(st.terrds(2, 2), 1.0f);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(st.srmseds(n, 2), M);
    EXPECT_EQ(st.trmsesds(n, 2), M);
    EXPECT_EQ(st.qrmseuds(n, 2), M);
    EXPECT_EQ(st.tioads(n, 2), M);
  }
  // Calm station: speed 0 counts, no direction at all.
  EXPECT_EQ(st.smobsds(4, 2), 0.0f);
  EXPECT_EQ(st.sbiasds(4, 2), 6.0f);
  EXPECT_EQ(st.dmobsds(4, 2), M);
  EXPECT_EQ(st.dbiasds(4, 2), M);
  EXPECT_EQ(st.derrds(4, 2), M);
  EXPECT_EQ(st.dmprdds(4, 2), 270.0f);
  // No observed humidity at station 3: the predicted mean is missing as well.
  EXPECT_EQ(st.qmobsds(3, 2), M);
  EXPECT_EQ(st.qmprdds(3, 2), M);
  EXPECT_EQ(st.qbiasds(3, 2), M);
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
  const StatFields& st = run.stat;
  EXPECT_EQ(st.tmobsds(1, 1), 293.0f);
  EXPECT_EQ(st.tbiasds(1, 1), 1.5f);
  EXPECT_EQ(st.trmseds(1, 1), std::sqrt(5.0f));
  EXPECT_EQ(st.trmsesds(1, 1), std::sqrt(3.5f));
  EXPECT_EQ(st.trmseuds(1, 1), std::sqrt(1.5f));
  EXPECT_NEAR(st.tioads(1, 1), 1.0f - 20.0f / 140.0f, 1e-6f);
  // Identical observed humidity at station 1: no RMSE, bias still there.
  EXPECT_EQ(st.qrmseds(1, 1), M);
  EXPECT_EQ(st.qioads(1, 1), M);
  EXPECT_EQ(st.qbiasds(1, 1), 0.0f);
  // Station 2: too few hours for RMSE and ioa; means, bias, error formed.
  EXPECT_EQ(st.tmobsds(2, 1), 280.0f);
  EXPECT_EQ(st.tbiasds(2, 1), 2.0f);
  EXPECT_EQ(st.terrds(2, 1), 2.0f);
  EXPECT_EQ(st.qmprdds(2, 1), 42.5f);
  EXPECT_EQ(st.trmseds(2, 1), M);
  EXPECT_EQ(st.qioads(2, 1), M);
  // The daily pool has both stations: 6 samples of temperature.
  EXPECT_EQ(st.terrd(1), (1.0f + 1.0f + 3.0f + 3.0f + 1.0f + 3.0f) / 6.0f);
}

TEST_F(StatsRun, DailyPoolIsHourMajor) {
  // Temperature differences: station 1 is 1.0 at every hour, station 2 is
  // 2^24 at hour 1 and 0 afterwards. Hour-major the first sum is 1 + 2^24,
  // which float rounds back to 2^24, and every later 1 is lost the same way:
  // bias 2^24/48 = 349525.34. Station-major the 24 ones come first: 349525.84.
  make(2, 1);
  for (int h = 1; h <= 24; ++h) {
    put(1, h, 1, {1.0f, 1.0f, 0.0f, 50.0f, 1.0f, 1.0f, 1.0f, 50.0f});
    put(2, h, 1, {1.0f, 1.0f, 0.0f, 50.0f, 1.0f, 1.0f, h == 1 ? 16777216.0f : 0.0f, 50.0f});
  }
  pass();
  EXPECT_EQ(run.stat.tbiasd(1), 349525.34375f);
  EXPECT_EQ(run.stat.terrd(1), 349525.34375f);
  // The hourly pool at hour 1 is station order: 1 + 2^24 in float.
  EXPECT_EQ(run.stat.tbias(1, 1), 8388608.0f);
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
  const StatFields& st = run.stat;
  ASSERT_EQ(st.idatime(7, 1), -999);
  EXPECT_EQ(st.smobs(7, 1), 3.0f);
  EXPECT_EQ(st.dmobs(7, 1), 0.0f);  // vector mean (0, -1): from the north
  EXPECT_EQ(st.tmobs(7, 1), 282.0f);
  EXPECT_EQ(st.qmobs(7, 1), 50.0f);
  for (const Array2<float>* a :
       {&st.smprd, &st.sbias, &st.srmse, &st.srmses, &st.srmseu, &st.sioa, &st.dmprd, &st.dbias,
        &st.tmprd, &st.tbias, &st.trmse, &st.trmses, &st.trmseu, &st.tioa, &st.qmprd, &st.qbias,
        &st.qrmse, &st.qrmses, &st.qrmseu, &st.qioa})
    EXPECT_EQ((*a)(7, 1), M);
}

TEST_F(StatsRun, MissingVIsNoSpeedButPredictedSpeedCounts) {
  // Station 2 observes u but not v: no observed speed, yet its predicted
  // speed enters the mean predicted speed and its u the direction mean.
  make(2, 1);
  put(1, 1, 1, {3.0f, 4.0f, 280.0f, 50.0f, 0.0f, 2.0f, 280.0f, 50.0f});
  put(2, 1, 1, {-1.0f, M, 280.0f, 50.0f, 2.0f, 0.0f, 280.0f, 50.0f});
  pass();
  const StatFields& st = run.stat;
  EXPECT_EQ(st.smobs(1, 1), 5.0f);
  EXPECT_EQ(st.smprd(1, 1), 2.0f);  // (2 + 2) / 2
  EXPECT_EQ(st.sbias(1, 1), -3.0f); // only station 1 pairs
  // u mean (3 - 1)/2 = 1, v mean 4: 270 - atan(4) degrees.
  EXPECT_NEAR(st.dmobs(1, 1), 270.0f - 75.963757f, 1e-4f);
  // Predicted u mean over stations with observed u: (0 + 2)/2 = 1; v over
  // observed v: 2. Each component has its own companion: with v's for u it
  // would be 180, with u's for v 225.
  EXPECT_NEAR(st.dmprd(1, 1), 270.0f - 63.434948f, 1e-4f);
}

TEST_F(StatsRun, PairsFileOnlyWhenRequested) {
  make(1, 1);
  run.sites.namsit(1) = "ABC            ";
  put(1, 3, 1, {1.0f, 2.0f, 280.0f, 50.0f, 1.5f, 2.5f, 281.0f, 55.0f});
  StringSink off, on;
  stats(run, false, &off, "note", 1.1f, 20100226);
  const float bias_off = run.stat.tbiasd(1);
  stats(run, true, &on, "note", 1.1f, 20100226);
  EXPECT_TRUE(off.text.empty());
  EXPECT_EQ(std::count(on.text.begin(), on.text.end(), '\n'), 3);
  EXPECT_EQ(run.stat.tbiasd(1), bias_off);
}

TEST_F(StatsRun, TablesOfOtherSizesStopInsteadOfReadingPastThem) {
  make(2, 3);
  StringSink pairs;
  run.general.nday = 4;
  EXPECT_THROW(pass(), Failure);
  run.general.nday = 3;
  run.general.nsite = 3;
  EXPECT_THROW(pass(), Failure);
  // The pairs file reads the site tables: a short one is refused too.
  run.general.nsite = 2;
  run.sites.rj.resize(1, 0.0f);
  EXPECT_NO_THROW(pass());
  EXPECT_THROW(stats(run, true, &pairs, "", 1.1f, 20100226), Failure);
  EXPECT_TRUE(pairs.text.empty());
}

TEST_F(StatsRun, NoStations) {
  make(0, 2);
  pass();
  EXPECT_EQ(run.stat.smobs(1, 1), M);
  EXPECT_EQ(run.stat.tioad(2), M);
}

}  // namespace
}  // namespace vz
