#include "reports/page_charts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"
#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// The d attribute of the first path drawn in `colour`.
std::string path_of(const std::string& svg, const std::string& colour) {
  const std::size_t at = svg.find("stroke=\"" + colour + "\" d=\"");
  if (at == std::string::npos) return "";
  const std::size_t d = svg.find(" d=\"", at) + 4;
  return svg.substr(d, svg.find('"', d) - d);
}

// 24 hours of one day, every statistic 1.5 over 6 pairs of 8 observations.
struct Hours {
  std::vector<TidyPool> pools;
  HourAxis axis;
  explicit Hours(int count = 24) : pools(std::size_t(count)) {
    for (int k = 0; k < count; ++k) {
      TidyPool& r = pools[std::size_t(k)];
      r = vztest::every_statistic(1.5f);
      for (QuantityStats* q : {&r.s, &r.d, &r.t, &r.q}) {
        q->n_obs = 8;
        q->n_pairs = 6;
      }
      std::string hour;
      put_int(hour, k % 24, 2, 2);
      axis.times.push_back("2008-07-01T" + hour + ":00-05:00");
      axis.hour_of_day.push_back(k % 24);
      if (k % 24 == 0) {
        axis.day_starts.push_back(k);
        axis.day_labels.push_back("07-01");
      }
    }
    for (const TidyPool& r : pools) axis.hours.push_back(&r);
  }
  std::string svg(int variable) const {
    std::string out;
    time_series_svg(out, axis, kTidyVariables[variable]);
    return out;
  }
};

constexpr const char* kObserved = "#222222";
constexpr const char* kPredicted = "#d95f02";
constexpr const char* kBias = "#1b9e77";
constexpr const char* kRmse = "#7570b3";

TEST(TimeSeriesChart, GapsWhereAnHourHasNoPairs) {
  Hours h;
  h.pools[6].s.n_pairs = 0;  // observed, but nothing predicted
  h.pools[12].s.n_pairs = 0;
  h.pools[12].s.n_obs = 0;
  h.pools[20].s.rmse = M;  // fewer than three pairs: RMSE alone breaks
  const std::string svg = h.svg(0);
  // Means, bias: hours 0-5, 7-11, 13-23. RMSE: also broken at 20.
  for (const char* colour : {kObserved, kPredicted, kBias}) {
    const std::string d = path_of(svg, colour);
    EXPECT_EQ(count(d, "M"), 3) << colour << " " << d;
    EXPECT_EQ(count(d, "L"), 22 - 3) << colour << " " << d;
  }
  const std::string rmse = path_of(svg, kRmse);
  EXPECT_EQ(count(rmse, "M"), 4) << rmse;
  EXPECT_EQ(count(rmse, "L"), 21 - 4) << rmse;
  // Every hour's title, the gap hours' counts included.
  EXPECT_EQ(count(svg, "<title>"), 24);
  EXPECT_NE(svg.find("<title>2008-07-01T06:00-05:00: observed 1.50 m/s (n=8), predicted 1.50 "
                     "m/s (n=0), bias 1.50 m/s (n=0), RMSE 1.50 m/s (n=0)</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>2008-07-01T20:00-05:00: observed 1.50 m/s (n=8), predicted 1.50 "
                     "m/s (n=6), bias 1.50 m/s (n=6), RMSE n/a (n=6)</title>"),
            std::string::npos);
}

TEST(TimeSeriesChart, LoneHourIsADotAndNoPairsNoPath) {
  Hours h;
  for (int k = 0; k < 24; ++k)
    if (k != 9) h.pools[std::size_t(k)].t.n_pairs = 0;
  const std::string svg = h.svg(2);
  const std::string d = path_of(svg, kObserved);
  EXPECT_EQ(count(d, "M"), 1) << d;
  EXPECT_EQ(d.substr(d.size() - 2), "h0") << d;

  for (PoolStats& r : h.pools) r.q.n_pairs = 0;
  const std::string empty = h.svg(3);
  EXPECT_EQ(count(empty, "<path"), 0);
  EXPECT_EQ(count(empty, "<title>"), 24);
  // Without hover titles, nothing but the lines.
  h.axis.hover = false;
  EXPECT_EQ(count(h.svg(0), "<title>"), 0);
}

