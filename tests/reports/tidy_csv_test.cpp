#include "reports/tidy_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/output_file.h"
#include "core/parallel.h"
#include "reports/tidy_groups.h"
#include "stats/stats_pass.h"
#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

// Splits CSV text into records of fields (RFC 4180 quoting, CR LF ends).
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quoted) {
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
        field.push_back('"');
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++k;
    } else {
      EXPECT_NE(c, '\n') << "a line feed without its carriage return at " << k;
      field.push_back(c);
    }
  }
  EXPECT_TRUE(row.empty() && field.empty()) << "the last record has no CR LF";
  return rows;
}

// Three stations over two days; stations 1 and 2 observed, station 3 never.
// Hour slot 1 of day 1 and slot 6 of day 2 have model values; slot 3 of day
// 1 has observations without a model hour.
struct CsvCase {
  vztest::SmallRun run = vztest::small_run(3, 2, 183, true);
  PeriodStats period;

  explicit CsvCase(std::vector<StationRole> roles = {}) {
    period.role = std::move(roles);
    General& g = run.general;
    g.itzon = -5;
    g.ibegdat = make_stamp(2008, 183, 0);
    g.ienddat = make_stamp(2008, 184, 23);
    run.sites.namsit(1) = "BOS            ";
    run.sites.namsit(2) = "A,B \"X\"        ";
    run.sites.namsit(3) = "NONE           ";
    run.sites.xlatlist(1) = 42.25f;
    run.sites.ylonlist(1) = -70.5f;
    run.sites.ri(1) = 3.5f;
    run.sites.rj(1) = 0.1f;
    StatFields& st = run.stat;
    st.idatime(1, 1) = make_stamp(2008, 183, 0);
    st.idatime(6, 2) = make_stamp(2008, 184, 5);
    // (u, v, T, RH) observed and predicted.
    set(1, 1, 1, {3, 4, 290, 50}, {0, 2, 291, 55});
    set(2, 1, 1, {0, 0, 292, M}, {1, 1, 290, 60});  // calm, no humidity observed
    set(1, 6, 2, {-1, 0, 288, 70}, {-2, 0, 289.5f, 72});
    set(2, 6, 2, {M, M, 281, 40}, {1, 0, 283, 41});  // temperature and humidity only
    set(1, 3, 1, {1, 1, 285, 60}, {M, M, M, M});     // no model hour there
    // Mixing ratios (g/kg), observed and predicted, where the humidity is
    // but for the calm's slot, which has a reported one.
    for (const auto& [n, h, d, o, p] : {std::tuple{1, 1, 1, 10.0f, 11.0f}, {2, 1, 1, 8.0f, 7.0f},
                                        {1, 6, 2, 12.0f, 12.5f}, {1, 3, 1, 9.0f, M}}) {
      st.wobs(n, h, d) = o;
      st.wprd(n, h, d) = p;
    }
    const PairSites sites{run.sites.namsit, run.sites.ri, run.sites.rj};
    stats(g, st, sites, false, nullptr, "note", 1.1f, 20100226, &period);
  }
  void set(int n, int h, int d, const SideValues& obs, const SideValues& prd) {
    vztest::set_slot(run.stat, n, h, d, obs, prd);
  }
  std::vector<std::vector<std::string>> stats_rows() const {
    StringSink out;
    write_stats_csv(run.general, run.stat, run.sites, period, out);
    return parse_csv(out.text);
  }
  std::vector<std::vector<std::string>> pair_rows(float calm = 0.0f) const {
    StringSink out;
    write_pairs_csv(run.general, run.stat, run.sites, out, period.role, calm);
    return parse_csv(out.text);
  }
};

// A field holds exactly the value v: empty for a missing one, otherwise digits
// that read back to v.
void expect_field(const std::string& field, float v, const std::string& where) {
  if (v == M) {
    EXPECT_EQ(field, "") << where;
  } else {
    EXPECT_FALSE(field.empty()) << where;
    EXPECT_EQ(std::strtof(field.c_str(), nullptr), v) << where << ": " << field;
  }
}

// Rows per group: the variables, then the wind vector.
constexpr std::size_t kRows = std::size(kTidyVariables) + 1;

