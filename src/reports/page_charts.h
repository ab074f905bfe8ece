#pragma once
// The inline SVG charts of the summary page. Each appends one <svg> element;
// every plotted statistic has a <title> with its value and count (shown on
// hover, no script needed).
#include <string>
#include <vector>

#include "core/array.h"
#include "reports/benchmarks.h"
#include "reports/tidy_groups.h"
#include "stats/pool_stats.h"

namespace vz {

namespace chart {
struct Frame;  // reports/chart_parts.h
}

// The hours of the period, in order, with the statistics of each.
struct HourAxis {
  std::vector<const TidyPool*> hours;   // every hour of the period
  std::vector<std::string> times;       // their local times, ISO 8601
  std::vector<int> hour_of_day;         // their local hours, 0..23
  std::vector<int> day_starts;          // the position in `hours` of each day's hour 0
  std::vector<std::string> day_labels;  // the date of each day start, MM-DD
  bool hover = true;                    // a <title> per hour (left out for long periods)
  // What one position of the axis is, for the chart's title: the pools may
  // be days instead of hours (long periods, pair_charts.h).
  const char* each = "each hour";
};

// Mean observed and predicted values of one variable over the hours, and below
// them its bias and RMSE; an hour without pairs leaves a gap.
void time_series_svg(std::string& out, const HourAxis& axis, const TidyVariable& v);

// Bias and RMSE (gross error for direction) of every variable by hour of
// the day; `diurnal` holds the pools of hour slots 1..24.
void diurnal_svg(std::string& out, const Array1<TidyPool>& diurnal);

// One day of a soccer plot.
struct SoccerPoint {
  std::string label;  // the date
  const QuantityStats* q;
};

// A soccer plot's frame: the benchmark boxes (simple terrain solid, complex
// terrain dashed), the ticks, the zero line and the axis titles in unit.
void soccer_frame(std::string& out, const chart::Frame& f, const BenchmarkRow& bias_benchmark,
                  const BenchmarkRow& error_benchmark, const std::string& unit);

// Bias against gross error, one point per day and one for the period, with
// the boxes of the simple and complex terrain benchmarks. `error_benchmark`
// is the row whose upper limit makes the box's height (RMSE for wind speed).
void soccer_svg(std::string& out, const char* title, const char* unit,
                const BenchmarkRow& bias_benchmark, const BenchmarkRow& error_benchmark,
                const std::vector<SoccerPoint>& days, const QuantityStats& period);

// One station of the map.
struct MapStation {
  std::string name;  // without trailing blanks
  float lat, lon;    // degrees north, east
  const QuantityStats* q;  // its period statistics of the mapped variable
  float x = 0, y = 0;      // its place in the grid's plane, km (drawn on a MapGrid)
};

// The model grid's outline in its projection plane, km: the south-west and
// north-east grid points.
struct MapGrid {
  float x0, y0, x1, y1;
};

// The stations by longitude and latitude, each coloured by its period bias.
// With `grid` the map is drawn in the grid's plane instead, with the grid's
// outline. With a `limit` (> 0) the colours run on the fixed scale -limit to
// +limit (beyond it, the end colours); without one the scale is the largest
// bias.
void station_map_svg(std::string& out, const char* title, const char* unit,
                     const std::vector<MapStation>& stations, float limit = 0.0f,
                     const MapGrid* grid = nullptr);

// A statistic as the page shows it, with the decimals of its metric
// (decimals_of, tidy_groups.h); "n/a" without a value.
std::string stat_text(float v, int decimals = 2);

}  // namespace vz
