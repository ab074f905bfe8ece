#include "core/calendar.h"

namespace vz {

namespace {
int32_t table_entry(int32_t year, int32_t m) {
  static const int32_t kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2) return (year % 4 == 0) ? 29 : 28;
  return kLen[m - 1];
}
}  // namespace

int32_t days_in_year(int32_t year) { return (year % 4 == 0) ? 366 : 365; }

int32_t juldate(int32_t year, int32_t monthday) {
  int32_t m = monthday / 100;
  int32_t d = monthday % 100;
  int32_t sum = 0;
  for (int32_t k = 1; k <= m - 1 && k <= 12; ++k) sum += table_entry(year, k);
  return d + sum;
}

int32_t caldate(int32_t year, int32_t dayofyear) {
  int32_t before = 0;
  for (int32_t m = 1; m <= 12; ++m) {
    int32_t len = table_entry(year, m);
    if (before + len >= dayofyear) return m * 100 + (dayofyear - before);
    before += len;
  }
  // Beyond the year's last day: keep counting in December.
  return 1200 + (dayofyear - (before - 31));
}

bool valid_monthday(int32_t year, int32_t month, int32_t day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= table_entry(year, month);
}

LocalTime shift_to_local(int32_t year, int32_t day, int32_t hour, int32_t itzon) {
  // Whole days first, then the days walked a year at a time (four at a time
  // where whole leap cycles fit), so that a corrupt hour or time zone can
  // neither overflow nor take long. The result is that of stepping one hour
  // at a time: back from day 1 to the last day of the previous year, on from
  // the last day (or beyond it) to day 1 of the next.
  constexpr int64_t kCycle = 4 * 365 + 1;
  int64_t h = int64_t(hour) + int64_t(itzon);
  int64_t days = h >= 0 ? h / 24 : -((-h + 23) / 24);
  h -= days * 24;
  int64_t y = year, d = day;
  if (days < 0) {
    int64_t back = -days;
    if (d < 1) {
      d -= back;  // never meets day 0: no year is crossed
    } else {
      while (back > 0) {
        if (back < d) {
          d -= back;
          break;
        }
        back -= d;  // now on the previous year's last day
        --y;
        const int64_t cycles = back / kCycle;
        y -= 4 * cycles;
        back -= cycles * kCycle;
        d = days_in_year(int32_t(y));
      }
    }
  } else {
    int64_t on = days;
    while (on > 0) {
      const int64_t len = days_in_year(int32_t(y));
      const int64_t to_next = d > len ? 1 : len - d + 1;  // steps to day 1 of the next year
      if (on < to_next) {
        d += on;
        break;
      }
      on -= to_next;
      ++y;
      const int64_t cycles = on / kCycle;
      y += 4 * cycles;
      on -= cycles * kCycle;
      d = 1;
    }
  }
  return LocalTime{int32_t(y), int32_t(d), int32_t(h)};
}

}  // namespace vz