// Row k of group g (groups numbered from 0 in the file's order).
std::size_t row_of(std::size_t g, std::size_t k) { return 1 + kRows * g + k; }

// The place of a column in the header.
std::size_t column(const std::vector<std::string>& header, const std::string& name) {
  for (std::size_t k = 0; k < header.size(); ++k)
    if (header[k] == name) return k;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

TEST(StatsCsv, HeaderAndRowsOfEveryScope) {
  const CsvCase c;
  const auto rows = c.stats_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{
                         "scope", "station", "role", "start", "end", "start_utc", "end_utc",
                         "variable", "unit", "n_obs", "n_pairs", "mean_obs", "mean_prd", "bias",
                         "gross_error", "rmse",
                         "rmse_systematic", "rmse_unsystematic", "ioa", "mean_obs_paired",
                         "sd_obs", "sd_prd", "r", "nmb", "nme", "bias_low", "bias_high",
                         "gross_error_low", "gross_error_high", "rmse_low", "rmse_high",
                         "ioa_low", "ioa_high", "r_low", "r_high"}));
  // Every record has the header's 35 fields; the scopes come in order, five
  // variables and the wind vector each.
  std::vector<std::string> scopes;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 35u) << k;
    if ((k - 1) % kRows == 0) scopes.push_back(rows[k][0] + " " + rows[k][1] + " " + rows[k][3]);
    const char* variables[kRows] = {"wind_speed",        "wind_direction", "temperature",
                                    "relative_humidity", "mixing_ratio",   "wind_vector"};
    const char* units[kRows] = {"m/s", "deg", "K", "%", "g/kg", "m/s"};
    EXPECT_EQ(rows[k][7], variables[(k - 1) % kRows]) << k;
    EXPECT_EQ(rows[k][8], units[(k - 1) % kRows]) << k;
  }
  EXPECT_EQ(scopes, (std::vector<std::string>{
                        // Only the two hours with a stamp, as the hourly report.
                        "hour  2008-07-01T00:00-05:00", "hour  2008-07-02T05:00-05:00",
                        "day  2008-07-01T00:00-05:00", "day  2008-07-02T00:00-05:00",
                        // Station-days with an observation; station 3 has none.
                        "station-day BOS 2008-07-01T00:00-05:00",
                        "station-day A,B \"X\" 2008-07-01T00:00-05:00",
                        "station-day BOS 2008-07-02T00:00-05:00",
                        "station-day A,B \"X\" 2008-07-02T00:00-05:00",
                        "period  2008-07-01T00:00-05:00",
                        "station-period BOS 2008-07-01T00:00-05:00",
                        "station-period A,B \"X\" 2008-07-01T00:00-05:00"}));
  // Ends: an hour is that hour, a day its hour 23, the period its last hour.
  EXPECT_EQ(rows[row_of(1, 0)][4], "2008-07-02T05:00-05:00");
  EXPECT_EQ(rows[row_of(2, 0)][4], "2008-07-01T23:00-05:00");
  EXPECT_EQ(rows[row_of(8, 0)][4], "2008-07-02T23:00-05:00");
  EXPECT_EQ(rows[row_of(9, 0)][4], "2008-07-02T23:00-05:00");
  // The same hours in UTC, for R.
  const auto utc = [&rows](std::size_t r) { return rows[r][5] + " " + rows[r][6]; };
  EXPECT_EQ(utc(row_of(1, 0)), "2008-07-02 10:00:00 2008-07-02 10:00:00");
  EXPECT_EQ(utc(row_of(2, 0)), "2008-07-01 05:00:00 2008-07-02 04:00:00");
  EXPECT_EQ(utc(row_of(8, 4)), "2008-07-01 05:00:00 2008-07-03 04:00:00");
}

