// combine run as a user runs it: on the pairs CSV of demonstration runs, its
// period and station-period rows held against the run's own --csv, two runs
// compared, and what it refuses.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "test_support.h"

using vztest::lines_of;
using vztest::run_exe;
using vztest::slurp;

namespace {

// The period records (all stations and each role's) and station-period
// records of a statistics CSV, each without its first `skip` fields
// (combine's run column).
std::vector<std::string> period_rows(const std::string& text, int skip) {
  std::vector<std::string> rows;
  for (std::string line : lines_of(text)) {
    for (int k = 0; k < skip; ++k) line = line.substr(line.find(',') + 1);
    const std::string scope = line.substr(0, line.find(','));
    if (scope == "period" || scope == "period-input" || scope == "period-independent" ||
        scope == "station-period")
      rows.push_back(line);
  }
  return rows;
}

// The fields of a CSV line (no quoted commas in these).
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    out.push_back(line.substr(at, comma - at));
    if (comma == std::string::npos) return out;
    at = comma + 1;
  }
}

// The rows of `variable` among rows (from period_rows): their observed count, the 10th field.
std::vector<int> observed_counts(const std::vector<std::string>& rows, const char* variable) {
  std::vector<int> counts;
  for (const std::string& r : rows) {
    const std::vector<std::string> f = fields_of(r);
    if (f.size() > 9 && f[7] == variable) counts.push_back(std::stoi(f[9]));
  }
  return counts;
}

// `choices` (--calm, --bootstrap) are given to the run and to combine alike.
void expect_period_rows_of_the_run(const std::string& generator_args,
                                   const std::string& control = "demo_tarne.inp",
                                   const std::string& choices = "") {
  ASSERT_EQ(run_exe(VZ_DEMO, generator_args).status, 0);
  const vztest::ExeResult run =
      run_exe(VZ_EXE, control + " --csv run.csv --pairs-csv pairs.csv" + choices);
  ASSERT_EQ(run.status, 0) << run.err;
  const vztest::ExeResult c = run_exe(VZ_EXE, "combine --csv combined.csv pairs.csv" + choices);
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "VUZADUDA finished normally\n");
  const std::string combined = slurp("combined.csv");
  EXPECT_EQ(combined.substr(0, combined.find('\r')),
            "run,scope,station,role,start,end,start_utc,end_utc,variable,unit,n_obs,n_pairs,"
            "mean_obs,mean_prd,bias,gross_error,rmse,rmse_systematic,rmse_unsystematic,ioa,"
            "mean_obs_paired,sd_obs,sd_prd,r,nmb,nme,bias_low,bias_high,"
            "gross_error_low,gross_error_high,rmse_low,rmse_high,ioa_low,ioa_high,r_low,r_high");
  const std::vector<std::string> want = period_rows(slurp("run.csv"), 0);
  ASSERT_GT(want.size(), 4u);
  EXPECT_EQ(period_rows(combined, 1), want);  // bit for bit, in the run's order
  EXPECT_NE(combined.find("\r\npairs,month,,"), std::string::npos);
  EXPECT_NE(combined.find("\r\npairs,hour-of-day,,"), std::string::npos);
  EXPECT_NE(combined.find("\r\npairs,day,,"), std::string::npos);
}

TEST(Combine, DemoPairsGiveBackTheRunsPeriodRowsBitForBit) {
  vztest::ScratchDir d("e2e_combine_demo");
  expect_period_rows_of_the_run(".");
}

TEST(Combine, GeneratedCasePairsGiveBackTheRunsPeriodRowsBitForBit) {
  vztest::ScratchDir d("e2e_combine_generated");
  expect_period_rows_of_the_run(". --days 9 --stations 45 --grid 16 14 2");
}

