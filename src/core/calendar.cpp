#include "core/calendar.h"

namespace vz {

namespace {
// Days in month 1..12 of the year.
int32_t days_in_month(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) return (year % 4 == 0) ? 29 : 28;
  return kDays[month - 1];
}
}  // namespace

int32_t days_in_year(int32_t year) { return (year % 4 == 0) ? 366 : 365; }

int32_t juldate(int32_t year, int32_t monthday) {
  const int32_t month = monthday / 100;
  const int32_t day = monthday % 100;
  int32_t days_before = 0;
  for (int32_t m = 1; m <= month - 1 && m <= 12; ++m) days_before += days_in_month(year, m);
  return day + days_before;
}

int32_t caldate(int32_t year, int32_t dayofyear) {
  int32_t days_before = 0;
  for (int32_t month = 1; month <= 12; ++month) {
    const int32_t length = days_in_month(year, month);
    if (days_before + length >= dayofyear) return month * 100 + (dayofyear - days_before);
    days_before += length;
  }
  // Beyond the year's last day: keep counting in December.
  return 1200 + (dayofyear - (days_before - 31));
}

bool valid_monthday(int32_t year, int32_t month, int32_t day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

LocalTime shift_to_local(int32_t year, int32_t dayofyear, int32_t utc_hour, int32_t itzon) {
  // Whole days first, then the days walked a year at a time (four at a time
  // where whole leap cycles fit), so that a corrupt hour or time zone can
  // neither overflow nor take long. The result is that of stepping one hour
  // at a time: back from day 1 to the last day of the previous year, on from
  // the last day (or beyond it) to day 1 of the next.
  constexpr int64_t kCycle = 4 * 365 + 1;  // days in four years
  int64_t hour = int64_t(utc_hour) + int64_t(itzon);
  const int64_t day_shift = hour >= 0 ? hour / 24 : -((-hour + 23) / 24);
  hour -= day_shift * 24;
  int64_t local_year = year, local_day = dayofyear;
  if (day_shift < 0) {
    int64_t back = -day_shift;
    if (local_day < 1) {
      local_day -= back;  // never meets day 0: no year is crossed
    } else {
      while (back > 0) {
        if (back < local_day) {
          local_day -= back;
          break;
        }
        back -= local_day;  // now on the previous year's last day
        --local_year;
        const int64_t cycles = back / kCycle;
        local_year -= 4 * cycles;
        back -= cycles * kCycle;
        local_day = days_in_year(int32_t(local_year));
      }
    }
  } else {
    int64_t on = day_shift;
    while (on > 0) {
      const int64_t length = days_in_year(int32_t(local_year));
      const int64_t to_next = local_day > length ? 1 : length - local_day + 1;  // steps to day 1 of the next year
      if (on < to_next) {
        local_day += on;
        break;
      }
      on -= to_next;
      ++local_year;
      const int64_t cycles = on / kCycle;
      local_year += 4 * cycles;
      on -= cycles * kCycle;
      local_day = 1;
    }
  }
  return LocalTime{int32_t(local_year), int32_t(local_day), int32_t(hour)};
}

}  // namespace vz
