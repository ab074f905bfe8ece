/*
 * Converts between month*100+day values and day-of-year numbers, and moves a time by whole hours
 * across day and year ends. Month and year lengths follow one rule, a leap year being one
 * divisible by four, so the conversions agree with each other.
 */
#include "control/calendar.h"

namespace vz {

namespace {
int32_t table_entry(int32_t year, int32_t m) {
  static const int32_t kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2) return (year % 4 == 0) ? 29 : 28;
  return kLen[m - 1];
}
}  // namespace

int32_t days_in_year(int32_t year) { return (year % 4 == 0) ? 366 : 365; }

int32_t month_length(int32_t year, int32_t month) { return table_entry(year, month); }

int32_t juldate(int32_t year, int32_t monthday) {
  int32_t m = monthday / 100;
  int32_t d = monthday % 100;
  int32_t sum = 0;
  for (int32_t k = 1; k <= m - 1 && k <= 12; ++k) sum += table_entry(year, k);
  return d + sum;
}

// Walks the months until the day falls inside one: day 60 gives 229 in a leap year and 301 in
// another.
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

// itzon is added to the hour: hour 3 of day 1 with itzon -5 becomes hour 22 of the previous year's
// last day.
LocalTime shift_to_local(int32_t year, int32_t day, int32_t hour, int32_t itzon) {
  LocalTime t{year, day, hour + itzon};
  while (t.hour < 0) {
    t.hour += 24;
    t.day -= 1;
    if (t.day == 0) {
      t.year -= 1;
      t.day = days_in_year(t.year);
    }
  }
  while (t.hour >= 24) {
    t.hour -= 24;
    t.day += 1;
    if (t.day > days_in_year(t.year)) {
      t.year += 1;
      t.day = 1;
    }
  }
  return t;
}

}  // namespace vz
