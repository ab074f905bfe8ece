#include "reports/combine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/output_file.h"
#include "reports/pairs_input.h"
#include "reports/tidy_csv.h"
#include "stats/period_stats.h"
#include "stats/pool.h"
#include "stats/stats_pass.h"
#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

// A generated run: nsite stations over nday days from day ibegday, values of
// every size with gaps (a station without any observation on its first days,
// so that it first appears after stations listed after it; calms; missing
// predictions), written as its pairs CSV file.
struct GeneratedRun {
  vztest::SmallRun run;
  PeriodStats period;
  GeneratedRun(int nsite, int nday, int ibegday, unsigned seed,
               std::vector<StationRole> roles = {})
      : run(vztest::small_run(nsite, nday, ibegday)) {
    period.role = std::move(roles);
    General& g = run.general;
    g.itzon = -5;
    g.ibegdat = make_stamp(g.iyear, ibegday, 0);
    g.ienddat = make_stamp(g.iyear, ibegday + nday - 1, 23);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-12.0f, 12.0f), t(250.0f, 310.0f), q(5.0f, 100.0f);
    std::uniform_int_distribution<int> gap(0, 9);
    for (int n = 1; n <= nsite; ++n) {
      run.sites.namsit(n) = "S" + std::to_string(n) + std::string(14 - std::to_string(n).size(), ' ');
      run.sites.xlatlist(n) = 40.0f + 0.01f * float(n);
      run.sites.ylonlist(n) = -97.0f;
    }
    for (int d = 1; d <= nday; ++d)
      for (int h = 1; h <= 24; ++h) {
        run.stat.idatime(h, d) = make_stamp(g.iyear, ibegday + d - 1, h - 1);
        for (int n = 1; n <= nsite; ++n) {
          if (n == 1 && d == 1) continue;  // station 1 first reports on day 2
          SideValues obs{u(rng), u(rng), t(rng), q(rng)}, prd{u(rng), u(rng), t(rng), q(rng)};
          if (gap(rng) == 0) obs[0] = obs[1] = 0.0f;  // a calm
          if (gap(rng) == 1) obs[0] = obs[1] = M;
          if (gap(rng) == 2) prd[2] = M;
          if (gap(rng) == 3) obs[3] = M;
          if (gap(rng) == 4) prd = {M, M, M, M};
          if (gap(rng) == 5 && n % 3 == 0) obs = {M, M, M, M};  // no row at all
          vztest::set_slot(run.stat, n, h, d, obs, prd);
        }
      }
    const PairSites sites{run.sites.namsit, run.sites.ri, run.sites.rj};
    stats(g, run.stat, sites, false, nullptr, "note", 1.1f, 20100226, &period);
  }
  void write_pairs(const std::string& path) const {
    OutputFile f;
    f.create(path);
    write_pairs_csv(run.general, run.stat, run.sites, f, period.role);
    f.commit();
  }
};

// Every statistic of two tidy pools alike to the bit: the pass's, the wind
// vector's and the added metrics of each quantity.
void expect_same_tidy_pool(const TidyPool& a, const TidyPool& b, const std::string& where) {
  EXPECT_EQ(static_cast<const PoolStats&>(a), static_cast<const PoolStats&>(b)) << where;
  EXPECT_EQ(a.w, b.w) << where;
  const ExtraStats TidyPool::*extras[] = {&TidyPool::xs, &TidyPool::xd, &TidyPool::xt,
                                          &TidyPool::xq, &TidyPool::xw};
  const float ExtraStats::*fields[] = {&ExtraStats::mobs_paired, &ExtraStats::sd_obs,
                                       &ExtraStats::sd_prd,      &ExtraStats::r,
                                       &ExtraStats::nmb,         &ExtraStats::nme};
  for (std::size_t e = 0; e < std::size(extras); ++e)
    for (std::size_t f = 0; f < std::size(fields); ++f)
      EXPECT_EQ(a.*extras[e].*fields[f], b.*extras[e].*fields[f]) << where << " " << e << " " << f;
}

