#include "reports/summary_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/output_file.h"
#include "reports/benchmarks.h"
#include "reports/tidy_groups.h"
#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// A run of `nsite` stations and `nday` days with every statistic of every
// pool v and n pairs of everything, and its period statistics likewise.
struct PageCase {
  vztest::SmallRun run;
  PeriodStats period;

  PageCase(int nsite, int nday, float v = 0.25f, int32_t n = 7)
      : run(vztest::small_run(nsite, nday)) {
    General& g = run.general;
    g.itzon = -5;
    g.ibegdat = make_stamp(2008, g.ibegday, 0);
    g.ienddat = make_stamp(2008, g.ibegday + nday - 1, 23);
    const TidyPool r = counted(v, n);
    for (int d = 1; d <= nday; ++d) {
      run.stat.daily(d) = r;
      for (int h = 1; h <= 24; ++h) {
        run.stat.hourly(h, d) = r;
        run.stat.idatime(h, d) = make_stamp(2008, g.ibegday + d - 1, h - 1);
      }
      for (int s = 1; s <= nsite; ++s) run.stat.station(s, d) = r;
    }
    for (int s = 1; s <= nsite; ++s) {
      run.sites.namsit(s) = "ST" + std::to_string(s) + std::string(12, ' ');
      run.sites.xlatlist(s) = 40.0f + 0.1f * float(s);
      run.sites.ylonlist(s) = -97.0f + 0.1f * float(s);
    }
    period.period = r;
    period.station.resize(nsite, r);
    period.diurnal.resize(24, r);
  }
  // The store's pools keep the pass statistics alone; the tidy pools the
  // mixing ratio's too.
  static TidyPool counted(float v, int32_t n) {
    TidyPool r(vztest::every_statistic(v));
    r.m = r.q;
    for (QuantityStats* q : {&r.s, &r.d, &r.t, &r.q, &r.m}) q->n_obs = q->n_pairs = n;
    return r;
  }
  std::string page(std::string_view note = "Page test") const {
    StringSink out;
    write_summary_page(run.general, run.stat, run.sites, period, note, 1.1f, 20100226, out);
    return out.text;
  }
};

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// The benchmark table's row of a statistic: from its label cells to the row's end.
std::string benchmark_row(const std::string& page, const BenchmarkRow& row) {
  std::string label = std::string("<td class=\"l\">") + row.variable + "</td><td class=\"l\">" +
                      row.metric;
  if (row.unit[0] != '\0') label += std::string(" (") + row.unit + ")";
  label += "</td>";
  const std::size_t at = page.find(label);
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</tr>", at) - at);
}

// The verdict cells of a table row, in order.
std::vector<std::string> verdicts(const std::string& row) {
  std::vector<std::string> v;
  static const std::regex verdict(">(&#10003; within|&#10007; outside|no value)</td>");
  for (auto it = std::sregex_iterator(row.begin(), row.end(), verdict); it != std::sregex_iterator();
       ++it)
    v.push_back((*it)[1].str());
  return v;
}

std::string verdict_name(const Criterion& c, float v) {
  switch (judge(c, v)) {
    case Verdict::within: return "&#10003; within";
    case Verdict::outside: return "&#10007; outside";
    case Verdict::no_value: return "no value";
  }
  return "";
}

