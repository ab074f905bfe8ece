#include "stats/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vz {
namespace {

constexpr float M = -999.0f;

// ---- averag / averag_0 ----------------------------------------------------

TEST(Averag, ValidValueRule) {
  struct Case {
    std::vector<float> x;
    float avg;
  };
  const Case cases[] = {
      {{M, 999.0f, 5.0f}, 5.0f},            // -999 and exactly 999 do not count
      {{M, 1000.0f}, M},                    // nothing valid
      {{}, M},                              // empty series
      {{998.5f, 1.5f}, 500.0f},             // just below the bound counts
      {{-1000.0f, 2.0f}, -499.0f},          // no lower bound beyond the marker
      {{1.0f, 2.0f, 3.0f, 4.0f}, 2.5f},
  };
  for (const Case& c : cases) {
    float avg = 123.0f;
    averag(c.x.data(), avg, int(c.x.size()));
    EXPECT_EQ(avg, c.avg);
  }
}

TEST(Averag, AccumulatesInDouble) {
  // 32768 x 512 reaches 2^24 exactly; a float sum would then lose each
  // following 1.0 (mean 256.0). In double the order does not matter here.
  std::vector<float> x(32768, 512.0f);
  x.insert(x.end(), 32768, 1.0f);
  float avg = 0;
  averag(x.data(), avg, int(x.size()));
  EXPECT_EQ(avg, 256.5f);
  std::vector<float> rev(x.rbegin(), x.rend());
  averag(rev.data(), avg, int(rev.size()));
  EXPECT_EQ(avg, 256.5f);
  // 100,000 values of 300.1f sum exactly in double: the mean is the value itself.
  const std::vector<float> warm(100000, 300.1f);
  averag(warm.data(), avg, int(warm.size()));
  EXPECT_EQ(avg, 300.1f);
  averag_0(warm.data(), warm.data(), avg, int(warm.size()));
  EXPECT_EQ(avg, 300.1f);
}

TEST(Averag0, CompanionOnlyTested) {
  struct Case {
    std::vector<float> x, obs;
    float avg;
  };
  const Case cases[] = {
      {{2.0f, 4.0f}, {1.0f, M}, 2.0f},
      {{2.0f, 4.0f}, {999.0f, 7.0f}, 4.0f},   // companion at the bound is not valid
      {{M, 4.0f}, {1.0f, 1.0f}, 4.0f},
      {{1000.0f, 6.0f}, {1.0f, 1.0f}, 6.0f},
      {{2.0f, 4.0f}, {M, M}, M},
      {{100.0f, 200.0f}, {-5.0f, 0.0f}, 150.0f},  // companion values never summed
  };
  for (const Case& c : cases) {
    float avg = 123.0f;
    averag_0(c.x.data(), c.obs.data(), avg, int(c.x.size()));
    EXPECT_EQ(avg, c.avg);
  }
}

// ---- biaserr / biaserrw ----------------------------------------------------

TEST(Biaserr, PresentPairsAndPlainMean) {
  struct Case {
    std::vector<float> x, y;
    float bias, gerr;
  };
  const Case cases[] = {
      {{M, 1.0f, M}, {2.0f, M, M}, M, M},             // every pair missing on a side
      {{}, {}, M, M},
      {{0.0f, 1.0f}, {999.5f, 2.0f}, 500.25f, 500.25f},  // a 999.5 difference counts
      {{1000.0f, 0.0f}, {1.0f, 1.0f}, -499.0f, 500.0f},  // -999 and 999 differences count
      {{999.0f, 5.0f}, {1001.0f, 4.0f}, 0.5f, 1.5f},     // no upper bound on a pair
      {{1.0f, 2.0f, 3.0f}, {2.0f, 0.0f, 3.0f}, -1.0f / 3.0f, 1.0f},
  };
  for (const Case& c : cases) {
    float bias = 1, gerr = 1;
    biaserr(c.x.data(), c.y.data(), bias, gerr, int(c.x.size()));
    EXPECT_EQ(bias, c.bias);
    EXPECT_EQ(gerr, c.gerr);
  }
}

TEST(Biaserr, DifferencesAndSumsInDouble) {
  // 2^24 + 1 + 1 would stay 2^24 in a float sum (mean 5592405.5); in double
  // it is 16777218 in either order, mean 5592406.
  const std::vector<float> x = {0.0f, 0.0f, 0.0f};
  const std::vector<float> y = {16777216.0f, 1.0f, 1.0f};
  float bias = 0, gerr = 0;
  biaserr(x.data(), y.data(), bias, gerr, 3);
  EXPECT_EQ(bias, 5592406.0f);
  EXPECT_EQ(gerr, 5592406.0f);
  const std::vector<float> yr = {1.0f, 1.0f, 16777216.0f};
  biaserr(x.data(), yr.data(), bias, gerr, 3);
  EXPECT_EQ(bias, 5592406.0f);
}

TEST(Biaserrw, DirectionWrap) {
  struct Case {
    float dobs, dprd, diff;
  };
  const Case cases[] = {
      {350.0f, 10.0f, 20.0f},  {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f},
      {180.0f, 0.0f, -180.0f}, {90.0f, 45.0f, -45.0f},  {359.5f, 0.25f, 0.75f},
      {0.25f, 359.5f, -0.75f},
  };
  for (const Case& c : cases) {
    const float so = 1, sp = 1;
    float sb, sg, db, dg;
    biaserrw(&so, &sp, &c.dobs, &c.dprd, sb, sg, db, dg, 1);
    EXPECT_EQ(db, c.diff) << c.dobs << " -> " << c.dprd;
    EXPECT_EQ(dg, std::fabs(c.diff));
  }
}

TEST(Biaserrw, SpeedAndDirectionCountSeparately) {
  // Sample 2 is calm observed (direction missing): counts for speed only.
  const std::vector<float> so = {2.0f, 0.0f, M}, sp = {3.0f, 1.0f, 4.0f};
  const std::vector<float> dob = {350.0f, M, 90.0f}, dp = {30.0f, 100.0f, M};
  float sb, sg, db, dg;
  biaserrw(so.data(), sp.data(), dob.data(), dp.data(), sb, sg, db, dg, 3);
  EXPECT_EQ(sb, 1.0f);
  EXPECT_EQ(sg, 1.0f);
  EXPECT_EQ(db, 40.0f);
  EXPECT_EQ(dg, 40.0f);
  // No direction pair at all.
  const std::vector<float> none = {M, M, M};
  biaserrw(so.data(), sp.data(), none.data(), dp.data(), sb, sg, db, dg, 3);
  EXPECT_EQ(sb, 1.0f);
  EXPECT_EQ(db, M);
  EXPECT_EQ(dg, M);
  // A 999.5 direction difference is impossible after the wrap, but a large
  // speed difference still counts.
  const std::vector<float> so2 = {0.0f}, sp2 = {999.5f}, d1 = {10.0f}, d2 = {20.0f};
  biaserrw(so2.data(), sp2.data(), d1.data(), d2.data(), sb, sg, db, dg, 1);
  EXPECT_EQ(sb, 999.5f);
  EXPECT_EQ(sg, 999.5f);
  EXPECT_EQ(db, 10.0f);
}

// ---- regress / getrmse ----------------------------------------------------

TEST(Regress, LineOfPredictionsOnObservations) {
  // t = (-1.5,-.5,.5,1.5), st2 = 5, b = 60/5 = 12, a = (40 - 72)/4 = -8.
  const std::vector<float> x = {0, 1, 2, 3}, y = {0, 0, 0, 40};
  std::vector<double> z(4);
  regress(x.data(), y.data(), z.data(), 4);
  EXPECT_EQ(z, (std::vector<double>{-8.0, 4.0, 16.0, 28.0}));
  const std::vector<float> same = {1, 2, 3};
  regress(same.data(), same.data(), z.data(), 3);
  EXPECT_EQ(z[0], 1.0f);  // b = 1, a = 0
  EXPECT_EQ(z[1], 2.0f);
  EXPECT_EQ(z[2], 3.0f);
}

TEST(Getrmse, Cases) {
  struct Case {
    std::vector<float> x, y;
    float rmse, rmses, rmseu;
  };
  const float r5 = std::sqrt(5.0f);
  const Case cases[] = {
      // two present pairs
      {{1.0f, 2.0f, M}, {1.0f, 2.0f, 3.0f}, M, M, M},
      // three pairs, all observations equal
      {{4.0f, 4.0f, 4.0f}, {1.0f, 2.0f, 3.0f}, M, M, M},
      // observations equal among the present pairs only
      {{4.0f, 9.0f, 4.0f, 4.0f}, {1.0f, M, 2.0f, 3.0f}, M, M, M},
      {{}, {}, M, M, M},
      // perfect predictions
      {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, 0.0f, 0.0f, 0.0f},
      // z = x + 32: every systematic square is 1024; it counts now
      {{1.0f, 2.0f, 3.0f}, {33.0f, 34.0f, 35.0f}, 32.0f, 32.0f, 0.0f},
      // z = (-12, 6, 24, 42): squares (144, 25, 484, 1521) and (144, 36, 576,
      // 324); the 1521 and the 1080-sum stay in, divided by 4
      {{0.0f, 1.0f, 2.0f, 3.0f},
       {0.0f, 0.0f, 0.0f, 60.0f},
       std::sqrt(813.5f), std::sqrt(543.5f), std::sqrt(270.0f)},
      // a missing pair in the middle is skipped; z = (290, 293, 296, 299)
      {{290.0f, M, 292.0f, 294.0f, 296.0f},
       {291.0f, 5.0f, 291.0f, 297.0f, 299.0f},
       r5, std::sqrt(3.5f), std::sqrt(1.5f)},
  };
  KernelScratch ws;
  for (const Case& c : cases) {
    float rmse = 1, rmses = 1, rmseu = 1;
    getrmse(c.x.data(), c.y.data(), rmse, rmses, rmseu, int(c.x.size()), ws);
    EXPECT_EQ(rmse, c.rmse);
    EXPECT_EQ(rmses, c.rmses);
    EXPECT_EQ(rmseu, c.rmseu);
  }
}

TEST(Getrmse, DoubleFromTheStoredFloats) {
  // Five temperatures where float arithmetic shows in the results (it gave
  // rmse 10.104496, rmses 8.84423542, rmseu 4.8867507). Expected values from
  // a separate double evaluation of the stored floats (Python): slope
  // -0.183202065, intercept 345.070586, each result rounded to float once.
  const std::vector<float> x = {298.2f, 284.2f, 289.0f, 298.7f, 280.5f};
  const std::vector<float> y = {293.9f, 286.9f, 298.6f, 285.2f, 295.0f};
  std::vector<double> z(5);
  regress(x.data(), y.data(), z.data(), 5);
  const double want[] = {290.4397276443608, 293.00455654847144, 292.12518887484396,
                         290.34812661207116, 293.68240642376827};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(z[i], want[i], 1e-11) << i;
  KernelScratch ws;
  float rmse, rmses, rmseu;
  getrmse(x.data(), y.data(), rmse, rmses, rmseu, 5, ws);
  EXPECT_EQ(rmse, 10.1038628f);
  EXPECT_EQ(rmses, 8.84351349f);
  EXPECT_EQ(rmseu, 4.88674784f);
}

TEST(Getrmse, HundredThousandSamplesNear300K) {
  // Observations alternate 299 and 301 K; predictions are x + 2 plus a noise
  // of +-0.25 that is orthogonal to x (pattern +,+,-,- over four samples).
  // Exactly: slope 1, intercept 2, rmses 2, rmseu 0.25, rmse sqrt(4.0625).
  // Index of agreement with omean 300: the sum of (|x-300| + |y-300|)^2 is
  // 40.25 per four samples, so ioa = 1 - 4 * 4.0625 / 40.25 = 24 / 40.25.
  const int n = 100000;
  std::vector<float> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i % 2 == 0 ? 299.0f : 301.0f;
    y[i] = x[i] + 2.0f + (i % 4 < 2 ? 0.25f : -0.25f);
  }
  KernelScratch ws;
  float rmse, rmses, rmseu, mobs, bias, gerr, ioa;
  getrmse(x.data(), y.data(), rmse, rmses, rmseu, n, ws);
  EXPECT_FLOAT_EQ(rmses, 2.0f);
  EXPECT_FLOAT_EQ(rmseu, 0.25f);
  EXPECT_FLOAT_EQ(rmse, float(std::sqrt(4.0625)));
  averag(x.data(), mobs, n);
  EXPECT_EQ(mobs, 300.0f);
  biaserr(x.data(), y.data(), bias, gerr, n);
  EXPECT_EQ(bias, 2.0f);
  EXPECT_EQ(gerr, 2.0f);
  getioa(x.data(), y.data(), mobs, rmse, ioa, n);
  EXPECT_FLOAT_EQ(ioa, float(24.0 / 40.25));
}

