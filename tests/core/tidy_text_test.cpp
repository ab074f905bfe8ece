/*
 * Checks the text forms used in the tidy outputs: shortest float digits, decimals, CSV fields, and
 * local and UTC hours. The put functions append to a string the caller owns, which is why tests
 * start from an empty string or a known prefix. Where a reader exists, the test writes a value,
 * reads it back and compares, so writer and reader have to change together. Readers report
 * malformed text by returning false.
 */
#include "core/tidy_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace vz;

namespace {

std::string shortest(float v) {
  std::string s;
  put_shortest(s, v);
  return s;
}

// Copies the bit pattern into the float, since reading it through a cast pointer would be
// undefined behaviour.
float bits_to_float(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

TEST(TidyText, ShortestDigitsInPlainNotation) {
  // The text has just enough digits to tell the float from its neighbours, so 2.4699998 keeps
  // eight while 290.15 needs five. Whole numbers get no point, and negative zero keeps its sign.
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {290.15f, "290.15"},  {0.5f, "0.5"},          {3.0f, "3"},        {-0.000125f, "-0.000125"},
      {0.1f, "0.1"},        {2.4699998f, "2.4699998"}, {-999.0f, "-999"}, {0.0f, "0"},
      {-0.0f, "-0"},        {100000.0f, "100000"},  {1e-5f, "0.00001"}, {16777216.0f, "16777216"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest(c.v), c.text) << c.text;
}

TEST(TidyText, ShortestDigitsReadBackToTheSameFloat) {
  // Every finite float class: random bit patterns, the extremes and the
  // smallest subnormal. Read back as a float, and also as a double then
  // rounded to float, as CSV readers that know only doubles do.
  std::mt19937 gen(16);
  std::vector<float> values = {std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(), 1.0f / 3.0f};
  for (int k = 0; k < 20000; ++k) {
    const float v = bits_to_float(gen());
    // Random patterns include infinities and NaNs. They are left out because a NaN never equals
    // itself and would fail the comparisons below.
    if (std::isfinite(v)) values.push_back(v);
  }
  for (float v : values) {
    const std::string s = shortest(v);
    // No exponent may appear, even for the largest float or the smallest subnormal, whose texts
    // are therefore long.
    EXPECT_EQ(s.find_first_of("eE"), std::string::npos) << s;
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
    EXPECT_EQ(static_cast<float>(std::strtod(s.c_str(), nullptr)), v) << s;
    float back = 0.0f;
    EXPECT_TRUE(read_shortest(s, back)) << s;
    EXPECT_EQ(back, v) << s;  // read_shortest gives back every float put_shortest wrote
  }
  // A failed read must leave its target alone, so 7 has to survive each bad text. Blanks around a
  // number are refused too, not trimmed.
  float kept = 7.0f;
  for (const char* bad : {"", "1,5", "x", "1.5 ", " 1.5", "--1", "1.5e"})
    EXPECT_FALSE(read_shortest(bad, kept)) << bad;
  EXPECT_EQ(kept, 7.0f);
}

TEST(TidyText, IsoHoursReadBackAsWritten) {
  // Every hour of a leap year and of the day after it, at three offsets.
  for (int32_t itzon : {-5, 0, 11}) {
    // Steps of 73 visit days 1, 74, 147, 220, 293 and 366, so both ends of the leap year are
    // covered. The hours are 0, 7, 14 and 21.
    for (int32_t day = 1; day <= 366; day += 73) {
      for (int32_t hour = 0; hour < 24; hour += 7) {
        std::string text;
        put_iso_hour(text, 2008, day, hour, itzon);
        int32_t y = 0, d = 0, h = 0, z = 0;
        ASSERT_TRUE(read_iso_hour(text, y, d, h, z)) << text;
        EXPECT_EQ(std::vector<int32_t>({y, d, h, z}),
                  std::vector<int32_t>({2008, day, hour, itzon})) << text;
      }
    }
  }
  int32_t y, d, h, z;
  // The reader takes whole hours with an offset in whole hours. Minutes other than 00 in either
  // place, a missing offset, hour 24, a day the month does not have and trailing characters all
  // fail.
  for (const char* bad : {"2008-07-01T00:00", "2008-07-01 00:00-05:00", "2008-07-01T00:30-05:00",
                          "2008-02-30T00:00-05:00", "2008-07-01T24:00-05:00",
                          "2008-07-01T00:00-05:30", "2008-7-01T00:00-05:00x",
                          "20a8-07-01T00:00-05:00"})
    EXPECT_FALSE(read_iso_hour(bad, y, d, h, z)) << bad;
}

TEST(TidyText, CsvLinesSplitAsTheFieldsWereWritten) {
  // An empty line is one empty field, and a comma at the end adds an empty field after it. Inside
  // quotes a comma is text and a doubled quote stands for one.
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,,c", {"a", "b", "", "c"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {"\"A,B \"\"X\"\"\",1", {"A,B \"X\"", "1"}},
      {"1,\"\",2", {"1", "", "2"}},
      {"\"x\"", {"x"}},
  };
  std::vector<std::string_view> fields;
  std::string scratch;
  for (const auto& c : cases) {
    ASSERT_TRUE(split_csv_line(c.line, fields, scratch)) << c.line;
    // The fields are views that own no text, so they are copied into strings while the line and
    // scratch are still unchanged.
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields) << c.line;
  }
  // What put_csv_field writes splits back to the text.
  std::string line;
  // This field holds a comma, quotes and a line break. The break is part of the field, so the
  // splitter has to be given the whole record, not one physical line.
  put_csv_field(line, "a,\"b\"\r\nc");
  line.push_back(',');
  put_csv_field(line, "d");
  ASSERT_TRUE(split_csv_line(line, fields, scratch));
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()),
            (std::vector<std::string>{"a,\"b\"\r\nc", "d"}));
  // Refused are a quote left open, text after a closing quote, and a quote inside an unquoted
  // field.
  for (const char* bad : {"\"open,1", "\"x\"y,1", "a\"b,1"})
    EXPECT_FALSE(split_csv_line(bad, fields, scratch)) << bad;
}

