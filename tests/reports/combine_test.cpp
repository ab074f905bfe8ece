#include "reports/combine.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/output_file.h"
#include "core/text_sink.h"
#include "reports/pairs_input.h"
#include "reports/tidy_csv.h"
#include "reports/tidy_groups.h"
#include "stats/calm.h"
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
// predictions; station-hours with only a mixing ratio), written as its pairs
// CSV file.
struct GeneratedRun {
  vztest::SmallRun run;
  PeriodStats period;
  GeneratedRun(int nsite, int nday, int ibegday, unsigned seed,
               std::vector<StationRole> roles = {}, int empty_day = 0)
      : run(vztest::small_run(nsite, nday, ibegday)) {
    period.role = std::move(roles);
    // The mixing ratio's arrays, as a run with a tidy output has them.
    run.stat.wobs.resize(nsite, 24, nday, M, "wobs");
    run.stat.wprd.resize(nsite, 24, nday, M, "wprd");
    General& g = run.general;
    g.itzon = -5;
    g.ibegdat = make_stamp(g.iyear, ibegday, 0);
    g.ienddat = make_stamp(g.iyear, ibegday + nday - 1, 23);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-12.0f, 12.0f), t(250.0f, 310.0f), q(5.0f, 100.0f),
        w(0.5f, 22.0f);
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
          if (d == empty_day) continue;    // a day without any row in the pairs CSV
          SideValues obs{u(rng), u(rng), t(rng), q(rng)}, prd{u(rng), u(rng), t(rng), q(rng)};
          if (gap(rng) == 0) obs[0] = obs[1] = 0.0f;  // a calm
          if (gap(rng) == 1) obs[0] = obs[1] = M;
          if (gap(rng) == 2) prd[2] = M;
          if (gap(rng) == 3) obs[3] = M;
          if (gap(rng) == 4) prd = {M, M, M, M};
          float wo = w(rng), wp = w(rng);
          if (gap(rng) == 6) wo = M;
          if (gap(rng) == 7) wp = M;
          if (gap(rng) == 5 && n % 3 == 0) obs = {M, M, M, M};  // a mixing ratio alone, or no row
          vztest::set_slot(run.stat, n, h, d, obs, prd);
          run.stat.wobs(n, h, d) = wo;
          run.stat.wprd(n, h, d) = wp;
        }
      }
    const PairSites sites{run.sites.namsit, run.sites.ri, run.sites.rj};
    stats(g, run.stat, sites, false, nullptr, "note", 1.1f, 20100226, &period);
  }
  void write_pairs(const std::string& path, float calm = 0.0f) const {
    OutputFile f;
    f.create(path);
    write_pairs_csv(run.general, run.stat, run.sites, f, period.role, calm);
    f.commit();
  }
};

// Every statistic of two tidy pools alike to the bit: the pass's, the wind
// vector's and the added metrics of each quantity.
void expect_same_tidy_pool(const TidyPool& a, const TidyPool& b, const std::string& where) {
  EXPECT_EQ(static_cast<const PoolStats&>(a), static_cast<const PoolStats&>(b)) << where;
  EXPECT_EQ(a.w, b.w) << where;
  EXPECT_EQ(a.m, b.m) << where;
  const ExtraStats TidyPool::*extras[] = {&TidyPool::xs, &TidyPool::xd, &TidyPool::xt,
                                          &TidyPool::xq, &TidyPool::xw, &TidyPool::xm};
  const float ExtraStats::*fields[] = {&ExtraStats::mobs_paired, &ExtraStats::sd_obs,
                                       &ExtraStats::sd_prd,      &ExtraStats::r,
                                       &ExtraStats::nmb,         &ExtraStats::nme};
  for (std::size_t e = 0; e < std::size(extras); ++e)
    for (std::size_t f = 0; f < std::size(fields); ++f)
      EXPECT_EQ(a.*extras[e].*fields[f], b.*extras[e].*fields[f]) << where << " " << e << " " << f;
}

