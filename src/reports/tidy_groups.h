#pragma once
// What the statistics CSV, the pairs CSV and the summary page share: the four
// variables with their names and units, and the local times of hours, days
// and the period.
#include <cstdint>
#include <string>

#include "core/settings.h"
#include "stats/pool_stats.h"

namespace vz {

struct TidyVariable {
  Quantity quantity;  // its statistics in a PoolStats
  const char* name;   // CSV name: wind_speed, ...
  const char* unit;   // m/s, deg, K, %
  const char* title;  // as the page names it
  bool has_rmse;      // direction has no RMSE and no index of agreement
};

inline constexpr TidyVariable kTidyVariables[] = {
    {&PoolStats::s, "wind_speed", "m/s", "Wind speed", true},
    {&PoolStats::d, "wind_direction", "deg", "Wind direction", false},
    {&PoolStats::t, "temperature", "K", "Temperature", true},
    {&PoolStats::q, "relative_humidity", "%", "Relative humidity", true},
};

// A pool with at least one observed speed, temperature or humidity.
bool has_observation(const PoolStats& r);

// A statistic as the tidy outputs carry it: -999 (missing) and values that are
// not numbers have no value.
bool has_value(float v);

// The local time of a YYYYJJJHH stamp, with the run's offset (put_iso_hour).
std::string stamp_time(const General& g, int32_t stamp);
// The local time of hour 0..23 of day index 1..nday of the period.
std::string day_hour_time(const General& g, int day_index, int hour);

}  // namespace vz