TEST(SummaryPage, SelfContainedWithoutScriptOrOutsideReferences) {
  const PageCase c(3, 2);
  const std::string page = c.page("Run <b>&'\"");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  for (const char* banned : {"<script", "src=", "<link", "url(", "@import", "<iframe", "<object",
                             "<embed", "<img", "http:", "https:", "javascript:"})
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  EXPECT_FALSE(std::regex_search(page, std::regex("\\son[a-z]+\\s*="))) << "an event handler";
  // Links only within the page.
  static const std::regex href("href=\"([^\"]*)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator();
       ++it, ++links)
    EXPECT_EQ((*it)[1].str()[0], '#') << (*it)[1].str();
  EXPECT_GT(links, 0);
  // The note as text, escaped.
  EXPECT_NE(page.find("Run &lt;b&gt;&amp;&#39;&quot;"), std::string::npos);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  // Charts: a time series and a scatter per variable but the direction, the
  // diurnal profile, the wind roses, the Taylor diagram; a soccer plot per
  // variable with bias and spread benchmarks, a map per such variable but the
  // direction. Today: 4 + 1 + 4 + 1 + 4 + 1 + 3.
  int scalars = 0, soccer = 0, maps = 0;
  for (const TidyVariable& v : kTidyVariables) {
    bool bias = false, spread = false;
    for (const BenchmarkRow& row : kBenchmarks) {
      if (row.stat.quantity != v.quantity) continue;
      bias = bias || row.stat.metric == &QuantityStats::bias;
      spread = spread || row.stat.metric == &QuantityStats::err ||
               row.stat.metric == &QuantityStats::rmse;
    }
    scalars += v.direction ? 0 : 1;
    soccer += bias && spread ? 1 : 0;
    maps += bias && !v.direction ? 1 : 0;
  }
  const int charts = 2 * scalars + 3 + soccer + maps;
  EXPECT_EQ(charts, 18);
  EXPECT_EQ(count(page, "<svg "), charts);
  EXPECT_EQ(count(page, "</svg>"), charts);
  for (const char* section : {"id=\"benchmarks\"", "id=\"period\"", "id=\"daily\"",
                              "id=\"series\"", "id=\"diurnal\"", "id=\"soccer\"",
                              "id=\"pairs\"", "id=\"stations\""})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  // What the benchmarks are and are not.
  EXPECT_NE(page.find("mixing ratio"), std::string::npos);
  EXPECT_NE(page.find("prognostic"), std::string::npos);
  EXPECT_NE(page.find("reads optimistic"), std::string::npos);
  EXPECT_NE(page.find("Emery, C., E. Tai and G. Yarwood (2001)"), std::string::npos);
  EXPECT_NE(page.find("Kemball-Cook"), std::string::npos);
}

TEST(SummaryPage, VerdictTableAtAndAroundEveryLimit) {
  for (const BenchmarkRow& row : kBenchmarks) {
    const Criterion& limit_of = row.simple ? *row.simple : *row.complex;
    std::vector<float> values = {std::nextafter(limit_of.limit, -kInf), limit_of.limit,
                                 std::nextafter(limit_of.limit, kInf), M};
    if (row.complex) {
      values.push_back(std::nextafter(row.complex->limit, -kInf));
      values.push_back(row.complex->limit);
      values.push_back(std::nextafter(row.complex->limit, kInf));
    }
    for (float lim : {row.simple ? row.simple->limit : 0.0f, row.complex ? row.complex->limit : 0.0f})
      if (limit_of.bound == Bound::plus_minus) {
        values.push_back(-lim);
        values.push_back(std::nextafter(-lim, -kInf));
      }
    for (float v : values) {
      PageCase c(1, 1, 0.1f, 11);
      // The statistic under test, in the period and in the only day.
      (c.period.period.*row.stat.quantity).*row.stat.metric = v;
      // The store's day keeps the pass statistics (the page works out the mixing ratio's).
      TidyPool day(c.run.stat.daily(1));
      (day.*row.stat.quantity).*row.stat.metric = v;
      c.run.stat.daily(1) = day;
      const std::string page = c.page();
      const std::string cells = benchmark_row(page, row);
      ASSERT_FALSE(cells.empty()) << row.variable << " " << row.metric;
      std::vector<std::string> expected;
      for (const std::optional<Criterion>& crit : {row.simple, row.complex})
        if (crit) expected.push_back(verdict_name(*crit, v));
      EXPECT_EQ(verdicts(cells), expected) << row.variable << " " << row.metric << " at " << v;
      // The value carries its count.
      EXPECT_NE(cells.find("<span class=\"n\">n=11</span>"), std::string::npos) << cells;
    }
  }
}