// With --calm and --bootstrap (the calms of the pairs CSV's own directions
// are left out again from its stored u and v), the rows bit for bit too, and
// the interval columns filled as the run fills them; the page states both.
TEST(Combine, CalmAndBootstrapGiveBackTheRunsPeriodRowsAndIntervalsBitForBit) {
  vztest::ScratchDir d("e2e_combine_calm_bootstrap");
  const struct {
    const char* demo;
    const char* control;
    const char* choices;
  } cases[] = {
      {".", "demo_tarne.inp", " --calm 1.5 --bootstrap 300"},
      {". --days 9 --stations 45 --grid 16 14 2", "demo_tarne.inp", " --calm=0.8"},
      {". --days 9 --stations 45 --grid 16 14 2", "demo_ds472.inp", " --bootstrap=120"},
      {".", "demo_wrf.inp", " --bootstrap 100 --calm 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.control) + c.choices);
    expect_period_rows_of_the_run(c.demo, c.control, c.choices);
    const std::vector<std::string> rows = period_rows(slurp("combined.csv"), 1);
    std::size_t with_interval = 0;
    for (const std::string& r : rows) with_interval += fields_of(r).at(25) != "";  // bias_low
    if (std::string(c.choices).find("--bootstrap") == std::string::npos) {
      EXPECT_EQ(with_interval, 0u);
    } else {
      EXPECT_GT(with_interval, rows.size() / 2);
    }
  }
  const vztest::ExeResult page =
      run_exe(VZ_EXE, "combine --html c.html --calm 2 --bootstrap 100 A=pairs.csv B=pairs.csv");
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string html = slurp("c.html");
  EXPECT_NE(html.find("observed wind speeds below 2 m/s are calms"), std::string::npos);
  EXPECT_NE(html.find("100 resamples of whole days"), std::string::npos);
  EXPECT_NE(html.find("seed 25"), std::string::npos);
  EXPECT_NE(html.find(" to "), std::string::npos);
  ASSERT_EQ(run_exe(VZ_EXE, "combine --html plain.html A=pairs.csv B=pairs.csv").status, 0);
  EXPECT_EQ(slurp("plain.html").find("Calm threshold"), std::string::npos);
  EXPECT_EQ(slurp("plain.html").find("Bootstrap"), std::string::npos);
}

// The WRF demonstration has the model's surface pressure: its mixing ratio
// rows have values, and combine gives them back to the bit too.
TEST(Combine, WrfPairsGiveBackTheRunsMixingRatioRowsBitForBit) {
  vztest::ScratchDir d("e2e_combine_wrf");
  expect_period_rows_of_the_run(".", "demo_wrf.inp");
  const std::vector<int> counts =
      observed_counts(period_rows(slurp("combined.csv"), 1), "mixing_ratio");
  ASSERT_GT(counts.size(), 4u);
  for (int n : counts) EXPECT_GT(n, 0);
}

// A pairs CSV file of a run before the mixing ratio (without its two
// columns) is combined as before: every other row as from the file with
// them, the mixing ratio's rows without values.
TEST(Combine, PairsOfARunBeforeTheMixingRatioAreCombined) {
  vztest::ScratchDir d("e2e_combine_old");
  ASSERT_EQ(run_exe(VZ_DEMO, ".").status, 0);
  ASSERT_EQ(run_exe(VZ_EXE, "demo_wrf.inp --pairs-csv pairs.csv").status, 0);
  std::string old;
  std::size_t obs_column = 0;
  for (const std::string& line : lines_of(slurp("pairs.csv"))) {
    std::vector<std::string> f = fields_of(line);
    if (obs_column == 0) {
      while (obs_column < f.size() && f[obs_column] != "obs_mixing_ratio") ++obs_column;
      ASSERT_EQ(f.at(obs_column + 1), "prd_mixing_ratio");
    }
    f.erase(f.begin() + std::ptrdiff_t(obs_column), f.begin() + std::ptrdiff_t(obs_column) + 2);
    for (std::size_t k = 0; k < f.size(); ++k) old += (k ? "," : "") + f[k];
    old += "\n";  // the last field keeps its CR
  }
  d.write("old.csv", old);
  const vztest::ExeResult now = run_exe(VZ_EXE, "combine --csv now.csv pairs.csv");
  const vztest::ExeResult before = run_exe(VZ_EXE, "combine --csv before.csv --html before.html "
                                                   "pairs=old.csv");
  ASSERT_EQ(now.status, 0) << now.err;
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, now.out);
  EXPECT_EQ(before.err, "VUZADUDA finished normally\n");
  const std::vector<std::string> a = lines_of(slurp("now.csv")), b = lines_of(slurp("before.csv"));
  ASSERT_EQ(a.size(), b.size());
  std::size_t mixing = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].find(",mixing_ratio,") == std::string::npos) {
      EXPECT_EQ(b[k], a[k]) << k;
      continue;
    }
    ++mixing;
    const std::vector<std::string> f = fields_of(b[k]);
    ASSERT_EQ(f.size(), fields_of(a[k]).size()) << k;
    EXPECT_EQ(f[10] + " " + f[11], "0 0") << b[k];
    for (std::size_t c = 12; c < f.size(); ++c)
      EXPECT_EQ(f[c], c + 1 == f.size() ? "\r" : "") << b[k];
  }
  EXPECT_GT(mixing, 10u);
  EXPECT_NE(slurp("before.html").find("Mixing ratio"), std::string::npos);
}

