// --calm and --bootstrap on a generated case of 10 days and 20 stations: the
// reports, the console and the control file's pairs file stay as a run
// without them gives them; the tidy outputs change only where the options
// say, and a rerun gives the same bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using vztest::lines_of;
using vztest::run_exe;
using vztest::slurp;

namespace {

// The fields of a CSV record without quoted fields (the generated stations'
// names hold no comma), CR LF ended.
std::vector<std::string> fields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(line.find('"'), std::string::npos) << line;
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, ',')) out.push_back(f);
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

std::vector<std::vector<std::string>> records(const std::string& file) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& l : lines_of(slurp(file))) out.push_back(fields(l));
  return out;
}

// The group columns (scope to unit), the counts, and the interval columns
// that follow the metrics.
constexpr std::size_t kGroupEnd = 9, kPairsColumn = 10, kMetricsEnd = 25;

}  // namespace

TEST(CalmAndBootstrap, ChangeOnlyTheTidyOutputsAndRepeatToTheDigit) {
  vztest::ScratchDir d("e2e_calm_bootstrap");
  ASSERT_EQ(run_exe(VZ_DEMO, ". --days 10 --stations 20").status, 0);
  const char* reports[] = {"out/tarne_hourly.csv", "out/tarne_daily.csv", "out/tarne_station.csv",
                           "out/tarne_pairs.csv"};

  const vztest::ExeResult plain =
      run_exe(VZ_EXE, "demo_tarne.inp --csv out/a.csv --pairs-csv out/a_pairs.csv --html out/a.html");
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<std::string> plain_reports;
  for (const char* r : reports) plain_reports.push_back(slurp(r));

  const std::string with = "demo_tarne.inp --csv out/b.csv --pairs-csv out/b_pairs.csv "
                           "--html out/b.html --calm 1.5 --bootstrap 400";
  const vztest::ExeResult first = run_exe(VZ_EXE, with);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, plain.out);
  EXPECT_EQ(first.err, plain.err);
  for (std::size_t k = 0; k < std::size(reports); ++k)
    EXPECT_EQ(slurp(reports[k]), plain_reports[k]) << reports[k];
  const std::string stats = slurp("out/b.csv"), page = slurp("out/b.html");
  const std::string pairs = slurp("out/b_pairs.csv");
  ASSERT_EQ(run_exe(VZ_EXE, with).status, 0);
  EXPECT_EQ(slurp("out/b.csv"), stats);
  EXPECT_EQ(slurp("out/b.html"), page);
  EXPECT_EQ(slurp("out/b_pairs.csv"), pairs);

  // The pairs CSV: observed speeds below 1.5 m/s lose their observed
  // direction, nothing else changes. Its direction pairs are the period's.
  const auto a_pairs = records("out/a_pairs.csv"), b_pairs = records("out/b_pairs.csv");
  ASSERT_EQ(a_pairs.size(), b_pairs.size());
  int calms = 0, direction_pairs = 0;
  for (std::size_t k = 1; k < a_pairs.size(); ++k) {
    std::vector<std::string> want = a_pairs[k];
    ASSERT_EQ(want.size(), 22u);  // with the mixing ratio, and the stored u and v at the end
    if (!want[8].empty() && std::strtof(want[8].c_str(), nullptr) < 1.5f && !want[10].empty()) {
      want[10] = "";
      ++calms;
    }
    EXPECT_EQ(b_pairs[k], want) << k;
    if (!b_pairs[k][10].empty() && !b_pairs[k][11].empty()) ++direction_pairs;
  }
  EXPECT_GT(calms, 20);

  // The statistics CSV: every row as before up to the intervals, but the
  // direction rows, which count fewer pairs; the period rows have intervals.
  const auto a = records("out/a.csv"), b = records("out/b.csv");
  ASSERT_EQ(a.size(), b.size());
  int period_rows = 0;
  for (std::size_t k = 1; k < a.size(); ++k) {
    ASSERT_EQ(b[k].size(), kMetricsEnd + 10) << k;
    const bool direction = b[k][7] == "wind_direction";
    const bool vector = b[k][7] == "wind_vector";
    const bool period = b[k][0] == "period" || b[k][0] == "station-period";
    for (std::size_t i = 0; i < kGroupEnd; ++i) EXPECT_EQ(b[k][i], a[k][i]) << k;
    if (direction) {
      EXPECT_LE(std::stoi(b[k][kPairsColumn]), std::stoi(a[k][kPairsColumn])) << k;
    } else {
      for (std::size_t i = kGroupEnd; i < kMetricsEnd; ++i) EXPECT_EQ(b[k][i], a[k][i]) << k << " " << i;
    }
    for (std::size_t i = kMetricsEnd; i < b[k].size(); ++i) {
      EXPECT_EQ(a[k][i], "") << k;
      if (!period || vector) {  // the wind vector has no intervals
        EXPECT_EQ(b[k][i], "") << k;
      }
    }
    if (!period) continue;
    ++period_rows;
    if (vector) continue;
    // Bias and gross error intervals hold the row's own value.
    for (std::size_t m : {13u, 14u}) {
      const std::size_t low = kMetricsEnd + 2 * (m - 13);
      ASSERT_FALSE(b[k][low].empty()) << k;
      EXPECT_LE(std::strtof(b[k][low].c_str(), nullptr), std::strtof(b[k][m].c_str(), nullptr));
      EXPECT_GE(std::strtof(b[k][low + 1].c_str(), nullptr), std::strtof(b[k][m].c_str(), nullptr));
    }
    if (b[k][0] == "period" && direction) {
      EXPECT_EQ(std::stoi(b[k][kPairsColumn]), direction_pairs);
    }
  }
  EXPECT_EQ(period_rows, 6 * (1 + 20));  // five variables and the wind vector

  // The page states both choices; without them it says nothing of either.
  EXPECT_NE(page.find("observed wind speeds below 1.5 m/s are calms"), std::string::npos);
  EXPECT_NE(page.find("400 resamples of whole days"), std::string::npos);
  EXPECT_NE(page.find("seed 25"), std::string::npos);
  const std::string plain_page = slurp("out/a.html");
  EXPECT_EQ(plain_page.find("Calm threshold"), std::string::npos);
  EXPECT_EQ(plain_page.find("Bootstrap"), std::string::npos);
}
