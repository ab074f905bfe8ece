/*
 * Looks up statistics and their bootstrap intervals through the member pointers held in the
 * variable and metric tables, and formats hours as local or UTC text. Missing results travel as
 * kMissing, which has_value filters out together with non-finite numbers.
 */
#include "reports/tidy_groups.h"

#include <cmath>

#include "core/calendar.h"
#include "core/missing.h"
#include "core/tidy_text.h"

namespace vz {

bool has_observation(const PoolStats& r) {
  return r.s.n_obs > 0 || r.t.n_obs > 0 || r.q.n_obs > 0;
}

const QuantityIntervals* intervals_of(const PoolIntervals& r, const TidyVariable& v) {
  if (!v.intervals) return nullptr;
  // The table's pointer is into TidyPool, so it is matched by identity to pick the same quantity's
  // member of PoolIntervals.
  if (v.quantity == &TidyPool::m) return &r.m;
  if (v.quantity == &TidyPool::s) return &r.s;
  if (v.quantity == &TidyPool::d) return &r.d;
  if (v.quantity == &TidyPool::t) return &r.t;
  if (v.quantity == &TidyPool::q) return &r.q;
  return nullptr;
}

float metric_value(const TidyPool& r, const TidyVariable& v, const TidyMetric& m) {
  if (!applies(m, v)) return kMissing;
  // A row with a null metric must set extra, since that pointer is then dereferenced unchecked.
  return m.metric ? quantity_of(r, v).*m.metric : (r.*v.extra).*m.extra;
}

int decimals_of(Metric m) {
  // Rows with a null metric are skipped, so their decimals can't be found here.
  for (const TidyMetric& row : kTidyMetrics)
    if (row.metric && row.metric == m) return row.decimals;
  return 2;
}

bool has_value(float v) { return v != kMissing && std::isfinite(v); }

std::string stamp_time(const General& g, int32_t stamp) {
  std::string s;
  put_iso_hour(s, stamp_year(stamp), stamp_day(stamp), stamp_hour(stamp), g.itzon);
  return s;
}

std::string day_hour_time(const General& g, int day_index, int hour) {
  std::string s;
  // Day index 1 is ibegday itself: with ibegday 200, index 3 gives day 202.
  put_iso_hour(s, g.iyear, g.ibegday + day_index - 1, hour, g.itzon);
  return s;
}

std::string stamp_time_utc(const General& g, int32_t stamp) {
  std::string s;
  put_utc_hour(s, stamp_year(stamp), stamp_day(stamp), stamp_hour(stamp), g.itzon);
  return s;
}

std::string day_hour_time_utc(const General& g, int day_index, int hour) {
  std::string s;
  put_utc_hour(s, g.iyear, g.ibegday + day_index - 1, hour, g.itzon);
  return s;
}

}  // namespace vz
