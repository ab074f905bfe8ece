/*
 * Holds the table of benchmark rows to figures written out here, then tries the verdict of each
 * criterion at its limit and one float to either side. Both tests walk kBenchmarks, where a row
 * has an optional criterion for simple and for complex terrain. The second test takes its limits
 * from that table, so it is the first that pins the figures themselves.
 */
#include "reports/benchmarks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vz {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Every limit, as published: the row's statistic, its bound and the figure.
struct Published {
  const char* variable;
  const char* metric;
  const char* simple;   // criterion_html of the simple terrain benchmark, or ""
  const char* complex;  // of the complex terrain one, or ""
};

TEST(Benchmarks, ThePublishedFigures) {
  const Published published[] = {
      {"Wind speed", "RMSE", "&le; 2 m/s", "&le; 2.5 m/s"},
      {"Wind speed", "Bias", "within &plusmn;0.5 m/s", "within &plusmn;1.5 m/s"},
      {"Wind speed", "IOA", "&ge; 0.6", ""},
      {"Wind direction", "Gross error", "&le; 30 deg", "&le; 55 deg"},
      {"Wind direction", "Bias", "within &plusmn;10 deg", "within &plusmn;10 deg"},
      {"Temperature", "Gross error", "&le; 2 K", "&le; 3.5 K"},
      {"Temperature", "Bias", "within &plusmn;0.5 K", "within &plusmn;2 K"},
      {"Temperature", "IOA", "&ge; 0.8", ""},
      {"Mixing ratio", "Gross error", "&le; 2 g/kg", "&le; 2 g/kg"},
      {"Mixing ratio", "Bias", "within &plusmn;1 g/kg", "within &plusmn;0.8 g/kg"},
      {"Mixing ratio", "IOA", "&ge; 0.6", ""},
  };
  // Rows are matched by position, so their order counts too. A difference in length has to stop
  // the test here, since the loop indexes both arrays with one k.
  ASSERT_EQ(std::size(kBenchmarks), std::size(published));
  for (std::size_t k = 0; k < std::size(published); ++k) {
    const BenchmarkRow& row = kBenchmarks[k];
    const Published& p = published[k];
    EXPECT_EQ(std::string(row.variable) + " " + row.metric,
              std::string(p.variable) + " " + p.metric);
    // A row without a criterion has to meet "" here: wind speed IOA has 0.6 for simple terrain and
    // none for complex.
    EXPECT_EQ(row.simple ? criterion_html(*row.simple, row.unit) : "", p.simple) << k;
    EXPECT_EQ(row.complex ? criterion_html(*row.complex, row.unit) : "", p.complex) << k;
  }
  // No benchmark for humidity: the published ones are for mixing ratio.
  for (const BenchmarkRow& row : kBenchmarks) EXPECT_NE(row.stat.quantity, &TidyPool::q);
}

TEST(Benchmarks, VerdictsAtAndAroundEveryLimit) {
  for (const BenchmarkRow& row : kBenchmarks) {
    for (const std::optional<Criterion>& c : {row.simple, row.complex}) {
      if (!c) continue;
      const std::string what = std::string(row.variable) + " " + row.metric + " " +
                               criterion_html(*c, row.unit);
      const float at = c->limit;
      // The adjacent floats: for a limit of 2 about 1.9999999 and 2.0000002, so even a tiny
      // tolerance in judge would show.
      const float above = std::nextafter(at, kInf), below = std::nextafter(at, -kInf);
      // The limit itself is within.
      EXPECT_EQ(judge(*c, at), Verdict::within) << what;
      switch (c->bound) {
        case Bound::at_most:
          EXPECT_EQ(judge(*c, below), Verdict::within) << what;
          EXPECT_EQ(judge(*c, above), Verdict::outside) << what;
          EXPECT_EQ(judge(*c, 0.0f), Verdict::within) << what;
          break;
        case Bound::at_least:
          EXPECT_EQ(judge(*c, above), Verdict::within) << what;
          EXPECT_EQ(judge(*c, below), Verdict::outside) << what;
          EXPECT_EQ(judge(*c, 1.0f), Verdict::within) << what;
          EXPECT_EQ(judge(*c, -0.5f), Verdict::outside) << what;
          break;
        case Bound::plus_minus:
          EXPECT_EQ(judge(*c, below), Verdict::within) << what;
          EXPECT_EQ(judge(*c, above), Verdict::outside) << what;
          EXPECT_EQ(judge(*c, -at), Verdict::within) << what;
          EXPECT_EQ(judge(*c, -below), Verdict::within) << what;
          // A check of the upper side alone would let this through: for 0.5, the float just beyond
          // -0.5 must fail.
          EXPECT_EQ(judge(*c, -above), Verdict::outside) << what;
          EXPECT_EQ(judge(*c, 0.0f), Verdict::within) << what;
          break;
      }
      // No value, no verdict.
      EXPECT_EQ(judge(*c, -999.0f), Verdict::no_value) << what;
      // NaN fails every ordered comparison and -999 would pass a plain at_most, so judge has to
      // sort out both before it looks at the bound.
      EXPECT_EQ(judge(*c, std::nanf("")), Verdict::no_value) << what;
    }
  }
}

}  // namespace
}  // namespace vz