TEST(SoccerChart, BoxesOfBothBenchmarksAndAPointPerDay) {
  PoolStats day1 = vztest::every_statistic(0.0f), day2 = day1, period = day1;
  day1.t.bias = -0.25f;
  day1.t.err = 1.0f;
  day1.t.n_pairs = 40;
  day2.t.bias = 3.0f;  // beyond both boxes: the axes widen to show it
  day2.t.err = 3.25f;
  day2.t.n_pairs = 35;
  period.t.bias = 1.375f;
  period.t.err = 2.125f;
  period.t.n_pairs = 75;
  PoolStats no_pairs = vztest::every_statistic(M);
  const std::vector<SoccerPoint> days = {
      {"2008-07-01", &day1.t}, {"2008-07-02", &day2.t}, {"2008-07-03", &no_pairs.t}};
  std::string svg;
  soccer_svg(svg, "Temperature", "K", kBenchmarks[6], kBenchmarks[5], days, period.t);
  EXPECT_EQ(count(svg, "<circle"), 2);  // the day without pairs has no point
  EXPECT_NE(svg.find("<title>2008-07-01: bias -0.25 K (n=40), gross error 1.00 K (n=40)</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>2008-07-02: bias 3.00 K (n=35), gross error 3.25 K (n=35)</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("<title>Whole period: bias 1.38 K (n=75), gross error 2.13 K (n=75)</title>"),
            std::string::npos);
  // Two boxes, the complex terrain one (dashed) first: bias within +/-2 K,
  // gross error up to 3.5 K; the simple one +/-0.5 K and 2 K. Widths and
  // heights in proportion, both standing on zero error.
  std::vector<std::array<float, 4>> boxes;  // x, y, width, height
  for (std::size_t at = svg.find("<rect fill=\"none\" stroke-width=\"1.5\""); at != std::string::npos;
       at = svg.find("<rect fill=\"none\" stroke-width=\"1.5\"", at + 1)) {
    const std::string rect = svg.substr(at, svg.find("/>", at) - at);
    std::array<float, 4> b{};
    const char* names[4] = {" x=\"", " y=\"", " width=\"", " height=\""};
    for (int k = 0; k < 4; ++k) b[std::size_t(k)] = std::stof(rect.substr(rect.find(names[k]) + std::strlen(names[k])));
    boxes.push_back(b);
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(count(svg, "stroke-dasharray=\"6 3\""), 1);
  EXPECT_NEAR(boxes[1][2] / boxes[0][2], 0.5f / 2.0f, 0.01f);
  EXPECT_NEAR(boxes[1][3] / boxes[0][3], 2.0f / 3.5f, 0.01f);
  EXPECT_NEAR(boxes[0][1] + boxes[0][3], boxes[1][1] + boxes[1][3], 0.11f);
  // Centred on zero bias.
  EXPECT_NEAR(boxes[0][0] + boxes[0][2] / 2, boxes[1][0] + boxes[1][2] / 2, 0.11f);
}

TEST(StationMap, ColouredByBiasWithTheStationsCounts) {
  QuantityStats low, high, zero, none;
  low.bias = -2.0f;
  low.n_pairs = 10;
  high.bias = 2.0f;
  high.n_pairs = 12;
  zero.bias = 0.0f;
  zero.n_pairs = 3;
  none.bias = M;
  const std::vector<MapStation> stations = {{"LOW", 40.0f, -97.0f, &low},
                                            {"HIGH", 41.0f, -96.0f, &high},
                                            {"ZERO", 40.5f, -96.5f, &zero},
                                            {"NONE<", 40.2f, -96.2f, &none}};
  std::string svg;
  station_map_svg(svg, "Temperature", "K", stations);
  // Blue at the low end, red at the high end, white in the middle, a dashed
  // ring without pairs; names escaped.
  EXPECT_NE(svg.find("fill=\"#2166ac\"><title>LOW: bias -2.00 K (n=10)</title>"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#b2182b\"><title>HIGH: bias 2.00 K (n=12)</title>"), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#f7f7f7\"><title>ZERO: bias 0.00 K (n=3)</title>"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray=\"2 2\"><title>NONE&lt;: bias n/a (n=0)</title>"),
            std::string::npos);
  EXPECT_NE(svg.find(">+2.00<"), std::string::npos);
  EXPECT_NE(svg.find(">-2.00<"), std::string::npos);
}

TEST(PageText, Rounded) {
  EXPECT_EQ(stat_text(M), "n/a");
  EXPECT_EQ(stat_text(0.125f), "0.13");
  EXPECT_EQ(stat_text(0.9634f, decimals_of(&QuantityStats::ioa)), "0.963");
}

}  // namespace
}  // namespace vz
