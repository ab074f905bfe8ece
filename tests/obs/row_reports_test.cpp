#include "obs/row_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "core/missing.h"
#include "obs/humidity.h"

namespace {

// Times as the tables write them, and the UTC date and minutes they give.
TEST(RowReports, IsoTimesWithTheirOffsets) {
  struct Case {
    const char* text;
    int32_t year, month, day, minutes;
  } cases[] = {
      {"2008-07-01T05:00Z", 2008, 7, 1, 300},
      {"2008-07-01T00:00-05:00", 2008, 7, 1, 300},
      {"2008-07-01 05:00:00+00:00", 2008, 7, 1, 300},  // as pandas writes it
      {"2008-07-01T10:30:59.5+0530", 2008, 7, 1, 300},  // seconds not counted
      {"2008-07-01T02:00+03", 2008, 7, 1, -60},         // the day before, 23:00
      {"2008-12-31T23:00-02:00", 2008, 12, 31, 25 * 60},  // the next day, 01:00
  };
  for (const Case& c : cases) {
    int32_t y = 0, m = 0, d = 0, minutes = 0;
    const char* why = "";
    ASSERT_TRUE(vz::read_iso_time(c.text, true, y, m, d, minutes, why)) << c.text << ": " << why;
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
    EXPECT_EQ(minutes, c.minutes) << c.text;
  }
}

TEST(RowReports, TimesThatDoNotRead) {
  struct Case {
    const char* text;
    bool need_offset;
    const char* why;  // a part of the reason
  } cases[] = {
      {"2008-07-01T05:00", true, "without an offset"},
      {"2008-07-01 05:00:00", true, "without an offset"},
      {"2008-02-30T05:00Z", true, "not a valid date"},
      {"2008-07-01T24:00Z", true, "not a valid date"},
      {"2008-07-01T05:00+5", true, "not a time"},
      {"07/01/2008 05:00", false, "not a time"},
      {"2008-07-01T05:00 UTC", false, "not a time"},
  };
  for (const Case& c : cases) {
    int32_t y = 0, m = 0, d = 0, minutes = 0;
    const char* why = "";
    EXPECT_FALSE(vz::read_iso_time(c.text, c.need_offset, y, m, d, minutes, why)) << c.text;
    EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.text << ": " << why;
  }
  // Without the need of an offset, a time without one is UTC (the ASOS download's).
  int32_t y = 0, m = 0, d = 0, minutes = 0;
  const char* why = "";
  ASSERT_TRUE(vz::read_iso_time("2008-07-01 05:51", false, y, m, d, minutes, why));
  EXPECT_EQ(minutes, 5 * 60 + 51);
}

TEST(RowReports, HumidityOfItsOwnOrFromTheDewPoint) {
  EXPECT_EQ(vz::humidity_or_dewpoint(55.0f, 20.0f, 10.0f), 55.0f);
  EXPECT_FLOAT_EQ(vz::humidity_or_dewpoint(vz::kMissing, 20.0f, 20.0f), 100.0f);
  EXPECT_EQ(vz::humidity_or_dewpoint(vz::kMissing, 20.0f, 10.0f), vz::dewpoint_humidity(20.0f, 10.0f));
  EXPECT_NEAR(vz::dewpoint_humidity(20.0f, 10.0f), 52.5f, 0.2f);
  EXPECT_EQ(vz::humidity_or_dewpoint(vz::kMissing, vz::kMissing, 10.0f), vz::kMissing);
  EXPECT_EQ(vz::humidity_or_dewpoint(vz::kMissing, 20.0f, vz::kMissing), vz::kMissing);
  // In C by TARNE's float operations, less the 273.15 of its kelvins.
  EXPECT_EQ(vz::temperature_c(68.0f, 2), (68.0f - 32.0f) * 5.0f * 0.11111111f);
  EXPECT_EQ(vz::temperature_c(293.15f, 3), 293.15f - 273.15f);
  EXPECT_EQ(vz::temperature_c(20.0f, 1), 20.0f);
}

}  // namespace
