#include "stats/pair_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "hand_pool.h"
#include "test_support.h"

namespace vz {
namespace {

using vztest::M;
using vztest::Sample;

// The warning lines the checks give on these sums.
std::vector<std::string> warnings_of(const PairSums& s) {
  std::ostringstream err;
  Warnings w(err);
  warn_pair_mistakes(s, w);
  return vztest::lines_of(err.str());
}

// Hour-of-day sums of `days` days of one pair an hour: observed
// 290 + 5 sin(hour - lag_hours), predicted 290 + 5 sin(hour).
PairSums cycles(int lag_hours, int days = 3, double amplitude = 5.0) {
  PairSums s;
  constexpr double kTwoPi = 6.283185307179586;
  for (int h = 0; h < 24; ++h) {
    const double obs = 290.0 + amplitude * std::sin(kTwoPi * (h - 9 - lag_hours) / 24.0);
    const double prd = 290.0 + amplitude * std::sin(kTwoPi * (h - 9) / 24.0);
    s.hour_obs.push_back(obs * days);
    s.hour_prd.push_back(prd * days);
    s.hour_pairs.push_back(days);
    s.temperature_obs += obs * days;
    s.temperature_prd += prd * days;
  }
  s.temperature_pairs = 24 * days;
  s.temperature_days = days;
  s.observed = s.observed_in_model_hours = s.observed_with_prediction = s.predicted = 24 * days;
  s.paired = 24 * days;
  return s;
}

TEST(PairChecks, DiurnalLagWarnsFromTwoHoursWithItsDirection) {
  // An observed cycle lagging by +k hours peaks k hours after the predicted
  // one: its hour h matches the predicted hour h - k, "behind" it.
  struct Row {
    int lag, days;
    double amplitude;
    const char* warning;  // "" for none
  } rows[] = {
      {0, 3, 5.0, ""},
      {1, 3, 5.0, ""},  // within the model's own timing errors
      {-1, 30, 5.0, ""},
      {2, 3, 5.0, "runs 2 hours behind the predicted one (hour-of-day means over the period: "
                  "correlation 1.00 at that lag, 0.87 at lag 0)"},
      {-5, 3, 5.0, "runs 5 hours ahead of the predicted one (hour-of-day means over the period: "
                   "correlation 1.00 at that lag, 0.26 at lag 0)"},
      {10, 3, 5.0, "runs 10 hours behind the predicted one"},
      {12, 3, 5.0, "runs 12 hours "},
      {-5, 2, 5.0, ""},   // two days are too few
      {-5, 3, 0.4, ""},   // a flat cycle has no timing
  };
  for (const Row& r : rows) {
    const std::vector<std::string> lines = warnings_of(cycles(r.lag, r.days, r.amplitude));
    const std::string label = std::to_string(r.lag) + " hours, " + std::to_string(r.days) + " days";
    if (*r.warning == 0) {
      EXPECT_TRUE(lines.empty()) << label << ": " << (lines.empty() ? "" : lines[0]);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << label;
    EXPECT_EQ(lines[0].rfind("VUZAduda: warning: the observed diurnal temperature cycle ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(r.warning), std::string::npos) << label << ": " << lines[0];
    EXPECT_NE(lines[0].find("check that the observation times are in UTC"), std::string::npos);
  }
}

TEST(PairChecks, DiurnalLagNeedsEveryHourAndAClearGain) {
  // An hour of the day without pairs: nothing to compare.
  PairSums gap = cycles(-5);
  gap.hour_pairs[7] = 0;
  gap.hour_obs[7] = gap.hour_prd[7] = 0;
  EXPECT_TRUE(warnings_of(gap).empty());

  // An observed cycle that matches no shift of the predicted one well: a
  // square pulse at one hour against a smooth cycle.
  PairSums noisy = cycles(0);
  for (int h = 0; h < 24; ++h) noisy.hour_obs[std::size_t(h)] = (h == 3 ? 300.0 : 290.0) * 3;
  EXPECT_TRUE(warnings_of(noisy).empty());
}

// Period sums of n pairs of the given means.
PairSums means(double speed_obs, double speed_prd, double t_obs, double t_prd, int64_t n) {
  PairSums s;
  s.speed_obs = speed_obs * double(n);
  s.speed_prd = speed_prd * double(n);
  s.speed_pairs = n;
  s.temperature_obs = t_obs * double(n);
  s.temperature_prd = t_prd * double(n);
  s.temperature_pairs = n;
  s.observed = s.observed_in_model_hours = s.observed_with_prediction = s.predicted = s.paired = n;
  return s;
}

TEST(PairChecks, SpeedAndTemperatureMeansFarApart) {
  struct Row {
    double so, sp, to, tp;
    int64_t n;
    std::vector<std::string> warnings;  // the start of each line after the prefix
  } rows[] = {
      {3.0, 3.0, 290.0, 290.0, 48, {}},
      {5.39, 3.0, 290.0, 290.0, 48, {}},  // 1.797
      {5.43, 3.0, 290.0, 290.0, 48,
       {"the mean observed wind speed over the 48 pairs, 5.43 m/s, is 1.81 times the mean "
        "predicted one, 3.00 m/s: the speed unit may be wrong"}},
      {1.66, 3.0, 290.0, 290.0, 48, {}},  // 0.553
      {1.62, 3.0, 290.0, 290.0, 48, {"the mean observed wind speed over the 48 pairs, 1.62 m/s, is 0.54 times"}},
      {5.43, 3.0, 290.0, 290.0, 23, {}},  // too few pairs
      {3.0, 0.0, 290.0, 290.0, 48, {}},   // no predicted wind to compare with
      {3.0, 3.0, 299.9, 290.0, 48, {}},
      {3.0, 3.0, 300.5, 290.0, 48,
       {"the mean observed temperature over the 48 pairs, 300.50 K, is 10.50 K above the mean "
        "predicted one, 290.00 K: the temperature unit or the column may be wrong"}},
      {3.0, 3.0, 279.0, 290.0, 48, {"the mean observed temperature over the 48 pairs, 279.00 K, is 11.00 K below"}},
      {6.0, 3.0, 279.0, 290.0, 48, {"the mean observed wind speed", "the mean observed temperature"}},
  };
  for (const Row& r : rows) {
    const std::vector<std::string> lines = warnings_of(means(r.so, r.sp, r.to, r.tp, r.n));
    const std::string label = std::to_string(r.so) + "/" + std::to_string(r.sp) + ", " +
                              std::to_string(r.to) + "/" + std::to_string(r.tp);
    ASSERT_EQ(lines.size(), r.warnings.size()) << label;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_EQ(lines[k].rfind("VUZAduda: warning: " + r.warnings[k], 0), 0u) << lines[k];
  }
}

TEST(PairChecks, NothingPairedNamesTheLikelyCause) {
  struct Row {
    const char* label;
    int64_t observed, in_model_hours, with_prediction, predicted, paired;
    const char* cause;  // "" for no warning
  } rows[] = {
      {"pairs", 10, 10, 10, 10, 4, ""},
      {"no observation at all (the readers said so)", 0, 0, 0, 50, 0, ""},
      {"no common hour", 10, 0, 0, 50, 0, "none of the observed hours is in a model file"},
      {"no prediction anywhere", 10, 10, 0, 0, 0, "no station has a model value at any hour"},
      {"observed stations without predictions", 10, 10, 0, 50, 0,
       "the stations with observations have no model value at their observed hours"},
      {"other quantities", 10, 10, 10, 50, 0, "the observed quantities have no model value"},
  };
  for (const Row& r : rows) {
    PairSums s;
    s.observed = r.observed;
    s.observed_in_model_hours = r.in_model_hours;
    s.observed_with_prediction = r.with_prediction;
    s.predicted = r.predicted;
    s.paired = r.paired;
    const std::vector<std::string> lines = warnings_of(s);
    if (*r.cause == 0) {
      EXPECT_TRUE(lines.empty()) << r.label;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << r.label;
    EXPECT_EQ(lines[0].rfind("VUZAduda: warning: no observation is paired with a model value (" +
                                 std::to_string(r.observed) + " observed station-hours): " +
                                 r.cause,
                             0),
              0u)
        << lines[0];
  }
}

TEST(PairChecks, SumsFromTheStore) {
  vztest::SmallRun run = vztest::small_run(2, 3);
  StatFields& st = run.stat;
  // Day 1, hour slot 1: a pair of every quantity at site 1 (speeds 5 and 4);
  // site 2 observed but without a prediction.
  set_paired(st, 1, 1, 1, Sample{3, 4, 290, 50, 0, 4, 291, 55}.values());
  set_paired(st, 2, 1, 1, Sample{1, 0, 280, 40, M, M, M, M}.values());
  // Day 2, hour slot 3: the 999 marker keeps a temperature out of the means
  // but still pairs; a wind without its predicted v is no pair.
  set_paired(st, 1, 3, 2, Sample{0, 2, 999, M, 1, M, 300, M}.values());
  // Day 3, hour slot 24: a prediction without observations.
  set_paired(st, 2, 24, 3, Sample{M, M, M, M, 1, 1, 290, 50}.values());
  st.idatime(1, 1) = 200818300;
  st.idatime(24, 3) = 200818523;

  for (int threads : {1, 3}) {
    ScopedWorkerThreads use(threads);
    const PairSums s = sum_pairs(run.general, st);
    EXPECT_EQ(s.speed_pairs, 1) << threads;
    EXPECT_EQ(s.speed_obs, 5.0);
    EXPECT_EQ(s.speed_prd, 4.0);
    EXPECT_EQ(s.temperature_pairs, 1);
    EXPECT_EQ(s.temperature_obs, 290.0);
    EXPECT_EQ(s.temperature_prd, 291.0);
    EXPECT_EQ(s.temperature_days, 1);
    ASSERT_EQ(s.hour_pairs.size(), 24u);
    EXPECT_EQ(s.hour_pairs[0], 1);
    EXPECT_EQ(s.hour_obs[0], 290.0);
    EXPECT_EQ(s.hour_pairs[2], 0);
    EXPECT_EQ(s.observed, 3);
    EXPECT_EQ(s.observed_in_model_hours, 2);   // day 2's hour is in no model file
    EXPECT_EQ(s.observed_with_prediction, 2);  // site 1 on days 1 and 2
    EXPECT_EQ(s.predicted, 3);
    EXPECT_EQ(s.paired, 3 + 1);  // day 1: wind, temperature, humidity; day 2: temperature
  }

  // A store of other extents gives nothing to check.
  General other = run.general;
  other.nsite = 3;
  const PairSums none = sum_pairs(other, st);
  EXPECT_EQ(none.observed, 0);
  EXPECT_TRUE(none.hour_pairs.empty());
  EXPECT_TRUE(warnings_of(none).empty());
}

}  // namespace
}  // namespace vz