TEST(StatsCsv, ValuesAreThePoolsUnroundedWithTheirCounts) {
  const CsvCase c;
  const auto rows = c.stats_rows();
  const StatFields& st = c.run.stat;
  // The pool behind each group, in the order of the rows.
  std::vector<const PoolStats*> pools = {&st.hourly(1, 1), &st.hourly(6, 2), &st.daily(1),
                                         &st.daily(2), &st.station(1, 1), &st.station(2, 1),
                                         &st.station(1, 2), &st.station(2, 2), &c.period.period,
                                         &c.period.station(1), &c.period.station(2)};
  ASSERT_EQ(rows.size(), 1 + kRows * pools.size());
  const Quantity quantities[4] = {&PoolStats::s, &PoolStats::d, &PoolStats::t, &PoolStats::q};
  for (std::size_t g = 0; g < pools.size(); ++g) {
    for (int v = 0; v < 4; ++v) {
      const std::vector<std::string>& row = rows[row_of(g, std::size_t(v))];
      const QuantityStats& q = (*pools[g]).*quantities[v];
      const std::string where = row[0] + " " + row[7];
      EXPECT_EQ(row[9], std::to_string(q.n_obs)) << where;
      EXPECT_EQ(row[10], std::to_string(q.n_pairs)) << where;
      // A column per metric of the table, empty where it has no value for
      // the variable, then the intervals' columns, empty without
      // --bootstrap; the pass's metrics are the pools' (the added ones are
      // worked by hand below).
      ASSERT_EQ(row.size(), 11 + std::size(kTidyMetrics) + 2 * std::size(kTidyIntervals))
          << where;
      for (std::size_t k = 0; k < std::size(kTidyMetrics); ++k) {
        const TidyMetric& m = kTidyMetrics[k];
        if (m.metric == nullptr) {
          if (kTidyVariables[v].direction) {
            EXPECT_EQ(row[11 + k], "") << where << " " << m.name;
          }
          continue;
        }
        expect_field(row[11 + k], applies(m, kTidyVariables[v]) ? q.*m.metric : M,
                     where + " " + m.name);
      }
      for (std::size_t k = 11 + std::size(kTidyMetrics); k < row.size(); ++k)
        EXPECT_EQ(row[k], "") << where << " " << k;
    }
  }
  // Hand-worked: hour 1 of day 1 has two stations; the calm one counts for
  // speed but not direction, and its humidity is not observed.
  const std::vector<std::string>& speed = rows[row_of(0, 0)];
  EXPECT_EQ(speed[9] + " " + speed[10], "2 2");
  EXPECT_EQ(speed[11], "2.5");          // (5 + 0) / 2
  EXPECT_EQ(speed[13], "-0.79289323");  // ((2 - 5) + (sqrt 2 - 0)) / 2
  EXPECT_EQ(rows[row_of(0, 1)][9] + " " + rows[row_of(0, 1)][10], "1 1");
  EXPECT_EQ(rows[row_of(0, 3)][9] + " " + rows[row_of(0, 3)][10], "1 1");
  // Two pairs: no RMSE, its parts or index of agreement, and never any for direction.
  for (int k = 15; k < 19; ++k) {
    EXPECT_EQ(speed[std::size_t(k)], "") << k;
    for (std::size_t r = row_of(0, 1); r < rows.size(); r += kRows)
      EXPECT_EQ(rows[r][std::size_t(k)], "") << r;
  }
  // Day 1, station 1: slot 3 has observations without a model hour.
  const std::vector<std::string>& bos_speed = rows[row_of(4, 0)];
  ASSERT_EQ(bos_speed[0] + bos_speed[1], "station-dayBOS");
  EXPECT_EQ(bos_speed[9] + " " + bos_speed[10], "2 1");
  // The period: five observed speeds, two of them without prediction.
  EXPECT_EQ(rows[row_of(8, 0)][9] + " " + rows[row_of(8, 0)][10], "4 3");
  EXPECT_EQ(rows[row_of(8, 2)][9] + " " + rows[row_of(8, 2)][10], "5 4");  // temperature
}

