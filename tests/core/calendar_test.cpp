#include "core/calendar.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vz;

TEST(Calendar, DayOfYearAndBack) {
  struct Case { int32_t year, monthday, day; } cases[] = {
      {2008, 301, 61},  {2007, 301, 60},  {1900, 301, 61},  // no century rule
      {2008, 1231, 366}, {2007, 1231, 365}, {2007, 101, 1}, {2008, 229, 60},
      {2008, 704, 186}, {2008, 1301, 367},  // month 13 adds the whole year
  };
  for (const auto& c : cases) EXPECT_EQ(juldate(c.year, c.monthday), c.day) << c.year << " " << c.monthday;
  struct Back { int32_t year, day, monthday; } back[] = {
      {2008, 60, 229}, {2007, 60, 301}, {2008, 366, 1231}, {2007, 365, 1231},
      {2007, 1, 101},  {2008, 0, 100},  {2008, 185, 703},
      {2007, 366, 1232}, {2008, 368, 1233},  // beyond the last day: counting on in December
  };
  for (const auto& c : back) EXPECT_EQ(caldate(c.year, c.day), c.monthday) << c.year << " " << c.day;
  const int32_t s = make_stamp(2008, 185, 23);
  EXPECT_EQ(s, 200818523);
  EXPECT_EQ(stamp_year(s), 2008);
  EXPECT_EQ(stamp_day(s), 185);
  EXPECT_EQ(stamp_hour(s), 23);
  EXPECT_FALSE(valid_monthday(2007, 2, 29));
  EXPECT_TRUE(valid_monthday(2008, 2, 29));
  EXPECT_FALSE(valid_monthday(2008, 13, 1));
  EXPECT_FALSE(valid_monthday(2008, 0, 1));
  EXPECT_FALSE(valid_monthday(2008, 1, 0));
  EXPECT_FALSE(valid_monthday(2008, 4, 31));
}

namespace {
// The shift as the rule states it: one hour at a time.
LocalTime stepwise(int32_t year, int32_t day, int32_t hour, int32_t itzon) {
  LocalTime t{year, day, hour + itzon};
  while (t.hour < 0) {
    t.hour += 24;
    if (--t.day == 0) t.day = days_in_year(--t.year);
  }
  while (t.hour >= 24) {
    t.hour -= 24;
    if (++t.day > days_in_year(t.year)) {
      ++t.year;
      t.day = 1;
    }
  }
  return t;
}
}  // namespace

TEST(Calendar, LocalTimeShift) {
  struct Case { int32_t year, day, hour, itzon, ly, ld, lh; } cases[] = {
      {2009, 1, 2, -5, 2008, 366, 21},  // back over a year end into a leap year
      {2008, 1, 2, -5, 2007, 365, 21},
      {2008, 184, 14, -5, 2008, 184, 9},
      {2008, 366, 20, 9, 2009, 1, 5},   // east of UTC, on over a year end
      {2007, 365, 23, 1, 2008, 1, 0},
      {2008, 100, 0, 0, 2008, 100, 0},
      {2008, 100, 23, 24, 2008, 101, 23},
      {2008, 1, 0, -24, 2007, 365, 0},
  };
  for (const auto& c : cases) {
    LocalTime t = shift_to_local(c.year, c.day, c.hour, c.itzon);
    EXPECT_EQ(t.year, c.ly) << c.year << " " << c.day << " " << c.hour << " " << c.itzon;
    EXPECT_EQ(t.day, c.ld) << c.year << " " << c.day << " " << c.hour << " " << c.itzon;
    EXPECT_EQ(t.hour, c.lh) << c.year << " " << c.day << " " << c.hour << " " << c.itzon;
  }
  // Long shifts (a corrupt hour, an absurd time zone) give what stepping gives,
  // days out of the year included.
  const int32_t years[] = {2007, 2008, 2009, 2010};
  const int32_t days[] = {-3, 0, 1, 59, 60, 365, 366, 400};
  const int32_t shifts[] = {-100000, -35065, -35064, -8784, -8761, -25, 0, 30, 8760, 8784, 35064, 99999};
  for (int32_t y : years)
    for (int32_t d : days)
      for (int32_t s : shifts) {
        LocalTime a = shift_to_local(y, d, 5, s), b = stepwise(y, d, 5, s);
        EXPECT_TRUE(a.year == b.year && a.day == b.day && a.hour == b.hour)
            << y << " " << d << " " << s << ": " << a.year << " " << a.day << " " << a.hour
            << " vs " << b.year << " " << b.day << " " << b.hour;
      }
  // Nothing overflows at the ends of the 32-bit range.
  LocalTime far = shift_to_local(2008, 1, std::numeric_limits<int32_t>::max(),
                                 std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(far.hour >= 0 && far.hour < 24 && far.day >= 1 && far.day <= 366);
  far = shift_to_local(2008, 1, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::min());
  EXPECT_TRUE(far.hour >= 0 && far.hour < 24 && far.day >= 1 && far.day <= 366);
}