TEST(Getrmse, ScratchGrowsAndIsReused) {
  KernelScratch ws;
  std::vector<float> x(1000), y(1000);
  for (int i = 0; i < 1000; ++i) {
    x[i] = float(i % 10);
    y[i] = x[i] + 1.0f;
  }
  float r, s, u;
  getrmse(x.data(), y.data(), r, s, u, 1000, ws);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(u, 0.0f);
  const float* before = ws.paired_obs.data();
  getrmse(x.data(), y.data(), r, s, u, 10, ws);  // smaller: no reallocation
  EXPECT_EQ(ws.paired_obs.data(), before);
  EXPECT_EQ(s, 1.0f);
}

// ---- getioa ---------------------------------------------------------------

TEST(Getioa, Cases) {
  struct Case {
    std::vector<float> x, y;
    float omean, rmse, ioa;
  };
  const Case cases[] = {
      {{1.0f, 2.0f, M}, {1.0f, 2.0f, 3.0f}, 2.0f, 0.0f, M},  // two present pairs
      {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, 2.0f, M, M},  // rmse missing
      {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, 2.0f, 0.0f, 1.0f},
      // sum = (1+1)^2 + (0+2)^2 + (1+3)^2 = 24; 1 - 3*2*2/24 = 0.5
      {{1.0f, 2.0f, 3.0f}, {1.0f, 4.0f, 5.0f}, 2.0f, 2.0f, 0.5f},
      // the mean observation is taken as given, a missing pair is skipped:
      // sum = (1+1)^2 + (1+1)^2 + (3+1)^2 = 24 with omean 0
      {{1.0f, M, -1.0f, 3.0f}, {1.0f, 7.0f, 1.0f, 1.0f}, 0.0f, 2.0f, 0.5f},
      // sum 8, rmse the float 0.48: 1 - (3*0.48)*0.48/8 in double, rounded once
      {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, 2.0f, 0.48f, 0.913600028f},
  };
  for (const Case& c : cases) {
    float ioa = 7;
    getioa(c.x.data(), c.y.data(), c.omean, c.rmse, ioa, int(c.x.size()));
    EXPECT_EQ(ioa, c.ioa);
  }
}