TEST(StatsCsv, AddedMetricsAndTheWindVectorByHand) {
  const CsvCase c;
  const auto rows = c.stats_rows();
  const std::vector<std::string>& header = rows[0];
  const auto at = [&](std::size_t row, const char* name) {
    return rows[row][column(header, name)];
  };
  // Hour 1 of day 1, speed: observed 5 and 0 (the calm), predicted 2 and
  // sqrt 2; two pairs give deviations but no r.
  const std::size_t speed = row_of(0, 0);
  const double root2 = std::sqrt(2.0f);
  expect_field(at(speed, "mean_obs_paired"), 2.5f, "speed mean");
  expect_field(at(speed, "sd_obs"), 2.5f, "speed sd_obs");
  expect_field(at(speed, "sd_prd"), float((2.0 - root2) / 2.0), "speed sd_prd");
  EXPECT_EQ(at(speed, "r"), "");
  expect_field(at(speed, "nmb"), float(100.0 * ((2.0 - 5.0) + root2) / 5.0), "speed nmb");
  expect_field(at(speed, "nme"), float(100.0 * (3.0 + root2) / 5.0), "speed nme");
  // Temperature: 290 and 292 against 291 and 290.
  const std::size_t temperature = row_of(0, 2);
  expect_field(at(temperature, "mean_obs_paired"), 291.0f, "T mean");
  expect_field(at(temperature, "sd_obs"), 1.0f, "T sd_obs");
  expect_field(at(temperature, "sd_prd"), 0.5f, "T sd_prd");
  expect_field(at(temperature, "nmb"), float(-100.0 / 582.0), "T nmb");
  expect_field(at(temperature, "nme"), float(300.0 / 582.0), "T nme");
  // No added metric for direction.
  for (const char* name : {"mean_obs_paired", "sd_obs", "sd_prd", "r", "nmb", "nme"})
    EXPECT_EQ(at(row_of(0, 1), name), "") << name;
  // Mixing ratio: 10 and 8 against 11 and 7: bias 0, error 1, sd 1 and 2,
  // NME 2 / 18; two pairs give no line (RMSE) and no r.
  const std::size_t mixing = row_of(0, 4);
  EXPECT_EQ(at(mixing, "variable") + " " + at(mixing, "unit"), "mixing_ratio g/kg");
  EXPECT_EQ(at(mixing, "n_obs") + " " + at(mixing, "n_pairs"), "2 2");
  for (const auto& [name, v] : {std::pair{"mean_obs", 9.0f}, {"mean_prd", 9.0f}, {"bias", 0.0f},
                                {"gross_error", 1.0f}, {"mean_obs_paired", 9.0f},
                                {"sd_obs", 1.0f}, {"sd_prd", 2.0f}, {"nmb", 0.0f},
                                {"nme", float(200.0 / 18.0)}})
    expect_field(at(mixing, name), v, std::string("mixing ") + name);
  EXPECT_EQ(at(mixing, "r") + at(mixing, "rmse"), "");
  // The wind vector: (3,4) against (0,2) and (0,0) against (1,1): 13 and 2.
  const std::size_t vector = row_of(0, 5);
  EXPECT_EQ(at(vector, "n_obs") + " " + at(vector, "n_pairs"), "2 2");
  expect_field(at(vector, "rmse"), float(std::sqrt(7.5)), "vector rmse");
  for (const char* name : {"mean_obs", "bias", "ioa", "r", "nmb"})
    EXPECT_EQ(at(vector, name), "") << name;
  // The period's temperature: four pairs, the fifth observation unpaired;
  // mean_prd less mean_obs_paired is the bias where mean_obs is not.
  const std::size_t period = row_of(8, 2);
  const double o[4] = {290, 292, 288, 281}, p[4] = {291, 290, 289.5, 283};
  double mo = 0, mp = 0;
  for (int k = 0; k < 4; ++k) mo += o[k] / 4, mp += p[k] / 4;
  double sxx = 0, syy = 0, sxy = 0;
  for (int k = 0; k < 4; ++k) {
    sxx += (o[k] - mo) * (o[k] - mo);
    syy += (p[k] - mp) * (p[k] - mp);
    sxy += (o[k] - mo) * (p[k] - mp);
  }
  expect_field(at(period, "mean_obs_paired"), float(mo), "period mean");
  expect_field(at(period, "bias"), float(mp - mo), "period bias");
  expect_field(at(period, "sd_obs"), float(std::sqrt(sxx / 4)), "period sd_obs");
  expect_field(at(period, "sd_prd"), float(std::sqrt(syy / 4)), "period sd_prd");
  EXPECT_FLOAT_EQ(std::strtof(at(period, "r").c_str(), nullptr),
                  float(sxy / std::sqrt(sxx * syy)));
  EXPECT_NE(at(period, "mean_obs"), at(period, "mean_obs_paired"));
}