// The place of the mixing ratio in kTidyVariables (and in a label's Taylor points).
std::size_t mixing_ratio_variable() {
  std::size_t v = 0;
  while (v < std::size(kTidyVariables) && kTidyVariables[v].quantity != &TidyPool::m) ++v;
  EXPECT_LT(v, std::size(kTidyVariables));
  return v;
}

// A pairs CSV file with the columns whose names start with `prefix` taken
// out (`drop`) or left empty (otherwise); the generated names and times have
// no commas, and each line keeps its CR.
std::string without_columns(const std::string& text, const std::string& prefix, bool drop) {
  std::vector<bool> matched;
  std::string out;
  bool header = true;
  for (const std::string& line : vztest::lines_of(text)) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t comma = line.find(',', at);
      fields.push_back(line.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (header)
      for (const std::string& f : fields) matched.push_back(f.rfind(prefix, 0) == 0);
    std::string kept;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (matched[k] && drop) continue;
      if (!kept.empty() || k > 0) kept += ',';
      if (!matched[k] || header) kept += fields[k];
    }
    header = false;
    out += kept + "\n";
  }
  return out;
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
  // A role without stations is the run's empty pool, the mixing ratio's too.
  const GeneratedRun inputs(4, 2, 200, 8, std::vector<StationRole>(4, StationRole::input));
  inputs.write_pairs("e.csv");
  const CombinedLabel only = evaluate_label(read_pairs_files({{"e", "e.csv"}})[0], false);
  ASSERT_GE(only.groups.size(), 3u);
  EXPECT_STREQ(only.groups[2].scope, "period-independent");
  EXPECT_EQ(only.groups[2].stats.t.n_obs, 0);
  expect_same_tidy_pool(only.groups[2].stats, inputs.period.period_independent, "no stations");
  expect_same_tidy_pool(only.groups[1].stats, inputs.period.period_input, "every station");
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
  expect_same_tidy_pool(l.groups[0].stats, g.period.period, "period");
  EXPECT_GT(l.groups[0].stats.m.n_pairs, 100);  // the mixing ratio's pairs are there
  EXPECT_EQ(l.groups[0].start, "2008-06-28T00:00-05:00");
  EXPECT_EQ(l.groups[0].end, "2008-07-02T23:00-05:00");
  // The stations in the run's order although station 1 appears last.
  std::vector<std::string> names;
  for (const CombinedGroup& c : l.groups) {
    if (std::string(c.scope) != "station-period") continue;
    names.push_back(c.station);
    int n = std::stoi(c.station.substr(1));
    expect_same_tidy_pool(c.stats, g.period.station(n), c.station);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S6", "S7"}));
  // Hours of the day and days are the run's diurnal and daily pools.
  int hours = 0, days = 0;
  for (const CombinedGroup& c : l.groups) {
    if (std::string(c.scope) == "hour-of-day") {
      expect_same_tidy_pool(c.stats, g.period.diurnal(++hours), c.start);
    } else if (std::string(c.scope) == "day") {
      EXPECT_EQ(c.stats, g.run.stat.daily(++days));
    }
  }
  EXPECT_EQ(hours, 24);
  EXPECT_EQ(days, 5);
}

