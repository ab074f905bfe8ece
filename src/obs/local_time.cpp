#include "obs/local_time.h"

#include <algorithm>

#include "core/calendar.h"

namespace vz {

namespace {
// Far beyond any period, yet far from the ends of the 32-bit range, so the
// calendar's arithmetic cannot overflow on a corrupt date.
constexpr int32_t kYearLimit = 1000000;
constexpr int64_t kMonthDayLimit = 100000000;
}  // namespace

ObsTime obs_local_time(int32_t year, int32_t month, int32_t day, int32_t utc_hour, int32_t itzon) {
  const int64_t month_day =
      std::clamp<int64_t>(int64_t(month) * 100 + day, -kMonthDayLimit, kMonthDayLimit);
  const int32_t day_of_year = juldate(year, int32_t(month_day));
  ObsTime t{year, day_of_year, utc_hour, 0};
  if (year > -kYearLimit && year < kYearLimit) {
    const LocalTime local = shift_to_local(year, day_of_year, utc_hour, itzon);
    t.year = local.year;
    t.day = local.day;
    t.hour = local.hour;
  }
  t.stamp = int64_t(t.year) * 100000 + int64_t(t.day) * 100 + t.hour;
  return t;
}

}  // namespace vz