TEST(Combine, TwoRunsComparedOnTheirCommonSampleAndTheirOwn) {
  vztest::ScratchDir d("e2e_combine_two");
  ASSERT_EQ(run_exe(VZ_DEMO, ".").status, 0);
  ASSERT_EQ(run_exe(VZ_EXE, "demo_tarne.inp --pairs-csv tarne.csv").status, 0);
  ASSERT_EQ(run_exe(VZ_EXE, "demo_ds472.inp --pairs-csv ds472.csv").status, 0);
  const vztest::ExeResult c =
      run_exe(VZ_EXE, "combine --csv both.csv --html both.html tarne.csv DS=ds472.csv");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out.substr(0, c.out.find('\n')), "Label tarne: 1 file, 572 rows, 12 stations");
  const std::vector<std::string> lines = lines_of(slurp("both.csv"));
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 8), ",sample\r");
  // The common block first (both labels), then each label's own pairs.
  EXPECT_EQ(lines[1].substr(0, 13), "tarne,period,");
  EXPECT_EQ(lines[1].substr(lines[1].size() - 8), ",common\r");
  std::size_t own = 0, common = 0;
  for (const std::string& l : lines) {
    own += l.size() > 5 && l.substr(l.size() - 5) == ",own\r";
    common += l.size() > 8 && l.substr(l.size() - 8) == ",common\r";
  }
  EXPECT_GT(own, 0u);
  EXPECT_GT(common, 0u);
  EXPECT_FALSE(slurp("both.html").empty());
}

TEST(Combine, BadInputIsRefusedNamingFileAndLineAndNothingIsWritten) {
  vztest::ScratchDir d("e2e_combine_bad");
  ASSERT_EQ(run_exe(VZ_DEMO, ".").status, 0);
  ASSERT_EQ(run_exe(VZ_EXE, "demo_tarne.inp --csv stats.csv --pairs-csv pairs.csv").status, 0);
  std::string cut = slurp("pairs.csv");
  cut.replace(cut.find("\r\n", cut.find("\r\n") + 2) + 2, 4, "20x8");  // line 3's year
  d.write("cut.csv", cut);
  d.write("out.csv", "earlier\n");
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {"stats.csv", "stats.csv is not a pairs CSV file of this tool"},
      {"cut.csv", "cut.csv line 3: the row does not read: the time"},
      {"A=pairs.csv B=", "the label B has no file after its = sign"},
      {"A=pairs.csv A=pairs.csv", "is given twice under the label A: in pairs.csv and again in "
                                  "pairs.csv line 2"},
  };
  for (const auto& c : cases) {
    const vztest::ExeResult r =
        run_exe(VZ_EXE, "combine --csv out.csv --html out.html " + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(lines_of(r.err).size(), std::string(c.message).find("label B") == std::string::npos
                                          ? 1u : 3u) << r.err;
    EXPECT_EQ(slurp("out.csv"), "earlier\n") << c.args;  // nothing replaced
    EXPECT_FALSE(std::filesystem::exists("out.html")) << c.args;
  }
  for (const std::string& f : d.files()) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

}  // namespace
