#pragma once
// Checks of the paired values for mistakes that still give plausible-looking
// statistics: observation times in local time or the time zone's sign wrong
// (the diurnal cycles lag), a wrong wind speed or temperature unit (the
// period means are too far apart), and a run in which nothing is paired.
// They read the store after the sampling and only warn: no report, console
// line, stop or exit status depends on them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "core/warnings.h"
#include "stats/store.h"

namespace vz {

// The kinds of warning of these checks (each limited apart).
inline constexpr std::string_view kWarnDiurnalLag = "diurnal cycle lagged";
inline constexpr std::string_view kWarnSpeedUnit = "wind speed unit";
inline constexpr std::string_view kWarnTemperatureUnit = "temperature unit";
inline constexpr std::string_view kWarnNothingPaired = "nothing paired";

// The limits of the checks, as the README's table of warnings gives them.
struct PairCheckLimits {
  int lag_days = 3;               // days with temperature pairs (every hour of the day needs some)
  int lag_from = 2;               // hours of lag that warn
  double lag_correlation = 0.8;   // the best lag's correlation must be above this
  double lag_margin = 0.1;        // and at least this above the correlation at lag 0
  double cycle_range = 1.0;       // K from lowest to highest hour, both cycles
  double speed_high = 1.8;        // ratio of mean observed to mean predicted speed
  double speed_low = 0.55;
  double temperature_gap = 10.0;  // K between the mean observed and predicted temperature
  int64_t least_pairs = 24;       // pairs the speed and temperature means need
};

// What the checks take from the store: period sums over the pairs in double,
// in a fixed order (each hour over its sites, then the hours of a day, then
// the days), so that the same store always gives the same digits.
struct PairSums {
  // Wind speed (from u and v as uv2spdr gives it) and temperature over the
  // pairs whose observed and predicted values are both valid values.
  double speed_obs = 0, speed_prd = 0, temperature_obs = 0, temperature_prd = 0;
  int64_t speed_pairs = 0, temperature_pairs = 0;
  // By hour slot (1-based as the store: slot h is local hour h - 1), index h - 1:
  // the temperature sums over the pairs and their count.
  std::vector<double> hour_obs, hour_prd;
  std::vector<int64_t> hour_pairs;
  int64_t temperature_days = 0;  // days of the period with a temperature pair
  // Station-hours with an observed value; of them, those whose hour a model
  // file gives and those with a predicted value of any quantity; station-hours
  // with a predicted value; observed values with a predicted value of the same
  // quantity (wind: u and v both).
  int64_t observed = 0, observed_in_model_hours = 0, observed_with_prediction = 0;
  int64_t predicted = 0, paired = 0;
};

// The sums of the store's nsite, mxhr and nday of general, the days side by
// side. A store of other extents gives empty sums.
PairSums sum_pairs(const General& general, const StatFields& st);

// The four checks on the sums (each warns at most once).
void warn_pair_mistakes(const PairSums& sums, Warnings& warnings,
                        const PairCheckLimits& limits = PairCheckLimits());

// Both: the driver's call after the sampling.
void warn_pair_mistakes(const General& general, const StatFields& st, Warnings& warnings);

}  // namespace vz
