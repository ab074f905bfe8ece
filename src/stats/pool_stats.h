#pragma once
// The statistics of one pool of samples: eight metrics for each of the four
// quantities. The store keeps one record per hour, per day and per station
// and day; the reports name a statistic as a {quantity, metric} pair.
//
// Classic statistic names are the quantity letter, the metric and the family
// suffix: s speed, d direction, t temperature, q humidity; mobs, mprd, bias,
// err, rmse, rmses, rmseu, ioa; no suffix hourly, d daily, ds daily per
// station. So hourly(h, d).s.rmses is srmses, daily(d).t.err is terrd and
// station(n, d).q.ioa is qioads.

#include <cstdint>

namespace vz {

// Units are those of the quantity (m/s, degrees, K, percent) except ioa.
// Direction has no rmse, rmses, rmseu or ioa: evaluate_pool leaves them missing.
struct QuantityStats {
  float mobs = 0.0f;   // mean observed value
  float mprd = 0.0f;   // mean predicted value where the observation exists
  float bias = 0.0f;   // mean of predicted minus observed
  float err = 0.0f;    // gross error: mean absolute difference (no hourly report column)
  float rmse = 0.0f;   // root mean square error, from its two parts below
  float rmses = 0.0f;  // its systematic part (least-squares line against observed)
  float rmseu = 0.0f;  // its unsystematic part (predicted against that line)
  float ioa = 0.0f;    // index of agreement, dimensionless, at most 1
  // Counts of the pool's samples. A value is missing when it is -999: for
  // speed and direction the observed ones are those derived from the observed
  // u and v (a calm has no direction). The means also leave out values of 999
  // and above; every other metric uses exactly the n_pairs pairs.
  int32_t n_obs = 0;    // observed values that are not missing
  int32_t n_pairs = 0;  // of those, the ones whose predicted value is not missing either
  friend bool operator==(const QuantityStats&, const QuantityStats&) = default;
};

struct PoolStats {
  QuantityStats s;  // wind speed, m/s
  QuantityStats d;  // wind direction, degrees the wind comes from
  QuantityStats t;  // temperature, K
  QuantityStats q;  // relative humidity, percent
  friend bool operator==(const PoolStats&, const PoolStats&) = default;
};

// A statistic of a record: which quantity, which metric.
using Quantity = QuantityStats PoolStats::*;
using Metric = float QuantityStats::*;
struct Statistic {
  Quantity quantity;
  Metric metric;
};
inline float value_of(const PoolStats& r, Statistic s) { return (r.*s.quantity).*s.metric; }

}  // namespace vz