TEST(PairsCsv, OneRowPerObservedStationHourWithDerivedValues) {
  const CsvCase c;
  const auto rows = c.pair_rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{
                         "time", "time_utc", "station", "role", "latitude", "longitude",
                         "x_grid", "y_grid",
                         "obs_wind_speed", "prd_wind_speed", "obs_wind_direction",
                         "prd_wind_direction", "obs_temperature", "prd_temperature",
                         "obs_relative_humidity", "prd_relative_humidity", "obs_mixing_ratio",
                         "prd_mixing_ratio", "obs_u", "obs_v", "prd_u", "prd_v"}));
  const std::vector<std::vector<std::string>> expected = {
      {"2008-07-01T00:00-05:00", "2008-07-01 05:00:00", "BOS", "", "42.25", "-70.5", "3.5", "0.1",
       "5", "2", "216.8699", "180", "290", "291", "50", "55", "10", "11", "3", "4", "0", "2"},
      // The calm has no direction; humidity unobserved, a mixing ratio reported.
      {"2008-07-01T00:00-05:00", "2008-07-01 05:00:00", "A,B \"X\"", "", "0", "0", "0", "0", "0",
       "1.4142135", "", "225", "292", "290", "", "60", "8", "7", "0", "0", "1", "1"},
      // No model hour: every prediction empty. The slot's own time.
      {"2008-07-01T02:00-05:00", "2008-07-01 07:00:00", "BOS", "", "42.25", "-70.5", "3.5", "0.1",
       "1.4142135", "", "225", "", "285", "", "60", "", "9", "", "1", "1", "", ""},
      {"2008-07-02T05:00-05:00", "2008-07-02 10:00:00", "BOS", "", "42.25", "-70.5", "3.5", "0.1",
       "1", "2", "90", "90", "288", "289.5", "70", "72", "12", "12.5", "-1", "0", "-2", "0"},
      {"2008-07-02T05:00-05:00", "2008-07-02 10:00:00", "A,B \"X\"", "", "0", "0", "0", "0", "",
       "1", "", "270", "281", "283", "40", "41", "", "", "", "", "1", "0"},
  };
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(rows[k + 1], expected[k]) << k;
}

// With roles: the station rows name theirs, and the period is pooled for each
// role apart, after the period of all stations.
TEST(StatsCsv, RolesOfStationsAndTheirPeriodPools) {
  const CsvCase c({StationRole::input, StationRole::independent, StationRole::independent});
  const auto rows = c.stats_rows();
  const std::vector<std::string>& header = rows[0];
  const std::size_t role = column(header, "role"), n_pairs = column(header, "n_pairs");
  EXPECT_EQ(role, 2u);
  // Groups: 2 hours, 2 days, 4 station-days, period, period-input,
  // period-independent, 2 station-periods.
  ASSERT_EQ(rows.size(), 1 + kRows * 13);
  std::vector<std::string> groups;
  for (std::size_t g = 0; g < 13; ++g)
    groups.push_back(rows[row_of(g, 0)][0] + " " + rows[row_of(g, 0)][1] + " " +
                     rows[row_of(g, 0)][role]);
  EXPECT_EQ(groups, (std::vector<std::string>{
                        "hour  ", "hour  ", "day  ", "day  ", "station-day BOS input",
                        "station-day A,B \"X\" independent", "station-day BOS input",
                        "station-day A,B \"X\" independent", "period  ", "period-input  input",
                        "period-independent  independent", "station-period BOS input",
                        "station-period A,B \"X\" independent"}));
  // One station of each role: each role's period is that station's, row by
  // row from the counts on (station 3 has no observation).
  for (std::size_t k = 0; k < kRows; ++k) {
    const auto tail = [&](std::size_t r) {
      return std::vector<std::string>(rows[r].begin() + std::ptrdiff_t(n_pairs) - 1,
                                      rows[r].end());
    };
    EXPECT_EQ(tail(row_of(9, k)), tail(row_of(11, k))) << k;
    EXPECT_EQ(tail(row_of(10, k)), tail(row_of(12, k))) << k;
  }
  // The pairs name their station's role.
  const auto pairs = c.pair_rows();
  ASSERT_EQ(pairs[0][3], "role");
  EXPECT_EQ(pairs[1][2] + " " + pairs[1][3], "BOS input");
  EXPECT_EQ(pairs[2][2] + " " + pairs[2][3], "A,B \"X\" independent");
}