// ---- pairmom / vecrmse -----------------------------------------------------

TEST(Pairmom, HandWorkedCases) {
  struct Case {
    const char* what;
    std::vector<float> x, y;
    PairMoments want;
  };
  const Case cases[] = {
      // Pairs (1,2) (2,2) (3,5): means 2 and 3; deviations -1 0 1 and -1 -1 2;
      // sum(y - x) = sum|y - x| = 3 over sum(x) = 6; r = 3 / sqrt(2 * 6).
      {"three pairs among missing values",
       {1.0f, 2.0f, 3.0f, M, 4.0f},
       {2.0f, 2.0f, 5.0f, 7.0f, M},
       {2.0f, float(std::sqrt(2.0 / 3.0)), float(std::sqrt(2.0)), float(3.0 / std::sqrt(12.0)),
        50.0f, 50.0f}},
      {"one pair: no deviations", {4.0f, M}, {3.0f, 1.0f}, {4.0f, M, M, M, -25.0f, 25.0f}},
      // Two pairs have deviations but no r.
      {"two pairs", {1.0f, 3.0f}, {3.0f, 3.0f}, {2.0f, 1.0f, 0.0f, M, 50.0f, 50.0f}},
      // Predictions without spread: no r.
      {"constant predictions", {1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 2.0f},
       {2.0f, float(std::sqrt(2.0 / 3.0)), 0.0f, M, 0.0f, float(200.0 / 6.0)}},
      // Observations summing to 0: no normalised bias or error.
      {"observations summing to 0", {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -1.0f},
       {0.0f, float(std::sqrt(2.0 / 3.0)), float(std::sqrt(2.0 / 3.0)), -1.0f, M, M}},
      {"no pair", {M, 1.0f}, {1.0f, M}, {M, M, M, M, M, M}},
  };
  for (const Case& c : cases) {
    PairMoments got{7, 7, 7, 7, 7, 7};
    pairmom(c.x.data(), c.y.data(), got, int(c.x.size()));
    EXPECT_EQ(got.mobs_paired, c.want.mobs_paired) << c.what;
    EXPECT_EQ(got.sd_obs, c.want.sd_obs) << c.what;
    EXPECT_EQ(got.sd_prd, c.want.sd_prd) << c.what;
    EXPECT_EQ(got.r, c.want.r) << c.what;
    EXPECT_EQ(got.nmb, c.want.nmb) << c.what;
    EXPECT_EQ(got.nme, c.want.nme) << c.what;
  }
}