// With roles: the independent stations' verdicts come first; the input
// stations' are given but marked as not comparable.
TEST(SummaryPage, VerdictsOfIndependentStationsFirst) {
  PageCase c(3, 1, 0.1f, 11);
  c.period.role = {StationRole::input, StationRole::independent, StationRole::independent};
  c.period.period_independent = PageCase::counted(0.1f, 8);
  c.period.period_input = PageCase::counted(9.0f, 3);
  const std::string page = c.page();
  const std::size_t at = page.find("id=\"benchmarks\"");
  ASSERT_NE(at, std::string::npos);
  const std::string table = page.substr(at, page.find("</table>", at) - at);
  const std::size_t independent = table.find("Independent stations, which did not feed the "
                                             "model (2 stations)");
  const std::size_t input = table.find("Input stations, which fed the model: not comparable "
                                       "with the benchmarks (1 station)");
  ASSERT_NE(independent, std::string::npos) << table;
  ASSERT_NE(input, std::string::npos) << table;
  EXPECT_LT(independent, input);
  const std::string first = table.substr(independent, input - independent);
  const std::string second = table.substr(input);
  // Every benchmark once in each part, with its pool's count.
  EXPECT_EQ(count(first, "<span class=\"n\">n=8</span>"), int(std::size(kBenchmarks)));
  EXPECT_EQ(count(second, "<span class=\"n\">n=3</span>"), int(std::size(kBenchmarks)));
  EXPECT_EQ(count(first, "not comparable"), 0);
  EXPECT_EQ(count(second, "&#10003;") + count(second, "&#10007;"), 0);
  int criteria = 0;
  for (const BenchmarkRow& row : kBenchmarks) criteria += bool(row.simple) + bool(row.complex);
  // Each criterion judged in both parts; in the input part only as not comparable.
  int within = 0;
  for (const BenchmarkRow& row : kBenchmarks)
    for (const std::optional<Criterion>& crit : {row.simple, row.complex})
      if (crit) within += judge(*crit, 9.0f) == Verdict::within;
  EXPECT_EQ(count(second, "not comparable (within)"), within);
  EXPECT_EQ(count(second, "not comparable (outside)"), criteria - within);
  EXPECT_EQ(count(first, "class=\"l in\"") + count(first, "class=\"l out\""), criteria);
  // Without roles, no such parts.
  PageCase plain(3, 1, 0.1f, 11);
  EXPECT_EQ(plain.page().find("Independent stations"), std::string::npos);
}

TEST(SummaryPage, DailyVerdictMarksFollowEachBenchmark) {
  // Wind speed bias of 1.0 m/s on day 1: outside simple (0.5), within complex
  // (1.5); 2.0 on day 2: outside both; 0.5 on day 3: within both.
  PageCase c(1, 3, 0.1f, 9);
  c.run.stat.daily(1).s.bias = 1.0f;
  c.run.stat.daily(2).s.bias = 2.0f;
  c.run.stat.daily(3).s.bias = 0.5f;
  const std::string page = c.page();
  const std::size_t table = page.find("id=\"daily\"");
  ASSERT_NE(table, std::string::npos);
  const std::string daily = page.substr(table, page.find("</table>", table) - table);
  EXPECT_NE(daily.find("<td class=\"part\">1.00<span class=\"n\">n=9</span><span class=\"mk\">S "
                       "&#10007; C &#10003;</span></td>"),
            std::string::npos);
  EXPECT_NE(daily.find("<td class=\"out\">2.00<span class=\"n\">n=9</span><span class=\"mk\">S "
                       "&#10007; C &#10007;</span></td>"),
            std::string::npos);
  EXPECT_NE(daily.find("<td class=\"in\">0.50<span class=\"n\">n=9</span><span class=\"mk\">S "
                       "&#10003; C &#10003;</span></td>"),
            std::string::npos);
  for (const char* day : {"2008-07-01", "2008-07-02", "2008-07-03"})
    EXPECT_NE(daily.find(day), std::string::npos) << day;
}

TEST(SummaryPage, TimeSeriesRunOverTheHoursOfThePeriod) {
  // A period from 10:00 of the first day to 12:00 of the second: 14 + 13
  // hours in every time series (the four scalar variables'), hour 11 of day 2
  // without pairs.
  PageCase c(1, 2);
  c.run.general.ibegdat = make_stamp(2008, 183, 10);
  c.run.general.ienddat = make_stamp(2008, 184, 12);
  c.run.stat.hourly(12, 2).s.n_pairs = 0;
  const std::string page = c.page();
  EXPECT_EQ(count(page, ": observed"), 4 * 27);
  EXPECT_EQ(page.find("2008-07-01T09:00-05:00: observed"), std::string::npos);
  EXPECT_EQ(page.find("2008-07-02T13:00-05:00: observed"), std::string::npos);
  EXPECT_NE(page.find("<title>2008-07-01T10:00-05:00: observed"), std::string::npos);
  EXPECT_NE(page.find("<title>2008-07-02T11:00-05:00: observed 0.25 m/s (n=7), predicted 0.25 "
                      "m/s (n=0), bias 0.25 m/s (n=0), RMSE 0.25 m/s (n=0)</title>"),
            std::string::npos);
  EXPECT_NE(page.find("(local standard time; 27 hours, 2 days)"), std::string::npos);
}

