#include "reports/compare_charts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vz {
namespace {

// The cx and cy of the circle whose title begins with `title`.
std::pair<float, float> circle_at(const std::string& svg, const std::string& title) {
  const std::size_t t = svg.find("<title>" + title);
  EXPECT_NE(t, std::string::npos) << title;
  const std::size_t c = svg.rfind("<circle", t);
  auto number = [&](const char* name) {
    const std::size_t at = svg.find(name, c);
    return std::strtof(svg.c_str() + at + std::string(name).size(), nullptr);
  };
  return {number(" cx=\""), number(" cy=\"")};
}

TEST(TaylorChart, PointsSitAtTheirDeviationAndCorrelation) {
  std::string svg;
  taylor_svg(svg, "Temperature",
             {{"same", "#0072b2", 1.0, 1.0, 10},
              {"flat", "#d55e00", 1.0, 0.0, 10},
              {"half", "#009e73", 0.5, 1.0, 10}});
  const auto observed = circle_at(svg, "observed");
  const auto same = circle_at(svg, "same");
  const auto flat = circle_at(svg, "flat");
  const auto half = circle_at(svg, "half");
  // A perfect prediction is the observations' point.
  EXPECT_FLOAT_EQ(same.first, observed.first);
  EXPECT_FLOAT_EQ(same.second, observed.second);
  // No correlation: straight up from the origin, as far as the observed point is along.
  const float origin_x = half.first - (observed.first - half.first);
  EXPECT_NEAR(flat.first, origin_x, 0.11f);
  EXPECT_NEAR(observed.second - flat.second, observed.first - origin_x, 0.11f);
  // Half the deviation, halfway along the x axis.
  EXPECT_FLOAT_EQ(half.second, observed.second);
  // A quarter circle without negative correlations; the half circle with one.
  EXPECT_EQ(svg.find(">-0.2<"), std::string::npos);
  std::string wide;
  taylor_svg(wide, "Wind speed", {{"anti", "#0072b2", 0.8, -0.5, 10}});
  EXPECT_NE(wide.find(">-0.2<"), std::string::npos);
  const auto anti = circle_at(wide, "anti");
  EXPECT_LT(anti.first, circle_at(wide, "observed").first - 0.8f * 240 / 1.5f);
}

TEST(LabelCharts, OneLineAndOneLegendEntryPerLabelWithGaps) {
  std::string svg;
  const float M = -999.0f;
  label_lines_svg(svg, "Temperature", "K", {"h0", "h1", "h2", "h3"}, {0, 2}, {"00", "02"},
                  {{"a", label_colour(0), nullptr, {290, 291, M, 292}},
                   {"b", label_colour(1), "5 3", {M, M, M, M}}},
                  false);
  // Label a: a run of two hours and a lone one (a dot); label b has no path.
  std::size_t paths = 0;
  for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1))
    ++paths;
  EXPECT_EQ(paths, 1u);
  EXPECT_NE(svg.find("h0"), std::string::npos);
  EXPECT_NE(svg.find(">a</text>"), std::string::npos);
  EXPECT_NE(svg.find(">b</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>a h3: 292.00 K</title>"), std::string::npos);
  EXPECT_NE(std::string(label_colour(0)), std::string(label_colour(1)));
}

}  // namespace
}  // namespace vz
