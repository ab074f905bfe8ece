#include "reports/pair_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/missing.h"
#include "reports/page_charts.h"
#include "test_support.h"

namespace vz {
namespace {

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// The wind (towards east, towards north) of a speed from a direction.
std::array<float, 2> wind_from(double direction, double speed) {
  const double a = direction * std::acos(-1.0) / 180.0;
  return {float(-speed * std::sin(a)), float(-speed * std::cos(a))};
}

TEST(WindRose, SectorsAndClassesAtTheirEdges) {
  struct Case {
    float direction;
    int sector;
  } sectors[] = {{0.0f, 0},      {11.24f, 0},  {11.25f, 1},   {22.5f, 1},   {33.74f, 1},
                 {90.0f, 4},     {180.0f, 8},  {270.0f, 12},  {348.74f, 15}, {348.75f, 0},
                 {359.99f, 0},   {360.0f, 0}};
  for (const Case& c : sectors) EXPECT_EQ(rose_sector(c.direction), c.sector) << c.direction;
  struct Speed {
    float speed;
    int cls;
  } speeds[] = {{0.5f, 0}, {1.99f, 0}, {2.0f, 1}, {3.9f, 1}, {4.0f, 2},
                {6.0f, 3}, {7.99f, 3}, {8.0f, 4}, {30.0f, 4}};
  for (const Speed& s : speeds) EXPECT_EQ(rose_class(s.speed), s.cls) << s.speed;
}

TEST(WindRose, CountsOfAHandWorkedSetOfWinds) {
  // Three from the north at 3 m/s, one from north-north-east at 9 m/s, two
  // from the east at 5 m/s, one from the south-west at 1 m/s, two calms
  // (0.2 m/s and still air) and one wind without its v component.
  std::vector<float> u, v;
  const auto add = [&](double direction, double speed) {
    const std::array<float, 2> w = wind_from(direction, speed);
    u.push_back(w[0]);
    v.push_back(w[1]);
  };
  for (int k = 0; k < 3; ++k) add(0.0, 3.0);
  add(22.5, 9.0);
  add(90.0, 5.0);
  add(92.0, 5.5);
  add(225.0, 1.0);
  add(120.0, 0.2);
  u.push_back(0.0f);
  v.push_back(0.0f);
  u.push_back(2.0f);
  v.push_back(kMissing);
  const WindRose r = wind_rose(u, v);
  EXPECT_EQ(r.total, 9);
  EXPECT_EQ(r.calms, 2);
  std::array<std::array<int64_t, kRoseClasses>, kRoseSectors> expected{};
  expected[0][1] = 3;   // N, 2-4 m/s
  expected[1][4] = 1;   // NNE, 8+ m/s
  expected[4][2] = 2;   // E, 4-6 m/s
  expected[10][0] = 1;  // SW, 0.5-2 m/s
  EXPECT_EQ(r.counts, expected);
}

TEST(WindRose, ChartGivesEverySectorItsShare) {
  std::vector<float> u, v;
  for (int k = 0; k < 4; ++k) {
    const std::array<float, 2> w = wind_from(90.0, 3.0);
    u.push_back(w[0]);
    v.push_back(w[1]);
  }
  std::string out;
  wind_roses_svg(out, wind_rose(u, v), wind_rose({0.0f}, {0.0f}));
  EXPECT_EQ(count(out, "<svg "), 1);
  EXPECT_NE(out.find("<title>observed, from 90.0 deg, 2 to 4 m/s: 4 hours</title>"),
            std::string::npos);
  EXPECT_NE(out.find("calm (below 0.5 m/s): 100.0 %, n=1"), std::string::npos);
  EXPECT_NE(out.find("calm (below 0.5 m/s): 0.0 %, n=4"), std::string::npos);
}

TEST(SoccerReach, GrowsToHoldPointsOutsideTheBoxes) {
  struct Case {
    std::vector<std::array<float, 2>> points;
    float bias, error;
  } cases[] = {
      {{}, 1.875f, 3.125f},                          // the boxes and a quarter more
      {{{0.5f, 1.0f}, {-1.0f, 2.0f}}, 1.875f, 3.125f},  // points inside leave it
      {{{-4.0f, 1.0f}}, 4.32f, 3.125f},              // a bias of either sign by its size
      {{{0.2f, 10.0f}, {3.0f, 0.5f}}, 3.24f, 10.8f},   // each axis by its own widest point
  };
  for (const Case& c : cases) {
    const SoccerReach r = soccer_reach(1.5f, 2.5f, c.points);
    EXPECT_FLOAT_EQ(r.bias, c.bias);
    EXPECT_FLOAT_EQ(r.error, c.error);
  }
}

TEST(SoccerPlot, ThePointOutsideIsInsideTheFrameAndThePeriodIsLabelled) {
  const BenchmarkRow& bias = kBenchmarks[4];   // wind direction bias, +/-10
  const BenchmarkRow& error = kBenchmarks[3];  // gross error, <= 30 and 55
  QuantityStats far = vztest::every_statistic(0.0f).d, period = far;
  far.n_pairs = period.n_pairs = 5;
  far.bias = -50.0f;
  far.err = 120.0f;
  period.bias = 4.0f;
  period.err = 20.0f;
  std::string out;
  soccer_svg(out, "Wind direction", "deg", bias, error, {{"2008-07-01", &far}}, period);
  // The frame is x 54..294, y 30..262: the far day's circle lies within it.
  const std::size_t at = out.find("<circle");
  ASSERT_NE(at, std::string::npos);
  const float cx = std::stof(out.substr(out.find("cx=\"", at) + 4));
  const float cy = std::stof(out.substr(out.find("cy=\"", at) + 4));
  EXPECT_GE(cx, 54.0f);
  EXPECT_LE(cx, 294.0f);
  EXPECT_GE(cy, 30.0f);
  EXPECT_LE(cy, 262.0f);
  // The period's label, to the left of a positive bias.
  EXPECT_NE(out.find("text-anchor=\"end\" class=\"label\">period</text>"), std::string::npos)
      << out;
}

TEST(DailySeries, SwitchesPast62Days) {
  EXPECT_FALSE(daily_series(1));
  EXPECT_FALSE(daily_series(62));
  EXPECT_TRUE(daily_series(63));
  EXPECT_TRUE(daily_series(366));
}

// A store of three sites over one day with temperatures and winds at some.
struct PairsCase {
  vztest::SmallRun run = vztest::small_run(3, 1);
  PairsCase() {
    // Site 1 hour 1: both sides; site 2 hour 1: observed only; site 3 hour
    // 2: both.
    set(1, 1, {3.0f, 4.0f, 280.0f, 50.0f}, {0.0f, 2.0f, 281.0f, 60.0f});
    set(2, 1, {1.0f, 0.0f, 290.0f, 40.0f}, {kMissing, kMissing, kMissing, kMissing});
    set(3, 2, {0.0f, -1.0f, 270.0f, kMissing}, {6.0f, 8.0f, 272.0f, 55.0f});
  }
  void set(int n, int h, std::array<float, 4> obs, std::array<float, 4> prd) {
    PairedSet<float> v;
    for (std::size_t k = 0; k < 4; ++k) v[k] = obs[k], v[k + 4] = prd[k];
    set_paired(run.stat, n, h, 1, v);
  }
};

TEST(ScatterData, TakesEveryStationHourWithBothSides) {
  const PairsCase c;
  const ScatterData speed = scatter_data(c.run.stat, kTidyVariables[0]);
  using Points = std::vector<std::array<float, 2>>;
  EXPECT_EQ(speed.pairs, 2);
  EXPECT_EQ(speed.points, (Points{{5.0f, 2.0f}, {1.0f, 10.0f}}));
  const ScatterData t = scatter_data(c.run.stat, kTidyVariables[2]);
  EXPECT_EQ(t.points, (Points{{280.0f, 281.0f}, {270.0f, 272.0f}}));
  // Both sides' range, padded by 6 % of it.
  EXPECT_FLOAT_EQ(t.lo, 270.0f - 0.66f);
  EXPECT_FLOAT_EQ(t.hi, 281.0f + 0.66f);
  EXPECT_EQ(scatter_data(c.run.stat, kTidyVariables[3]).points, (Points{{50.0f, 60.0f}}));
  EXPECT_EQ(scatter_data(c.run.stat, kTidyVariables[1]).pairs, 0);
}

TEST(Scatter, DrawsPointsUpToItsLimitThenADensityGrid) {
  // 10 stations over 17 days: 4,080 station-hours, of which the first n
  // have a temperature pair.
  for (const std::size_t n : {std::size_t(3), kScatterPointsAtMost, kScatterPointsAtMost + 1}) {
    vztest::SmallRun run = vztest::small_run(10, 17);
    std::size_t k = 0;
    for (int d = 1; d <= 17 && k < n; ++d)
      for (int h = 1; h <= 24 && k < n; ++h)
        for (int s = 1; s <= 10 && k < n; ++s, ++k)
          set_paired(run.stat, s, h, d,
                     {kMissing, kMissing, 270.0f + float(k % 17), kMissing, kMissing, kMissing,
                      270.0f + float(k % 13), kMissing});
    const ScatterData data = scatter_data(run.stat, kTidyVariables[2]);
    EXPECT_EQ(data.pairs, int64_t(n));
    std::string out;
    scatter_svg(out, kTidyVariables[2], data);
    const bool grid = n > kScatterPointsAtMost;
    EXPECT_EQ(count(out, "<circle"), grid ? 0 : int(n)) << n;
    EXPECT_EQ(count(out, " pairs</title></rect>") > 0, grid) << n;
    if (grid) {
      // Every pair lands in one cell: the cells' counts add up to the pairs.
      int64_t sum = 0;
      for (std::size_t at = out.find("<title>"); at != std::string::npos;
           at = out.find("<title>", at + 1))
        sum += std::stoll(out.substr(at + 7));
      EXPECT_EQ(sum, int64_t(n));
    }
  }
}

TEST(WindRose, PairedRosesTakeOnlyHoursWithBothWinds) {
  const PairsCase c;  // winds at site 1 hour 1 and site 3 hour 2; site 2 observed only
  const PairedRoses roses = paired_wind_roses(c.run.stat);
  const WindRose &observed = roses.observed, &predicted = roses.predicted;
  EXPECT_EQ(observed.total, 2);
  EXPECT_EQ(predicted.total, 2);
  // Observed (3, 4): from 216.9 deg at 5 m/s; (0, -1): from the north at 1 m/s.
  EXPECT_EQ(observed.counts[10][2], 1);
  EXPECT_EQ(observed.counts[0][0], 1);
  // Predicted (0, 2): from the south at 2 m/s; (6, 8): from 216.9 deg at 10 m/s.
  EXPECT_EQ(predicted.counts[8][1], 1);
  EXPECT_EQ(predicted.counts[10][4], 1);
}

TEST(TaylorOfVariables, APerfectPredictionSitsOnTheObservations) {
  vztest::SmallRun run = vztest::small_run(2, 1);
  for (int h = 1; h <= 24; ++h)
    for (int n = 1; n <= 2; ++n) {
      const float t = 280.0f + float(h) + float(n);
      // Temperature exact, humidity twice as spread and turned over.
      set_paired(run.stat, n, h, 1,
                 {1.0f, 1.0f, t, 50.0f + float(h), 1.0f, 2.0f, t, 100.0f - 2.0f * float(h)});
    }
  std::vector<VariableSpread> spreads;
  for (const TidyVariable& v : kTidyVariables) spreads.push_back(scatter_data(run.stat, v).spread);
  std::string out;
  variables_taylor_svg(out, spreads);
  EXPECT_NE(out.find("Temperature: standard deviation 1.000 of the observed, correlation 1.000 "
                     "(n=48)"),
            std::string::npos);
  EXPECT_NE(out.find("Relative humidity: standard deviation 2.000 of the observed, correlation "
                     "-1.000 (n=48)"),
            std::string::npos);
  // The speeds do not vary: no mark for them.
  EXPECT_EQ(out.find("Wind speed:"), std::string::npos);
}

TEST(StationMap, FixedScaleAndTheGridOutline) {
  QuantityStats inside = vztest::every_statistic(0.25f).t, beyond = inside;
  inside.n_pairs = beyond.n_pairs = 4;
  beyond.bias = -3.0f;
  const std::vector<MapStation> stations = {{"A", 40.0f, -97.0f, &inside, 10.0f, 10.0f},
                                            {"B", 40.1f, -96.9f, &beyond, 30.0f, 20.0f}};
  const MapGrid grid{0.0f, 0.0f, 40.0f, 40.0f};
  std::string out;
  station_map_svg(out, "Temperature", "K", stations, 0.5f, &grid);
  // 0.25 of 0.5: bin 6 of 9; -3 clamps to the first.
  EXPECT_NE(out.find("fill=\"#f4a582\"><title>A: bias 0.25 K (n=4)"), std::string::npos);
  EXPECT_NE(out.find("fill=\"#2166ac\"><title>B: bias -3.00 K (n=4)"), std::string::npos);
  EXPECT_NE(out.find("\xE2\x89\xA4 -0.50</text>"), std::string::npos);
  EXPECT_NE(out.find("\xE2\x89\xA5 +0.50</text>"), std::string::npos);
  EXPECT_NE(out.find(">model grid</text>"), std::string::npos);
  // Without a fixed scale the largest bias sets it, and there is no grid.
  std::string free;
  station_map_svg(free, "Temperature", "K", stations);
  EXPECT_NE(free.find(">+3.00</text>"), std::string::npos);
  EXPECT_EQ(free.find("model grid"), std::string::npos);
}

}  // namespace
}  // namespace vz