// With roles and --bootstrap: each role's period rows have intervals too,
// from the same draw of days; with one station of each role they are that
// station's.
TEST(StatsCsv, BootstrapIntervalsOfEachRolesPeriod) {
  CsvCase c({StationRole::input, StationRole::independent, StationRole::independent});
  bootstrap_periods(c.run.general, c.run.stat, 100, 0.0f, c.period);
  const auto rows = c.stats_rows();
  const std::size_t first = column(rows[0], "bias_low");
  ASSERT_EQ(rows.size(), 1 + kRows * 13);
  int with_interval = 0;
  for (std::size_t k = 0; k < kRows; ++k) {
    const auto intervals = [&](std::size_t r) {
      return std::vector<std::string>(rows[r].begin() + std::ptrdiff_t(first), rows[r].end());
    };
    ASSERT_EQ(rows[row_of(9, k)][0], "period-input");
    EXPECT_EQ(intervals(row_of(9, k)), intervals(row_of(11, k))) << k;
    EXPECT_EQ(intervals(row_of(10, k)), intervals(row_of(12, k))) << k;
    for (std::size_t g : {9u, 10u})
      with_interval += !rows[row_of(g, k)][first].empty();
  }
  EXPECT_GE(with_interval, 3);
}

TEST(PairsCsv, CalmThresholdEmptiesTheObservedDirectionOfSlowerWinds) {
  // Observed speeds 5, 0, 1.4142135, 1 and none: below 1.5 m/s the rows of
  // 1.41 and 1 m/s lose their observed direction, nothing else.
  const CsvCase c;
  const auto plain = c.pair_rows();
  const auto calm = c.pair_rows(1.5f);
  ASSERT_EQ(calm.size(), plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) {
    std::vector<std::string> want = plain[k];
    if (k == 3 || k == 4) {
      EXPECT_NE(want[10], "") << k;
      want[10] = "";
    }
    EXPECT_EQ(calm[k], want) << k;
  }
  EXPECT_EQ(c.pair_rows(1.0f), plain);  // 1 m/s is not below 1
}

TEST(StatsCsv, BootstrapIntervalsFillThePeriodRowsAlone) {
  CsvCase c;
  bootstrap_periods(c.run.general, c.run.stat, 100, 0.0f, c.period);
  const auto rows = c.stats_rows();
  const std::size_t first = 11 + std::size(kTidyMetrics);
  ASSERT_EQ(rows[0][first], "bias_low");
  // The period's temperature: differences 1 and -2 on day 1, 1.5 and 2 on
  // day 2. A resample is day 1 twice (bias -0.5), both days (0.625) or day 2
  // twice (1.75); of 100 resamples more than the 3 of each tail take each end.
  const std::vector<std::string>& t = rows[row_of(8, 2)];
  ASSERT_EQ(t[0] + " " + t[7], "period temperature");
  EXPECT_EQ(t[first], "-0.5");
  EXPECT_EQ(t[first + 1], "1.75");
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::vector<std::string>& row = rows[k];
    const bool period_row = row[0] == "period" || row[0] == "station-period";
    for (std::size_t i = 0; i < std::size(kTidyIntervals); ++i) {
      const std::string& low = row[first + 2 * i];
      const std::string& high = row[first + 2 * i + 1];
      EXPECT_EQ(low.empty(), high.empty()) << k << " " << i;
      if (!period_row || (row[7] == "wind_direction" && !kTidyIntervals[i].for_direction)) {
        EXPECT_EQ(low + high, "") << k << " " << i;
      }
      if (low.empty()) continue;
      EXPECT_LE(std::strtof(low.c_str(), nullptr), std::strtof(high.c_str(), nullptr)) << k;
    }
  }
  // Bias has an interval where every resample has pairs: the period, BOS's
  // speed, and the temperature of the second station, whose speed has a pair
  // on day 1 only (a resample of day 2 twice has none).
  for (std::size_t k : {row_of(8, 0), row_of(8, 1), row_of(8, 2), row_of(8, 3), row_of(9, 0),
                        row_of(10, 2)})
    EXPECT_NE(rows[k][first], "") << k << " " << rows[k][0] << " " << rows[k][7];
  ASSERT_EQ(rows[row_of(10, 0)][0] + " " + rows[row_of(10, 0)][7], "station-period wind_speed");
  EXPECT_EQ(rows[row_of(10, 0)][first], "");
}