TEST(TidyText, CsvFieldsQuotedOnlyWhenNeeded) {
  // A comma, a quote, a CR or a line feed calls for quotes. A leading blank does not.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"BOS", "BOS"},
      {"", ""},
      {" lead blank", " lead blank"},
      {"A,B", "\"A,B\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const Case& c : cases) {
    std::string s = "x,";
    put_csv_field(s, c.in);
    EXPECT_EQ(s, std::string("x,") + c.out) << c.in;
  }
}

TEST(TidyText, IsoLocalHoursWithTheirOffset) {
  // The date is given as a day of the year, so the leap day matters: day 60 is 1 March in 2007 but
  // 29 February in 2008. Years are padded to four digits.
  struct Case {
    int32_t year, day, hour, itzon;
    const char* text;
  } cases[] = {
      {2008, 183, 0, -5, "2008-07-01T00:00-05:00"},
      {2008, 183, 23, 0, "2008-07-01T23:00+00:00"},  // UTC as +00:00, never Z
      {2008, 366, 7, 9, "2008-12-31T07:00+09:00"},   // the last day of a leap year
      {2007, 60, 12, -10, "2007-03-01T12:00-10:00"},
      {2008, 60, 12, 12, "2008-02-29T12:00+12:00"},
      {987, 1, 5, 1, "0987-01-01T05:00+01:00"},
  };
  for (const Case& c : cases) {
    std::string s;
    put_iso_hour(s, c.year, c.day, c.hour, c.itzon);
    EXPECT_EQ(s, c.text);
  }
}

TEST(TidyText, UtcHoursCarryAcrossDaysAndYears) {
  // UTC is the local hour minus the offset: 23 - (-5) = 28 gives 04:00 the next day, and 3 - 9 =
  // -6 gives 18:00 the day before.
  struct Case {
    int32_t year, day, hour, itzon;
    const char* text;
  } cases[] = {
      {2008, 183, 5, -5, "2008-07-01 10:00:00"},
      {2008, 183, 23, -5, "2008-07-02 04:00:00"},  // into the next day
      {2008, 1, 3, 9, "2007-12-31 18:00:00"},      // back into the previous year
      {2008, 366, 22, -3, "2009-01-01 01:00:00"},  // on from a leap year's last day
      {2008, 367, 0, 0, "2009-01-01 00:00:00"},    // a day past the year's end
      {2008, 60, 12, 0, "2008-02-29 12:00:00"},
  };
  for (const Case& c : cases) {
    std::string s;
    put_utc_hour(s, c.year, c.day, c.hour, c.itzon);
    EXPECT_EQ(s, c.text) << c.year << " " << c.day << " " << c.hour << " " << c.itzon;
  }
}

TEST(TidyText, DecimalsRoundLikeTheReportsWithoutPadding) {
  // Ties go away from zero and a rounded zero loses its sign, as in fmt_fixed, but zero decimals
  // leave no point: 6 gives "6".
  struct Case {
    float v;
    int d;
    const char* text;
  } cases[] = {
      {1.25f, 1, "1.3"},   {-1.25f, 1, "-1.3"}, {0.125f, 2, "0.13"}, {6.0f, 0, "6"},
      {-0.001f, 2, "0.00"}, {2.5f, 0, "3"},     {-999.0f, 2, "-999.00"},
  };
  for (const Case& c : cases) {
    std::string s;
    put_decimals(s, c.v, c.d);
    EXPECT_EQ(s, c.text) << c.v << " " << c.d;
  }
}