// With station roles in the pairs CSV: each station-period group has its
// station's role, and the period of each role is pooled apart, every metric
// (the added ones and the wind vector's too) the run's own to the bit.
TEST(Combine, RolesOfThePairsGiveTheRunsRolePoolsExactly) {
  vztest::ScratchDir dir("combine_roles");
  const std::vector<StationRole> roles = {StationRole::input, StationRole::independent,
                                          StationRole::independent, StationRole::input,
                                          StationRole::independent};
  const GeneratedRun g(5, 4, 200, 5, roles);
  g.write_pairs("a.csv");
  const std::vector<PairsRun> runs = read_pairs_files({{"a", "a.csv"}});
  ASSERT_EQ(runs.size(), 1u);
  const CombinedLabel l = evaluate_label(runs[0], false);
  ASSERT_GE(l.groups.size(), 8u);
  const char* scopes[] = {"period", "period-input", "period-independent"};
  const TidyPool* pools[] = {&g.period.period, &g.period.period_input,
                             &g.period.period_independent};
  const StationRole own[] = {StationRole::none, StationRole::input, StationRole::independent};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_STREQ(l.groups[k].scope, scopes[k]);
    EXPECT_EQ(l.groups[k].role, own[k]) << k;
    EXPECT_EQ(l.groups[k].start_utc, "2008-07-18 05:00:00") << k;
    EXPECT_EQ(l.groups[k].end_utc, "2008-07-22 04:00:00") << k;
    expect_same_tidy_pool(l.groups[k].stats, *pools[k], scopes[k]);
  }
  int stations = 0;
  for (const CombinedGroup& c : l.groups) {
    if (std::string(c.scope) != "station-period") continue;
    ++stations;
    const int n = std::stoi(c.station.substr(1));
    EXPECT_EQ(c.role, roles[std::size_t(n - 1)]) << c.station;
    expect_same_tidy_pool(c.stats, g.period.station(n), c.station);
  }
  EXPECT_EQ(stations, 5);
  // With the role column empty, and without it (a pairs file of a run
  // before roles): no role and no role pools, the same statistics.
  const GeneratedRun plain(5, 4, 200, 5);
  plain.write_pairs("b.csv");
  std::string without;
  for (const std::string& line : vztest::lines_of(vztest::slurp("b.csv"))) {
    // The fourth field, the role (the generated names have no commas).
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) at = line.find(',', at) + 1;
    without += line.substr(0, at - 1) + line.substr(line.find(',', at)) + "\n";  // keeps its CR
  }
  ASSERT_EQ(without.substr(0, 23), "time,time_utc,station,l");
  dir.write("c.csv", without);
  for (const char* file : {"b.csv", "c.csv"}) {
    const CombinedLabel none = evaluate_label(read_pairs_files({{"b", file}})[0], false);
    ASSERT_FALSE(none.groups.empty()) << file;
    expect_same_tidy_pool(none.groups[0].stats, g.period.period, file);
    for (const CombinedGroup& c : none.groups) {
      EXPECT_EQ(c.role, StationRole::none) << file << " " << c.scope;
      EXPECT_NE(std::string(c.scope).substr(0, 7), "period-") << file << " " << c.scope;
    }
  }
  // A role the tool never writes is refused naming the file and line.
  std::string bad = vztest::slurp("a.csv");
  bad.replace(bad.find(",input,"), 7, ",inpt,");
  dir.write("d.csv", bad);
  const vztest::Stopped s =
      vztest::capture_failure([] { read_pairs_files({{"d", "d.csv"}}); });
  ASSERT_TRUE(s.stopped);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.message.find("d.csv line "), std::string::npos) << s.message;
  EXPECT_NE(s.message.find("the role \"inpt\" is not input, independent or empty"),
            std::string::npos)
      << s.message;
}

