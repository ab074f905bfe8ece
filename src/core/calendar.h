#pragma once
// Dates as the run counts them: days of the year, month-day values and
// YYYYJJJHH hour stamps.
#include <cstdint>

namespace vz {

// Leap years are those divisible by 4 (no century rule).
int32_t days_in_year(int32_t year);
// Month-day value (month*100+day) to day of the year. Months up to 13 add whole
// months of the table; the caller validates dates it takes from users.
int32_t juldate(int32_t year, int32_t monthday);
// Day of the year to month-day value; days past the year's end count on in December.
int32_t caldate(int32_t year, int32_t dayofyear);
// True when month-day names a real date of that year.
bool valid_monthday(int32_t year, int32_t month, int32_t day);

// YYYYJJJHH stamps: year, day of the year (JJJ), hour (HH).
inline int32_t make_stamp(int32_t year, int32_t day, int32_t hour) {
  return year * 100000 + day * 100 + hour;
}
inline int32_t stamp_year(int32_t s) { return s / 100000; }
inline int32_t stamp_hour(int32_t s) { return s % 100; }
inline int32_t stamp_day(int32_t s) { return (s - stamp_year(s) * 100000) / 100; }

// Local time from UTC: hour + itzon (hours added to UTC), carried into the
// previous or next day (and year).
struct LocalTime {
  int32_t year;  // local year
  int32_t day;   // local day of the year
  int32_t hour;  // local hour, 0..23
};
LocalTime shift_to_local(int32_t year, int32_t dayofyear, int32_t utc_hour, int32_t itzon);

}  // namespace vz
