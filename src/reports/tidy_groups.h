#pragma once
// What the statistics CSV, the pairs CSV and the summary page share: the four
// variables with their names and units, and the local times of hours, days
// and the period.
#include <cstdint>
#include <string>

#include "core/settings.h"
#include "stats/bootstrap.h"
#include "stats/pool_stats.h"
#include "stats/tidy_pool.h"

namespace vz {

struct TidyVariable {
  TidyQuantity quantity;  // its statistics in a TidyPool
  const char* name;   // CSV name: wind_speed, ...
  const char* unit;   // m/s, deg, K, %
  const char* title;  // as the page names it
  bool direction;     // the wind direction: only the metrics marked for it apply
  ExtraStats TidyPool::*extra;  // its added metrics in a TidyPool
  bool intervals;               // it has bootstrap intervals (--bootstrap)
};

inline constexpr TidyVariable kTidyVariables[] = {
    {&TidyPool::s, "wind_speed", "m/s", "Wind speed", false, &TidyPool::xs, true},
    {&TidyPool::d, "wind_direction", "deg", "Wind direction", true, &TidyPool::xd, true},
    {&TidyPool::t, "temperature", "K", "Temperature", false, &TidyPool::xt, true},
    {&TidyPool::q, "relative_humidity", "%", "Relative humidity", false, &TidyPool::xq, true},
    {&TidyPool::m, "mixing_ratio", "g/kg", "Mixing ratio", false, &TidyPool::xm, true},
};

// The wind vector: its own row after the variables of every group in the
// statistics CSV and in the page's period table, with only the RMSE of the
// vector difference (from the u and v pairs) and its counts.
inline constexpr TidyVariable kWindVector = {
    &TidyPool::w, "wind_vector", "m/s", "Wind vector", false, &TidyPool::xw, false};

// The count a metric is over: every observation, or the pairs.
enum class Counted { observations, pairs };

// The metrics of the tidy outputs, in their order: the statistics CSV's
// columns and the page's period table follow it, and the page's station table
// takes the rows marked for it. A metric is one row here plus its computation
// (a field of QuantityStats set by evaluate_pool); the three fixed reports
// keep their own tables (reports/reports.cpp).
struct TidyMetric {
  Metric metric;       // its value in a QuantityStats
  const char* name;    // CSV column
  const char* title;   // as the page heads its column
  int decimals;        // digits on the page (the CSV gives every value in full)
  bool for_direction;  // it applies to the wind direction too
  Counted counted;     // the count the page shows beside it
  bool per_station;    // a column of the page's station table too
  // Its value in a TidyPool's ExtraStats, for a metric only the tidy outputs
  // have (metric null).
  float ExtraStats::*extra = nullptr;
};

inline constexpr TidyMetric kTidyMetrics[] = {
    {&QuantityStats::mobs, "mean_obs", "Mean observed", 2, true, Counted::observations, false},
    {&QuantityStats::mprd, "mean_prd", "Mean predicted", 2, true, Counted::pairs, false},
    {&QuantityStats::bias, "bias", "Bias", 2, true, Counted::pairs, true},
    {&QuantityStats::err, "gross_error", "Gross error", 2, true, Counted::pairs, true},
    {&QuantityStats::rmse, "rmse", "RMSE", 2, false, Counted::pairs, true},
    {&QuantityStats::rmses, "rmse_systematic", "Systematic RMSE", 2, false, Counted::pairs, false},
    {&QuantityStats::rmseu, "rmse_unsystematic", "Unsystematic RMSE", 2, false, Counted::pairs,
     false},
    {&QuantityStats::ioa, "ioa", "IOA", 3, false, Counted::pairs, true},
    {nullptr, "mean_obs_paired", "Mean observed, pairs", 2, false, Counted::pairs, false,
     &ExtraStats::mobs_paired},
    {nullptr, "sd_obs", "SD observed", 2, false, Counted::pairs, false, &ExtraStats::sd_obs},
    {nullptr, "sd_prd", "SD predicted", 2, false, Counted::pairs, false, &ExtraStats::sd_prd},
    {nullptr, "r", "r", 3, false, Counted::pairs, false, &ExtraStats::r},
    {nullptr, "nmb", "NMB (%)", 1, false, Counted::pairs, false, &ExtraStats::nmb},
    {nullptr, "nme", "NME (%)", 1, false, Counted::pairs, false, &ExtraStats::nme},
};

// The metrics with bootstrap intervals (--bootstrap), named as their columns
// in the table above: the statistics CSV gives <name>_low and <name>_high
// after the metric columns, the page an interval under the metric's value.
struct TidyInterval {
  Interval QuantityIntervals::*interval;
  const char* name;    // the metric's CSV column
  bool for_direction;  // wind direction has it too
};

inline constexpr TidyInterval kTidyIntervals[] = {
    {&QuantityIntervals::bias, "bias", true},
    {&QuantityIntervals::err, "gross_error", true},
    {&QuantityIntervals::rmse, "rmse", false},
    {&QuantityIntervals::ioa, "ioa", false},
    {&QuantityIntervals::r, "r", false},
};

// Whether metric m has values for variable v.
constexpr bool applies(const TidyMetric& m, const TidyVariable& v) {
  return m.for_direction || !v.direction;
}

// The statistics of variable v in pool r.
inline const QuantityStats& quantity_of(const TidyPool& r, const TidyVariable& v) {
  return r.*v.quantity;
}

// The bootstrap intervals of variable v in r; null for one without any.
const QuantityIntervals* intervals_of(const PoolIntervals& r, const TidyVariable& v);

// The value of metric m for variable v in pool r: -999 (missing) where the
// metric does not apply to the variable.
float metric_value(const TidyPool& r, const TidyVariable& v, const TidyMetric& m);

// The page's digits of a metric: those of its row, 2 for one not in the table.
int decimals_of(Metric m);

// A pool with at least one observed speed, temperature or humidity.
bool has_observation(const PoolStats& r);

// A statistic as the tidy outputs carry it: -999 (missing) and values that are
// not numbers have no value.
bool has_value(float v);

// The local time of a YYYYJJJHH stamp, with the run's offset (put_iso_hour).
std::string stamp_time(const General& g, int32_t stamp);
// The local time of hour 0..23 of day index 1..nday of the period.
std::string day_hour_time(const General& g, int day_index, int hour);
// The same hours in UTC without an offset (put_utc_hour), for R.
std::string stamp_time_utc(const General& g, int32_t stamp);
std::string day_hour_time_utc(const General& g, int day_index, int hour);

}  // namespace vz