TEST(Combine, OneRunsPairsGiveBackItsPeriodAndStationPoolsExactly) {
  vztest::ScratchDir dir("combine_exact");
  const GeneratedRun g(7, 5, 180, 11);
  g.write_pairs("a.csv");
  const std::vector<PairsRun> runs = read_pairs_files({{"a", "a.csv"}});
  ASSERT_EQ(runs.size(), 1u);
  const CombinedLabel l = evaluate_label(runs[0], false);
  ASSERT_FALSE(l.groups.empty());
  EXPECT_STREQ(l.groups[0].scope, "period");
  EXPECT_EQ(l.groups[0].stats, g.period.period);
  EXPECT_EQ(l.groups[0].start, "2008-06-28T00:00-05:00");
  EXPECT_EQ(l.groups[0].end, "2008-07-02T23:00-05:00");
  // The stations in the run's order although station 1 appears last.
  std::vector<std::string> names;
  for (const CombinedGroup& c : l.groups) {
    if (std::string(c.scope) != "station-period") continue;
    names.push_back(c.station);
    int n = std::stoi(c.station.substr(1));
    EXPECT_EQ(c.stats, g.period.station(n)) << c.station;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S6", "S7"}));
  // Hours of the day and days are the run's diurnal and daily pools.
  int hours = 0, days = 0;
  for (const CombinedGroup& c : l.groups) {
    if (std::string(c.scope) == "hour-of-day") {
      EXPECT_EQ(c.stats, g.period.diurnal(++hours));
    } else if (std::string(c.scope) == "day") {
      EXPECT_EQ(c.stats, g.run.stat.daily(++days));
    }
  }
  EXPECT_EQ(hours, 24);
  EXPECT_EQ(days, 5);
}

TEST(Combine, MonthsPooledAcrossTheEndOfAYearInCommandLineOrder) {
  vztest::ScratchDir dir("combine_year_end");
  // December 2008 (a leap year: day 336 is 1 December) and January 2009.
  GeneratedRun dec(4, 31, 336, 1), jan(4, 31, 1, 2);
  jan.run.general.iyear = 2009;
  jan.run.general.ibegdat = make_stamp(2009, 1, 0);
  jan.run.general.ienddat = make_stamp(2009, 31, 23);
  for (int d = 1; d <= 31; ++d)
    for (int h = 1; h <= 24; ++h) jan.run.stat.idatime(h, d) = make_stamp(2009, d, h - 1);
  dec.write_pairs("dec.csv");
  jan.write_pairs("jan.csv");
  const std::vector<PairsRun> runs =
      read_pairs_files({{"winter", "dec.csv"}, {"winter", "jan.csv"}});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].files.size(), 2u);
  const CombinedLabel l = evaluate_label(runs[0], false);
  std::vector<std::string> months;
  for (const CombinedGroup& c : l.groups)
    if (std::string(c.scope) == "month") months.push_back(c.start + " " + c.end);
  EXPECT_EQ(months, (std::vector<std::string>{"2008-12-01T00:00-05:00 2008-12-31T23:00-05:00",
                                              "2009-01-01T00:00-05:00 2009-01-31T23:00-05:00"}));
  EXPECT_EQ(l.groups[0].start, "2008-12-01T00:00-05:00");
  EXPECT_EQ(l.groups[0].end, "2009-01-31T23:00-05:00");
  // Each month pool is its run's period pool; a month's own station pools too.
  std::size_t k = 0;
  for (const CombinedGroup& c : l.groups)
    if (std::string(c.scope) == "month") {
      EXPECT_EQ(c.stats, (k++ == 0 ? dec : jan).period.period);
    }
  // The files the other way round: the same months, the period in another order.
  const std::vector<PairsRun> reversed =
      read_pairs_files({{"winter", "jan.csv"}, {"winter", "dec.csv"}});
  const CombinedLabel r = evaluate_label(reversed[0], false);
  EXPECT_EQ(r.groups[0].start, "2008-12-01T00:00-05:00");
  EXPECT_EQ(r.groups[0].stats.t.n_pairs, l.groups[0].stats.t.n_pairs);
}

TEST(Combine, CommonSampleKeepsOnlyStationHoursEveryLabelHas) {
  vztest::ScratchDir dir("combine_common");
  const GeneratedRun a(5, 3, 183, 5), b(5, 3, 183, 6);
  a.write_pairs("a.csv");
  b.write_pairs("b.csv");
  const std::vector<PairsRun> runs = read_pairs_files({{"a", "a.csv"}, {"b", "b.csv"}});
  ASSERT_EQ(runs.size(), 2u);
  const std::vector<CombinedLabel> all = combine_runs(runs);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(all[0].common && all[1].common && !all[2].common && !all[3].common);
  // Own blocks are each run alone.
  EXPECT_EQ(all[2].groups[0].stats, a.period.period);
  EXPECT_EQ(all[3].groups[0].stats, b.period.period);
  // On the common sample both labels count the same pairs, no more than their own.
  const PoolStats& ca = all[0].groups[0].stats;
  const PoolStats& cb = all[1].groups[0].stats;
  for (auto q : {&PoolStats::s, &PoolStats::t, &PoolStats::q}) {
    EXPECT_EQ((ca.*q).n_pairs, (cb.*q).n_pairs);
    EXPECT_LT((ca.*q).n_pairs, (a.period.period.*q).n_pairs);
  }
  // Worked out directly: temperature pairs present in both.
  int both = 0;
  for (int d = 1; d <= 3; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 5; ++n) {
        const auto pa = paired_at(a.run.stat, n, h, d), pb = paired_at(b.run.stat, n, h, d);
        both += pa[kTobs] != M && pa[kTprd] != M && pb[kTobs] != M && pb[kTprd] != M;
      }
  EXPECT_EQ(ca.t.n_pairs, both);
  EXPECT_EQ(ca.t.n_obs, both);
}

TEST(Combine, StationHourGivenTwiceWithinALabelIsRefusedNamingBothFiles) {
  vztest::ScratchDir dir("combine_twice");
  const GeneratedRun a(3, 2, 183, 5);
  a.write_pairs("a.csv");
  a.write_pairs("b.csv");
  const vztest::Stopped s = vztest::capture_failure(
      [] { read_pairs_files({{"x", "a.csv"}, {"x", "b.csv"}}); });
  ASSERT_TRUE(s.stopped);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.message.find("station S2 at 2008-07-01T00:00-05:00 is given twice under the "
                           "label x: in a.csv and again in b.csv line 2"),
            std::string::npos)
      << s.message;
  // Under two labels the same file is a comparison.
  EXPECT_FALSE(vztest::capture_failure([] {
                 read_pairs_files({{"x", "a.csv"}, {"y", "b.csv"}});
               }).stopped);
}

}  // namespace
}  // namespace vz