// --calm and --bootstrap on one run's pairs: every pool's direction without
// the calms, and the intervals of the period, each role's and each station's
// pools, as the run's leave_out_calms and bootstrap_periods give them, to the
// bit. The pairs CSV written with the threshold or without gives the same
// (combine reads the stored u and v), and a day in the middle without any
// row is one of the days resampled, as in the run.
TEST(Combine, CalmAndBootstrapGiveTheRunsPoolsAndIntervalsExactly) {
  vztest::ScratchDir dir("combine_calm_bootstrap");
  const std::vector<StationRole> roles = {StationRole::input, StationRole::independent,
                                          StationRole::independent, StationRole::input,
                                          StationRole::independent, StationRole::independent};
  const GeneratedRun g(6, 7, 200, 31, roles, 4);
  const struct {
    std::optional<float> calm;
    int resamples;
    float written_with;  // the pairs CSV's own --calm
  } cases[] = {
      {std::nullopt, 0, 0.0f}, {0.0f, 0, 0.0f},       {1.5f, 0, 1.5f},
      {std::nullopt, 150, 0.0f}, {2.5f, 200, 0.0f}, {2.5f, 200, 2.5f},
  };
  g.write_pairs("plain.csv");
  const CombinedLabel plain = evaluate_label(read_pairs_files({{"a", "plain.csv"}})[0], false);
  for (const auto& c : cases) {
    const std::string where = "calm " + std::to_string(c.calm.value_or(-1.0f)) + " resamples " +
                              std::to_string(c.resamples) + " written with " +
                              std::to_string(c.written_with);
    g.write_pairs("a.csv", c.written_with);
    // The run's statistics with the same choices, in the driver's order.
    StatFields st = g.run.stat;
    PeriodStats want = g.period;
    if (c.calm) leave_out_calms(g.run.general, st, want, *c.calm);
    if (c.resamples > 0)
      bootstrap_periods(g.run.general, st, c.resamples, c.calm.value_or(0.0f), want);

    const CombinedLabel l =
        evaluate_label(read_pairs_files({{"a", "a.csv"}})[0], false, {c.calm, c.resamples});
    ASSERT_GE(l.groups.size(), 9u) << where;
    const TidyPool* pools[] = {&want.period, &want.period_input, &want.period_independent};
    const PoolIntervals* intervals[] = {&want.period_intervals, &want.period_input_intervals,
                                        &want.period_independent_intervals};
    for (std::size_t k = 0; k < 3; ++k) {
      expect_same_tidy_pool(l.groups[k].stats, *pools[k], where + " " + l.groups[k].scope);
      EXPECT_EQ(l.groups[k].intervals.has_value(), c.resamples > 0) << where;
      if (c.resamples > 0) {
        EXPECT_EQ(*l.groups[k].intervals, *intervals[k]) << where << " " << l.groups[k].scope;
      }
    }
    int stations = 0, days = 0, hours = 0;
    for (const CombinedGroup& cg : l.groups) {
      const std::string scope = cg.scope;
      if (scope == "station-period") {
        const int n = std::stoi(cg.station.substr(1));
        ++stations;
        expect_same_tidy_pool(cg.stats, want.station(n), where + " " + cg.station);
        if (c.resamples > 0) {
          EXPECT_EQ(*cg.intervals, want.station_intervals(n)) << where << " " << cg.station;
          EXPECT_NE(cg.intervals->d.bias.low, kMissing) << where << " " << cg.station;
        }
      } else if (scope == "day") {
        // Day 4 has no row: the day after day 3 is day 5.
        ++days;
        const int d = days < 4 ? days : days + 1;
        EXPECT_EQ(cg.start.substr(0, 10), "2008-07-" + std::to_string(17 + d)) << where;
        EXPECT_EQ(cg.stats.d, st.daily(d).d) << where << " " << cg.start;
        EXPECT_FALSE(cg.intervals.has_value()) << where << " " << cg.start;
      } else if (scope == "hour-of-day") {
        expect_same_tidy_pool(cg.stats, want.diurnal(++hours), where + " " + cg.start);
      }
    }
    EXPECT_EQ(stations, 6) << where;
    EXPECT_EQ(days, 6) << where;
    EXPECT_EQ(hours, 24) << where;
    // A threshold above every calm of uv2spdr takes direction pairs away;
    // the other statistics stay as without it.
    if (c.calm.value_or(0.0f) > 0.0f) {
      EXPECT_LT(l.groups[0].stats.d.n_pairs, plain.groups[0].stats.d.n_pairs) << where;
      EXPECT_EQ(l.groups[0].stats.s, plain.groups[0].stats.s) << where;
    }
    if (c.resamples > 0) {
      EXPECT_NE(l.groups[0].intervals->t.ioa.low, kMissing) << where;
      EXPECT_NE(l.groups[0].intervals->m.r.high, kMissing) << where;
    }
  }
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
      expect_same_tidy_pool(c.stats, (k++ == 0 ? dec : jan).period.period, c.start);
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
  expect_same_tidy_pool(all[2].groups[0].stats, a.period.period, "own a");
  expect_same_tidy_pool(all[3].groups[0].stats, b.period.period, "own b");
  // On the common sample both labels count the same pairs, no more than their own.
  const TidyPool& ca = all[0].groups[0].stats;
  const TidyPool& cb = all[1].groups[0].stats;
  constexpr TidyQuantity kQuantities[] = {&TidyPool::s, &TidyPool::t, &TidyPool::q, &TidyPool::m};
  for (TidyQuantity q : kQuantities) {
    EXPECT_EQ((ca.*q).n_pairs, (cb.*q).n_pairs);
    EXPECT_LT((ca.*q).n_pairs, (a.period.period.*q).n_pairs);
  }
  // Worked out directly: temperature and mixing ratio pairs present in both.
  int both = 0, both_mixing = 0;
  const StatFields &sa = a.run.stat, &sb = b.run.stat;
  for (int d = 1; d <= 3; ++d)
    for (int h = 1; h <= 24; ++h)
      for (int n = 1; n <= 5; ++n) {
        const auto pa = paired_at(sa, n, h, d), pb = paired_at(sb, n, h, d);
        both += pa[kTobs] != M && pa[kTprd] != M && pb[kTobs] != M && pb[kTprd] != M;
        both_mixing += sa.wobs(n, h, d) != M && sa.wprd(n, h, d) != M &&
                       sb.wobs(n, h, d) != M && sb.wprd(n, h, d) != M;
      }
  EXPECT_EQ(ca.t.n_pairs, both);
  EXPECT_EQ(ca.t.n_obs, both);
  EXPECT_EQ(ca.m.n_pairs, both_mixing);
  EXPECT_EQ(ca.m.n_obs, both_mixing);
  // The Taylor points of the mixing ratio follow the same pairs.
  const std::size_t mixing = mixing_ratio_variable();
  ASSERT_EQ(all[0].taylor.size(), std::size(kTidyVariables));
  EXPECT_EQ(all[0].taylor[mixing].pairs, both_mixing);
  EXPECT_EQ(all[2].taylor[mixing].pairs, a.period.period.m.n_pairs);
  EXPECT_TRUE(all[2].taylor[mixing].valid());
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

// Pairs CSV files of runs before the mixing ratio (without its two columns)
// are read: their labels' mixing ratio is all missing, as from the columns
// left empty, and every other statistic is as from the columns there. Such a
// file pooled with one that has the columns adds none of the mixing ratio's
// pairs, whichever comes first; on a common sample it leaves none.
TEST(Combine, PairsWithoutTheMixingRatioColumnsHaveItAllMissing) {
  vztest::ScratchDir dir("combine_old_pairs");
  const GeneratedRun a(5, 3, 183, 21), b(5, 3, 186, 22);
  a.write_pairs("a.csv");
  b.write_pairs("b.csv");
  const std::string text = vztest::slurp("a.csv");
  dir.write("old.csv", without_columns(without_columns(text, "obs_mixing", true), "prd_mixing",
                                       true));
  dir.write("empty.csv", without_columns(without_columns(text, "obs_mixing", false),
                                         "prd_mixing", false));
  ASSERT_EQ(vztest::slurp("old.csv").find("mixing"), std::string::npos);
  ASSERT_NE(vztest::slurp("empty.csv").find(",obs_mixing_ratio,prd_mixing_ratio,"),
            std::string::npos);
  ASSERT_NE(vztest::slurp("empty.csv").find(",,,"), std::string::npos);

  const std::vector<PairsRun> now = read_pairs_files({{"x", "a.csv"}});
  const std::vector<PairsRun> old = read_pairs_files({{"x", "old.csv"}});
  const std::vector<PairsRun> empty = read_pairs_files({{"x", "empty.csv"}});
  ASSERT_TRUE(now[0].has_mixing_ratio());
  EXPECT_EQ(now[0].mixing[0].size(), now[0].rows());
  EXPECT_FALSE(old[0].has_mixing_ratio());
  ASSERT_EQ(old[0].rows(), now[0].rows());
  const CombinedLabel ln = evaluate_label(now[0], false), lo = evaluate_label(old[0], false);
  ASSERT_EQ(lo.groups.size(), ln.groups.size());
  for (std::size_t k = 0; k < lo.groups.size(); ++k) {
    TidyPool want = ln.groups[k].stats;
    want.m = TidyPool::missing_quantity();
    want.xm = ExtraStats{};
    expect_same_tidy_pool(lo.groups[k].stats, want, lo.groups[k].scope);
    EXPECT_EQ(lo.groups[k].stats.m.n_obs, 0) << k;
  }
  const std::size_t mixing = mixing_ratio_variable();
  EXPECT_EQ(lo.taylor[mixing].pairs, 0);
  EXPECT_GT(ln.taylor[mixing].pairs, 0);
  // The columns left empty: a label without them.
  EXPECT_FALSE(empty[0].has_mixing_ratio());
  const CombinedLabel le = evaluate_label(empty[0], false);
  ASSERT_EQ(le.groups.size(), lo.groups.size());
  for (std::size_t k = 0; k < le.groups.size(); ++k)
    expect_same_tidy_pool(le.groups[k].stats, lo.groups[k].stats, le.groups[k].scope);
  EXPECT_EQ(le.taylor[mixing].pairs, 0);
  // The statistics CSV of the two old forms alike to the byte, the mixing
  // ratio's rows there without a value.
  std::string csv[2];
  for (int k = 0; k < 2; ++k) {
    StringSink sink;
    write_combined_csv({evaluate_label((k == 0 ? old : empty)[0], false)}, false, sink);
    csv[k] = sink.text;
  }
  EXPECT_EQ(csv[0], csv[1]);
  EXPECT_NE(csv[0].find("\r\nx,period,,,2008-07-01T00:00-05:00,2008-07-03T23:00-05:00,"
                        "2008-07-01 05:00:00,2008-07-04 04:00:00,mixing_ratio,g/kg,0,0,,"),
            std::string::npos);

  // An old file pooled with a new one, in either order: the new run's pairs alone.
  for (const auto& files : {std::vector<PairsFileArg>{{"x", "old.csv"}, {"x", "b.csv"}},
                            std::vector<PairsFileArg>{{"x", "b.csv"}, {"x", "old.csv"}}}) {
    const std::vector<PairsRun> both = read_pairs_files(files);
    ASSERT_TRUE(both[0].has_mixing_ratio());
    EXPECT_EQ(both[0].mixing[1].size(), both[0].rows());
    const CombinedLabel l = evaluate_label(both[0], false);
    EXPECT_EQ(l.groups[0].stats.m, b.period.period.m) << files[0].path;
    EXPECT_EQ(l.groups[0].stats.xm.r, b.period.period.xm.r) << files[0].path;
    EXPECT_EQ(l.groups[0].stats.xm.sd_obs, b.period.period.xm.sd_obs) << files[0].path;
    for (const CombinedGroup& c : l.groups)
      if (std::string(c.scope) == "month") {
        expect_same_tidy_pool(c.stats, l.groups[0].stats, "the one month");
      }
  }

  // Compared with a label that has none: no mixing ratio pair in common, the
  // own blocks as each label alone.
  const std::vector<CombinedLabel> all =
      combine_runs(read_pairs_files({{"new", "a.csv"}, {"old", "old.csv"}}));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].groups[0].stats.m.n_pairs, 0);
  EXPECT_EQ(all[0].groups[0].stats.m.n_obs, 0);
  EXPECT_EQ(all[0].groups[0].stats.t, all[1].groups[0].stats.t);
  EXPECT_EQ(all[0].groups[0].stats.t.n_pairs, a.period.period.t.n_pairs);  // the same pairs
  expect_same_tidy_pool(all[2].groups[0].stats, a.period.period, "own new");
  EXPECT_EQ(all[3].groups[0].stats.m.n_obs, 0);
}

}  // namespace
}  // namespace vz