TEST(StatsCsv, PiecesWrittenInOrderOnAnyThreadCount) {
  // More stations than a piece's run of them, every one observed at one hour
  // of each day: the rows of every scope in order, the same text on one
  // thread and on eight.
  constexpr int kSites = 600, kDays = 2;
  vztest::SmallRun run = vztest::small_run(kSites, kDays);
  General& g = run.general;
  g.itzon = -5;
  g.ibegdat = make_stamp(2008, 183, 0);
  g.ienddat = make_stamp(2008, 184, 23);
  for (int n = 1; n <= kSites; ++n) run.sites.namsit(n) = "S" + std::to_string(n);
  for (int d = 1; d <= kDays; ++d) {
    run.stat.idatime(5, d) = make_stamp(2008, 182 + d, 4);
    for (int n = 1; n <= kSites; ++n)
      vztest::set_slot(run.stat, n, 5, d, {float(n % 7), 1, 280.0f + float(n % 13), 50},
                       {1, float(d), 281, 55});
  }
  PeriodStats period;
  // Every third station fed the model: each role's period rows follow the period's.
  for (int n = 1; n <= kSites; ++n)
    period.role.push_back(n % 3 == 0 ? StationRole::input : StationRole::independent);
  const PairSites sites{run.sites.namsit, run.sites.ri, run.sites.rj};
  stats(g, run.stat, sites, false, nullptr, "note", 1.1f, 20100226, &period);
  const auto csv_on = [&](int threads) {
    ScopedWorkerThreads t(threads);
    StringSink out;
    write_stats_csv(g, run.stat, run.sites, period, out);
    return out.text;
  };
  const std::string one = csv_on(1);
  EXPECT_EQ(one, csv_on(8));

  const std::vector<std::vector<std::string>> rows = parse_csv(one);
  const std::size_t groups = kDays + kDays + kSites * kDays + 3 + kSites;
  const std::size_t per_group = std::size(kTidyVariables) + 1;  // and the wind vector
  ASSERT_EQ(rows.size(), 1 + per_group * groups);
  std::vector<std::string> want;  // scope and station of every group, in order
  for (int d = 1; d <= kDays; ++d) want.push_back("hour,");
  for (int d = 1; d <= kDays; ++d) want.push_back("day,");
  for (int d = 1; d <= kDays; ++d)
    for (int n = 1; n <= kSites; ++n) want.push_back("station-day,S" + std::to_string(n));
  for (const char* scope : {"period,", "period-input,", "period-independent,"})
    want.push_back(scope);
  for (int n = 1; n <= kSites; ++n) want.push_back("station-period,S" + std::to_string(n));
  for (std::size_t k = 0; k < groups; ++k)
    for (std::size_t v = 0; v < per_group; ++v) {
      const std::vector<std::string>& row = rows[1 + per_group * k + v];
      ASSERT_EQ(row[0] + "," + row[1], want[k]) << "row " << 1 + per_group * k + v;
    }
  // The last row of each group is the wind vector's.
  EXPECT_EQ(rows[per_group][7], "wind_vector");
}

TEST(TidyCsv, StoreOfOtherSizesIsRefused) {
  CsvCase c;
  c.run.general.nsite = 4;
  StringSink out;
  for (auto write : {+[](const CsvCase& x, TextSink& o) {
                       write_stats_csv(x.run.general, x.run.stat, x.run.sites, x.period, o);
                     },
                     +[](const CsvCase& x, TextSink& o) {
                       write_pairs_csv(x.run.general, x.run.stat, x.run.sites, o);
                     }}) {
    const vztest::Stopped s = vztest::capture_failure([&] { write(c, out); });
    EXPECT_TRUE(s.stopped);
  }
  EXPECT_EQ(out.text, "");
}

}  // namespace
}  // namespace vz
