// The output times of a WRF file as local hours, and the relative humidity
// of Q2, PSFC and T2.
#include "model/wrf/times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(WrfTimes, UtcTimesShiftToLocalStandardTimeAcrossDaysAndYears) {
  struct Case {
    const char* utc;
    int32_t itzon;
    int32_t stamp;
  };
  // Stamps are year, day of the year and hour. 04:00 UTC on 1 July less 5 hours is 23:00 on 30
  // June, day 182, so 200818223; 20:00 on 31 December plus 9 is 05:00 on day 1 of 2009.
  const Case cases[] = {
      {"2008-07-01_05:00:00", -5, 200818300},
      {"2008-07-01_04:00:00", -5, 200818223},
      {"2009-01-01_03:00:00", -5, 200836622},  // 2008 is a leap year
      {"2008-12-31_20:00:00", 9, 200900105},
      {"2008-03-01_00:00:00", 0, 200806100},
      {"2008-02-29_23:00:00", 1, 200806100},
  };
  for (const Case& c : cases) {
    vz::WrfHours h;
    std::string why;
    ASSERT_TRUE(vz::wrf_hours({c.utc}, c.itzon, h, why)) << c.utc << ": " << why;
    ASSERT_EQ(h.hours.size(), 1u);
    EXPECT_EQ(h.hours[0].stamp, c.stamp) << c.utc << " " << c.itzon;
  }
}

// Two of the five times are off the hour, one by minutes and one by seconds alone. The 06:00:10
// entry must be skipped, not taken as a second 06:00.
TEST(WrfTimes, WholeHoursOnlyInTimeOrderTheOthersCounted) {
  const std::vector<std::string_view> texts = {"2008-07-01_07:00:00", "2008-07-01_06:30:00",
                                               "2008-07-01_05:00:00", "2008-07-01_06:00:10",
                                               "2008-07-01_06:00:00"};
  vz::WrfHours h;
  std::string why;
  ASSERT_TRUE(vz::wrf_hours(texts, 0, h, why)) << why;
  ASSERT_EQ(h.hours.size(), 3u);
  EXPECT_EQ(h.hours[0].stamp, 200818305);
  // The index is the zero-based place in the list given, skipped times counted, so a caller can
  // still find the record after sorting.
  EXPECT_EQ(h.hours[0].index, 2u);
  EXPECT_EQ(h.hours[1].stamp, 200818306);
  EXPECT_EQ(h.hours[1].index, 4u);
  EXPECT_EQ(h.hours[2].stamp, 200818307);
  EXPECT_EQ(h.hours[2].index, 0u);
  EXPECT_EQ(h.skipped, 2);
  // First in the order of the list, not in time: 06:00:10 is earlier but stands later.
  EXPECT_EQ(h.first_skipped, "2008-07-01_06:30:00");
}

TEST(WrfTimes, ATextThatIsNoTimeOrAnHourGivenTwiceIsRefusedNamingIt) {
  struct Case {
    std::vector<std::string_view> texts;
    const char* named;
  };
  // Messages count output times from 1. The repeated hour is not next to its twin, so comparing
  // neighbours in the list alone would miss it.
  const Case cases[] = {
      {{"2008-07-01_05:00:00", "2008-13-01_05:00:00"}, "output time 2 of the variable Times"},
      {{"2008-02-30_05:00:00"}, "2008-02-30_05:00:00"},
      {{"2008-07-01 05:00:0x"}, "output time 1"},
      {{"2008-07-01_24:00:00"}, "output time 1"},
      {{"2008-07-01_05:00:00", "2008-07-01_06:00:00", "2008-07-01_05:00:00"},
       "output times 1 and 3 of the variable Times give the same hour"},
  };
  for (const Case& c : cases) {
    vz::WrfHours h;
    std::string why;
    EXPECT_FALSE(vz::wrf_hours(c.texts, -5, h, why)) << c.named;
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
  }
}

TEST(WrfHumidity, MixingRatioOverTheSaturationMixingRatioOfTheDs472Formula) {
  // 6.1078 * 10^(7.5 c / (c + 237.5)) hPa: 23.35657 at 20 C, 6.1078 at 0 C.
  const double ws20 = 0.622 * 23.35657 / (1000.0 - 23.35657);
  const double ws0 = 0.622 * 6.1078 / (850.0 - 6.1078);
  struct Case {
    double q2, psfc, t2, rh, tolerance;
  };
  // The 20 C case has a wider tolerance because 23.35657 is rounded, while at 0 C the power is 1
  // and 6.1078 is exact. Capped results must match exactly.
  const Case cases[] = {
      {0.5 * ws20, 100000.0, 293.15, 50.0, 1e-3},
      {0.25 * ws0, 85000.0, 273.15, 25.0, 1e-6},
      {ws0, 85000.0, 273.15, 100.0, 1e-6},
      {2.0 * ws0, 85000.0, 273.15, 100.0, 0.0},  // supersaturated: capped
      {0.0, 85000.0, 273.15, 0.0, 0.0},
      {-0.001, 85000.0, 273.15, 0.0, 0.0},  // a negative mixing ratio: capped
  };
  for (const Case& c : cases)
    EXPECT_NEAR(vz::wrf_humidity(c.q2, c.psfc, c.t2), c.rh, c.tolerance)
        << c.q2 << " " << c.psfc << " " << c.t2;
  // A NaN must come through as NaN, not be turned into 0 or 100 by the capping.
  EXPECT_TRUE(std::isnan(vz::wrf_humidity(NAN, 85000.0, 273.15)));
}

}  // namespace