TEST(SummaryPage, LongPeriodsDrawDailyMeansInsteadOfHours) {
  const PageCase short_run(1, 62), long_run(1, 63);
  const std::string a = short_run.page(), b = long_run.page();
  EXPECT_EQ(count(a, "T05:00-05:00: observed"), 4 * 62);
  EXPECT_NE(a.find("<h2 id=\"series\">Hourly time series"), std::string::npos);
  EXPECT_EQ(a.find("(daily means)"), std::string::npos);
  // Past 62 days: one point (and hover title) per day, none per hour.
  EXPECT_EQ(count(b, "T05:00-05:00: observed"), 0);
  EXPECT_EQ(count(b, ": observed"), 4 * 63);
  EXPECT_EQ(count(b, "<title>2008-08-31: observed 0.25 m/s (n=7)"), 1);
  EXPECT_EQ(count(b, "all stations, each day (daily means)"), 4);
  EXPECT_NE(b.find("<h2 id=\"series\">Daily time series"), std::string::npos);
  EXPECT_NE(b.find("longer than 62 days"), std::string::npos);
  // The diurnal profile and the soccer plots keep theirs.
  EXPECT_NE(b.find("<title>Wind speed, hour 05: bias 0.25 m/s (n=7), RMSE 0.25 m/s (n=7)"),
            std::string::npos);
  EXPECT_NE(b.find("<title>2008-08-31: bias 0.25 m/s (n=7), gross error 0.25 m/s (n=7)"),
            std::string::npos);
}

TEST(SummaryPage, StationsTableAndMapsWithCounts) {
  PageCase c(3, 1, 0.25f, 5);
  c.period.station(2) = vztest::every_statistic(M);  // no observations: left out
  c.period.station(3).t.bias = -1.5f;
  c.period.station(3).t.n_pairs = 4;
  const std::string page = c.page();
  const std::size_t at = page.find("id=\"stations\"");
  ASSERT_NE(at, std::string::npos);
  const std::string section = page.substr(at);
  EXPECT_NE(section.find("<td class=\"l\">ST1</td><td>40.1000</td><td>-96.9000</td>"),
            std::string::npos);
  EXPECT_EQ(section.find(">ST2<"), std::string::npos);
  EXPECT_NE(section.find("<title>ST3: bias -1.50 K (n=4)</title>"), std::string::npos);
  EXPECT_NE(section.find("<title>ST1: bias 0.25 m/s (n=5)</title>"), std::string::npos);
  EXPECT_EQ(count(section, "<circle"), 6);  // two stations on three maps
}