TEST(Pairmom, SpreadNear300KAboutTheMeanInDouble) {
  // A tenth of a kelvin of spread on 300 K: sums of squares in float, or
  // the one-pass formula, lose it.
  std::vector<float> x, y;
  for (int i = 0; i < 100000; ++i) {
    x.push_back(300.0f + 0.01f * float(i % 11));
    y.push_back(301.0f + 0.02f * float(i % 7));
  }
  long double mx = 0, my = 0;
  for (int i = 0; i < 100000; ++i) mx += x[i], my += y[i];
  mx /= 100000, my /= 100000;
  long double sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < 100000; ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  PairMoments got{};
  pairmom(x.data(), y.data(), got, int(x.size()));
  // Within 4 float units in the last place of a long double recomputation.
  EXPECT_FLOAT_EQ(got.mobs_paired, float(mx));
  EXPECT_FLOAT_EQ(got.sd_obs, float(std::sqrt(sxx / 100000)));
  EXPECT_FLOAT_EQ(got.sd_prd, float(std::sqrt(syy / 100000)));
  EXPECT_FLOAT_EQ(got.r, float(sxy / std::sqrt(sxx * syy)));
  EXPECT_FLOAT_EQ(got.nmb, float(100 * (my - mx) / mx));
}

TEST(Vecrmse, OverSamplesWithAllFourComponents) {
  // (1,0) against (2,0): 1; (0,1) against (0,3): 4; a missing observed u
  // and a missing predicted v leave the last two out: sqrt(5 / 2).
  const std::vector<float> uo = {1.0f, 0.0f, M, 1.0f}, vo = {0.0f, 1.0f, 0.0f, 1.0f};
  const std::vector<float> up = {2.0f, 0.0f, 1.0f, 1.0f}, vp = {0.0f, 3.0f, 0.0f, M};
  float rmse = 7;
  vecrmse(uo.data(), vo.data(), up.data(), vp.data(), rmse, 4);
  EXPECT_EQ(rmse, float(std::sqrt(2.5)));
  vecrmse(uo.data() + 2, vo.data() + 2, up.data() + 2, vp.data() + 2, rmse, 2);
  EXPECT_EQ(rmse, M);
}

