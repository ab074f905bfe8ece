#pragma once
// The published model performance benchmarks the summary page compares the
// period and daily statistics with. They were derived for prognostic models:
// they put a run's performance in context rather than pass or fail it.
#include <optional>
#include <string>

#include "stats/pool_stats.h"
#include "stats/tidy_pool.h"

namespace vz {

enum class Bound {
  at_most,     // value <= limit
  plus_minus,  // -limit <= value <= limit
  at_least,    // value >= limit
};

struct Criterion {
  Bound bound;
  float limit;  // in the statistic's unit
};

// One statistic and its benchmark for simple terrain (Emery, Tai and Yarwood
// 2001) and for complex terrain (Kemball-Cook et al. 2005); either may be
// absent. The published humidity benchmarks are for mixing ratio, so relative
// humidity has none.
struct BenchmarkRow {
  // The statistic: its quantity in a TidyPool and its metric.
  struct {
    TidyQuantity quantity;
    Metric metric;
  } stat;
  const char* variable;  // as the page names it
  const char* metric;
  const char* unit;      // empty for the index of agreement
  std::optional<Criterion> simple;
  std::optional<Criterion> complex;
};

inline constexpr BenchmarkRow kBenchmarks[] = {
    {{&PoolStats::s, &QuantityStats::rmse}, "Wind speed", "RMSE", "m/s",
     Criterion{Bound::at_most, 2.0f}, Criterion{Bound::at_most, 2.5f}},
    {{&PoolStats::s, &QuantityStats::bias}, "Wind speed", "Bias", "m/s",
     Criterion{Bound::plus_minus, 0.5f}, Criterion{Bound::plus_minus, 1.5f}},
    {{&PoolStats::s, &QuantityStats::ioa}, "Wind speed", "IOA", "",
     Criterion{Bound::at_least, 0.6f}, std::nullopt},
    {{&PoolStats::d, &QuantityStats::err}, "Wind direction", "Gross error", "deg",
     Criterion{Bound::at_most, 30.0f}, Criterion{Bound::at_most, 55.0f}},
    {{&PoolStats::d, &QuantityStats::bias}, "Wind direction", "Bias", "deg",
     Criterion{Bound::plus_minus, 10.0f}, Criterion{Bound::plus_minus, 10.0f}},
    {{&PoolStats::t, &QuantityStats::err}, "Temperature", "Gross error", "K",
     Criterion{Bound::at_most, 2.0f}, Criterion{Bound::at_most, 3.5f}},
    {{&PoolStats::t, &QuantityStats::bias}, "Temperature", "Bias", "K",
     Criterion{Bound::plus_minus, 0.5f}, Criterion{Bound::plus_minus, 2.0f}},
    {{&PoolStats::t, &QuantityStats::ioa}, "Temperature", "IOA", "",
     Criterion{Bound::at_least, 0.8f}, std::nullopt},
    {{&TidyPool::m, &QuantityStats::err}, "Mixing ratio", "Gross error", "g/kg",
     Criterion{Bound::at_most, 2.0f}, Criterion{Bound::at_most, 2.0f}},
    {{&TidyPool::m, &QuantityStats::bias}, "Mixing ratio", "Bias", "g/kg",
     Criterion{Bound::plus_minus, 1.0f}, Criterion{Bound::plus_minus, 0.8f}},
    {{&TidyPool::m, &QuantityStats::ioa}, "Mixing ratio", "IOA", "",
     Criterion{Bound::at_least, 0.6f}, std::nullopt},
};

enum class Verdict { within, outside, no_value };

// Whether v meets c, the limit itself included; no_value for a missing value
// (-999) or one that is not a number.
Verdict judge(const Criterion& c, float v);

// The benchmark in words: "<= 2 m/s", "within +/-0.5 K", ">= 0.6" (with the
// proper signs, as HTML text).
std::string criterion_html(const Criterion& c, const char* unit);

}  // namespace vz