// The period and station tables follow the metric table: a column per metric
// with its decimals and count, the metrics without values for direction one
// cell, the station table only the metrics marked for it.
TEST(SummaryPage, TablesFollowTheMetricTable) {
  PageCase c(1, 1, 0.25f, 7);
  c.period.period.t.n_obs = 9;
  c.period.period.xt = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  c.period.period.w.n_obs = c.period.period.w.n_pairs = 7;
  c.period.period.w.rmse = 0.25f;
  const std::string page = c.page();
  const std::size_t at = page.find("id=\"period\"");
  ASSERT_NE(at, std::string::npos);
  const std::string period = page.substr(at, page.find("</table>", at) - at);
  EXPECT_NE(period.find("<tr><th class=\"l\">Variable</th><th>Observed</th><th>Pairs</th>"
                        "<th>Mean observed</th><th>Mean predicted</th><th>Bias</th>"
                        "<th>Gross error</th><th>RMSE</th><th>Systematic RMSE</th>"
                        "<th>Unsystematic RMSE</th><th>IOA</th><th>Mean observed, pairs</th>"
                        "<th>SD observed</th><th>SD predicted</th><th>r</th><th>NMB (%)</th>"
                        "<th>NME (%)</th></tr>"),
            std::string::npos);
  const std::string pairs = "<span class=\"n\">n=7</span></td>";
  EXPECT_NE(period.find("<tr><td class=\"l\">Wind direction (deg)</td><td>7</td><td>7</td>"
                        "<td>0.25<span class=\"n\">n=7 obs</span></td><td>0.25" + pairs +
                        "<td>0.25" + pairs + "<td>0.25" + pairs +
                        "<td class=\"none\" colspan=\"10\">not defined for direction</td></tr>"),
            std::string::npos);
  std::string temperature = "<tr><td class=\"l\">Temperature (K)</td><td>9</td><td>7</td>"
                            "<td>0.25<span class=\"n\">n=9 obs</span></td>";
  for (int k = 0; k < 6; ++k) temperature += "<td>0.25" + pairs;
  temperature += "<td>0.250" + pairs;
  // The added metrics with their decimals: 2, 2, 2, 3, then 1 (ties away from zero).
  temperature += "<td>0.25" + pairs + "<td>0.25" + pairs + "<td>0.25" + pairs + "<td>0.250" +
                 pairs + "<td>0.3" + pairs + "<td>0.3" + pairs + "</tr>";
  EXPECT_NE(period.find(temperature), std::string::npos);
  // The wind vector's own row has its RMSE alone.
  EXPECT_NE(period.find("<tr><td class=\"l\">Wind vector (m/s)</td><td>7</td><td>7</td>"),
            std::string::npos);
  EXPECT_EQ(count(period, "<tr>"), 1 + 5 + 1);

  const std::size_t s = page.find("id=\"stations\"");
  ASSERT_NE(s, std::string::npos);
  const std::string stations = page.substr(s, page.find("</table>", s) - s);
  const std::string four =
      "<th>Pairs</th><th>Bias</th><th>Gross error</th><th>RMSE</th><th>IOA</th>";
  EXPECT_NE(stations.find("<th colspan=\"5\">Wind speed (m/s)</th><th colspan=\"3\">Wind "
                          "direction (deg)</th><th colspan=\"5\">Temperature (K)</th><th "
                          "colspan=\"5\">Relative humidity (%)</th><th colspan=\"5\">Mixing "
                          "ratio (g/kg)</th></tr>\n<tr>" + four +
                          "<th>Pairs</th><th>Bias</th><th>Gross error</th>" + four + four + four +
                          "</tr>"),
            std::string::npos);
  EXPECT_NE(stations.find("<td>0.25</td><td>0.25</td><td>0.25</td><td>0.250</td>"),
            std::string::npos);
}

TEST(SummaryPage, CalmThresholdAndBootstrapAreStatedWhenAskedFor) {
  PageCase c(2, 1, 0.25f, 7);
  const std::string plain = c.page();
  EXPECT_EQ(plain.find("Calm threshold"), std::string::npos);
  EXPECT_EQ(plain.find("Bootstrap"), std::string::npos);
  EXPECT_EQ(plain.find(" to 0."), std::string::npos);

  c.period.calm = 0.5f;
  c.period.resamples = 200;
  c.period.period_intervals.t.bias = {0.125f, 0.375f};
  c.period.period_intervals.d.bias = {-1.5f, 2.0f};
  c.period.period_intervals.d.rmse = {1.0f, 2.0f};  // direction shows no RMSE
  c.period.station_intervals.resize(2, PoolIntervals{});
  const std::string page = c.page();
  EXPECT_NE(page.find("<tr><th>Calm threshold</th><td>observed wind speeds below 0.5 m/s are "
                      "calms"),
            std::string::npos);
  EXPECT_NE(page.find("from 200 resamples of whole days drawn with replacement (splitmix64, "
                      "seed 25)"),
            std::string::npos);
  // The interval under the value, one digit finer; none where there is none.
  const std::size_t at = page.find("id=\"period\"");
  const std::string period = page.substr(at, page.find("</table>", at) - at);
  EXPECT_NE(period.find("<td>0.25<span class=\"n\">0.125 to 0.375</span><span "
                        "class=\"n\">n=7</span></td>"),
            std::string::npos);
  EXPECT_NE(period.find("<span class=\"n\">-1.500 to 2.000</span>"), std::string::npos);
  EXPECT_EQ(count(period, " to "), 2);
}

TEST(SummaryPage, StatisticsOfOtherSizesAreRefused) {
  PageCase c(2, 1);
  c.period.station.resize(1, PoolStats{});
  StringSink out;
  const vztest::Stopped s = vztest::capture_failure([&] {
    write_summary_page(c.run.general, c.run.stat, c.run.sites, c.period, "n", 1.1f, 1, out);
  });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(out.text, "");
}

}  // namespace
}  // namespace vz