// ---- uv2spdr ---------------------------------------------------------------

TEST(Uv2spdr, Cases) {
  struct Case {
    float u, v, ws, wd;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, M},   {0.0f, -5.0f, 5.0f, 0.0f}, {0.0f, 5.0f, 5.0f, 180.0f},
      {5.0f, 0.0f, 5.0f, 270.0f}, {-5.0f, 0.0f, 5.0f, 90.0f}, {M, 3.0f, M, M},
      {3.0f, M, M, M},         {3.0f, 4.0f, 5.0f, 270.0f - std::atan(4.0f / 3.0f) * r2d},
  };
  for (const Case& c : cases) {
    float ws = 1, wd = 1;
    uv2spdr(c.u, c.v, ws, wd);
    EXPECT_EQ(ws, c.ws) << c.u << "," << c.v;
    EXPECT_EQ(wd, c.wd) << c.u << "," << c.v;
  }
}

TEST(Uv2spdr, QuadrantsAndSinglePrecision) {
  float ws, wd;
  // Wind towards south-west comes from the north-east.
  uv2spdr(-1.0f, -1.0f, ws, wd);
  EXPECT_NEAR(wd, 45.0f, 1e-4f);
  uv2spdr(1.0f, 1.0f, ws, wd);
  EXPECT_NEAR(wd, 225.0f, 1e-4f);
  uv2spdr(-1.0f, 1.0f, ws, wd);
  EXPECT_NEAR(wd, 135.0f, 1e-4f);
  uv2spdr(1.0f, -1.0f, ws, wd);
  EXPECT_NEAR(wd, 315.0f, 1e-4f);
  // One unit in the last place below the float nearest 180/pi.
  EXPECT_EQ(r2d, 57.2957763671875f);
  EXPECT_LT(double(r2d), 180.0 / 3.14159265358979323846);
  EXPECT_EQ(std::nextafter(r2d, 100.0f), float(180.0 / 3.14159265358979323846));
}

}  // namespace
}  // namespace vz
