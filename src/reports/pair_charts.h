#pragma once
// The summary page's charts drawn from the paired values themselves rather
// than from pooled statistics: the wind roses, the scatter of predicted
// against observed, the Taylor diagram of the variables; and the rules the
// page's other charts follow for long periods and for points off the frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/tidy_groups.h"
#include "stats/pool_stats.h"
#include "stats/store.h"

namespace vz {

// ---- series of long periods ----
// Beyond this many days an hourly series is a solid band: the page draws the
// daily means instead.
inline constexpr int kHourlySeriesDaysAtMost = 62;
// Whether the period's series are drawn as daily means.
constexpr bool daily_series(int days) { return days > kHourlySeriesDaysAtMost; }

// ---- the soccer plot's reach ----
// Half the width (bias) and the height (gross error) a soccer plot shows:
// a quarter beyond the widest benchmark box, and further out to hold every
// point with a margin.
struct SoccerReach {
  float bias, error;
};
// `bias_limit`, `error_limit`: the widest box; `points` the (bias, gross
// error) of every point drawn (those without values left out by the caller).
SoccerReach soccer_reach(float bias_limit, float error_limit,
                         const std::vector<std::array<float, 2>>& points);

// ---- the paired values of one variable ----
// Read in place from the store (a year of thousands of stations is far too
// much to copy): wind speed from the u and v pairs (uv2spdr), a scalar
// variable from the paired arrays named by its pairs CSV columns obs_<name>,
// prd_<name>; none for the wind direction (its chart is the wind rose).

// Up to this many pairs a scatter draws every pair; beyond it, a density grid.
inline constexpr std::size_t kScatterPointsAtMost = 4000;
inline constexpr int kDensityCells = 40;

// One variable's standard deviations and correlation over its pairs, in
// double; `pairs` below 2 or a deviation of 0 leaves it out of the diagram.
struct VariableSpread {
  int64_t pairs = 0;
  double sd_obs = 0.0, sd_prd = 0.0, correlation = 0.0;
};

// What a scatter of one variable draws, and its spread for the Taylor
// diagram: two passes over the store.
struct ScatterData {
  int64_t pairs = 0;
  float lo = 1e30f, hi = -1e30f;  // the range of both sides together, padded
  std::vector<std::array<float, 2>> points;  // (observed, predicted), up to the limit
  // Beyond it: counts[j * kDensityCells + i] of the cell of column i
  // (observed) and row j (predicted) over [lo, hi].
  std::vector<int64_t> counts;
  VariableSpread spread;
};
ScatterData scatter_data(const StatFields& st, const TidyVariable& v);

// ---- wind roses ----
inline constexpr int kRoseSectors = 16;
// The speed classes' lower limits, m/s; below the first is calm, which has no
// direction. The last class is open upwards.
inline constexpr float kRoseClassFrom[] = {0.5f, 2.0f, 4.0f, 6.0f, 8.0f};
inline constexpr int kRoseClasses = int(std::size(kRoseClassFrom));

struct WindRose {
  // counts[sector][class]: sector 0 is centred on north (winds from
  // 348.75 up to 11.25 degrees), then clockwise by 22.5 degrees.
  std::array<std::array<int64_t, kRoseClasses>, kRoseSectors> counts{};
  int64_t calms = 0;  // speeds below the first class
  int64_t total = 0;  // every wind counted, calms included
};
// The sector of a direction the wind comes from, degrees clockwise from north.
int rose_sector(float direction);
// The class of a speed at or above the calm limit.
int rose_class(float speed);
// Counts one wind (u, v) into the rose; a missing component (-999) leaves
// it out.
void add_wind(WindRose& rose, float u, float v);
// The rose of the winds (u, v).
WindRose wind_rose(const std::vector<float>& u, const std::vector<float>& v);
// The roses of the observed and of the predicted winds of every
// station-hour that has both, in one pass over the store.
struct PairedRoses {
  WindRose observed, predicted;
};
PairedRoses paired_wind_roses(const StatFields& st);

// The observed and the predicted winds of every station-hour with both, as
// two roses side by side on one scale (percent of the winds).
void wind_roses_svg(std::string& out, const WindRose& observed, const WindRose& predicted);

// ---- scatter of predicted against observed ----
void scatter_svg(std::string& out, const TidyVariable& v, const ScatterData& data);

// ---- Taylor diagram ----
// One mark per variable of kTidyVariables that has pairs with spread (the
// wind speed, not the direction); `spreads` in the table's order.
void variables_taylor_svg(std::string& out, const std::vector<VariableSpread>& spreads);

}  // namespace vz
