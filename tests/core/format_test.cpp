// Fixed-layout output fields: integers, fixed-point reals, text, the report
// header, and the one rounding and layout of fixed digits behind them.
#include "core/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/fields.h"

using namespace vz;

TEST(TextFormat, Integers) {
  struct Case { int64_t v; int w, m; const char* out; } cases[] = {
      {7, 2, 2, "07"},   {123, 2, 2, "**"}, {-1, 2, 2, "**"},  {0, 2, 2, "00"},
      {9, 2, 2, "09"},   {100, 2, 2, "**"}, {20100226, 9, 1, " 20100226"},
      {-5, 4, 1, "  -5"}, {-5, 4, 3, "-005"}, {0, 3, 0, "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_int(c.v, c.w, c.m), c.out) << c.v;
}

TEST(TextFormat, FixedPointRoundsTheExactFloat) {
  struct Case { float v; int w, d; const char* out; } cases[] = {
      {3.14159f, 12, 2, "        3.14"}, {-999.0f, 12, 2, "     -999.00"},
      {0.125f, 5, 2, " 0.13"},           {-0.125f, 6, 2, " -0.13"},
      {0.25f, 5, 2, " 0.25"},            {-0.001f, 5, 2, " 0.00"},
      {-0.004f, 12, 2, "        0.00"},  {2.675f, 12, 2, "        2.67"},
      {1.0e12f, 12, 2, "************"},  {99999.99f, 10, 4, "99999.9922"},
      {-9999.999f, 10, 4, "-9999.9990"}, {100000.0f, 10, 4, "**********"},
      {0.5f, 3, 2, ".50"},               {-0.5f, 4, 2, "****"},
      {4.0f, 10, 0, "        4."},       {0.3f, 4, 0, "  0."},
      {1.1f, 3, 1, "1.1"},               {-200.0f, 10, 1, "    -200.0"},
      {std::numeric_limits<float>::quiet_NaN(), 12, 2, "         NaN"},
      {std::numeric_limits<float>::infinity(), 12, 2, "         Inf"},
      {-std::numeric_limits<float>::infinity(), 12, 2, "        -Inf"},
      {3.0e38f, 12, 2, "************"},  {1.5e-40f, 8, 2, "    0.00"},
      {16777215.5f, 14, 2, "   16777216.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_fixed(c.v, c.w, c.d), c.out) << c.v;
}

TEST(TextFormat, FixedPointSlowPathForManyDecimals) {
  // Ten decimals take the exact-expansion path: 0.1f is 0.100000001490116...
  EXPECT_EQ(fmt_fixed(0.1f, 13, 10), " 0.1000000015");
  EXPECT_EQ(fmt_fixed(2.5f, 14, 10), "  2.5000000000");
  // Its layout is the fast path's: the leading zero goes first, then stars.
  EXPECT_EQ(fmt_fixed(0.1f, 11, 10), ".1000000015");
  EXPECT_EQ(fmt_fixed(0.1f, 10, 10), "**********");
  EXPECT_EQ(fmt_fixed(-1.0e-12f, 14, 10), "  0.0000000000");
  // Magnitudes whose scaled value passes 2^52 too.
  EXPECT_EQ(fmt_fixed(-1.0e20f, 26, 2), " -100000002004087734272.00");
  EXPECT_EQ(fmt_fixed(3.0e38f, 42, 1), " 300000000549775575777803994281145270272.0");
}

TEST(TextFormat, FieldsThatCannotShowTheirValue) {
  struct Case { float v; int w, d; const char* out; } cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 2, 1, "**"},
      {-std::numeric_limits<float>::infinity(), 3, 1, "***"},
      {1.5f, 6, -1, "******"},                    // no such count of decimals
      {1.5f, 6, kMaxDecimals + 1, "******"},
      {1.5f, -3, 2, ""},                           // no field at all
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_fixed(c.v, c.w, c.d), c.out) << c.v << " " << c.w << " " << c.d;
  std::string s;
  put_right(s, "long", 3);
  put_right(s, "ab", 3);
  EXPECT_EQ(s, "*** ab");
  // As many decimals as there may be: the exact value, then zeros.
  const std::string most = fmt_fixed(0.1f, kMaxDecimals + 2, kMaxDecimals);
  EXPECT_EQ(most.substr(0, 30), "0.1000000014901161193847656250");
  EXPECT_EQ(most.find_first_not_of('0', 30), std::string::npos);
}

TEST(TextFormat, DecimalDigitsRoundTiesAwayFromZero) {
  // 0.D1D2... x 10^point rounded to `decimals`: its fixed digits.
  struct Case { const char* digits; int point, decimals; const char* out; } cases[] = {
      {"125", 0, 2, "013"},    // 0.125 -> 0.13: the tie goes up
      {"124999", 0, 2, "012"}, // just under the tie
      {"995", 1, 1, "100"},    // 9.95 -> 10.0: the carry makes a new digit
      {"9999", 0, 3, "1000"},  // 0.9999 -> 1.000
      {"5", 0, 0, "1"},        // 0.5 -> 1.
      {"4", 0, 0, "0"},
      {"5", -1, 1, "01"},      // 0.05 -> 0.1
      {"5", -1, 0, "0"},       // 0.05 -> 0.
      {"1", -10, 3, "0000"},   // far below the last decimal
      {"123", 5, 2, "1230000"},// 12300 -> 12300.00: zeros after the digits
      {"999", 0, 3, "0999"},   // exactly as many digits as decimals
  };
  for (const auto& c : cases) {
    char out[64];
    const std::size_t n = round_decimal_digits(c.digits, c.point, c.decimals, out);
    EXPECT_EQ(std::string(out, n), c.out) << c.digits << " " << c.point << " " << c.decimals;
  }
}

TEST(TextFormat, FixedDigitsLayout) {
  struct Case { bool negative; const char* digits; int d, w; const char* out; } cases[] = {
      {false, "013", 2, 5, " 0.13"},  {true, "013", 2, 6, " -0.13"},
      {true, "000", 2, 5, " 0.00"},   // no minus on a value that rounds to zero
      {false, "013", 2, 3, ".13"},    // one short: the leading zero goes
      {false, "013", 2, 2, "**"},     {true, "013", 2, 4, "****"},
      {false, "1234", 2, 5, "12.34"}, {false, "1234", 2, 4, "****"},
      {false, "7", 0, 3, " 7."},      {false, "0", 0, 1, "."},
  };
  for (const auto& c : cases) {
    std::string s = "x";
    put_fixed_digits(s, c.negative, c.digits, c.d, c.w);
    EXPECT_EQ(s, std::string("x") + c.out) << c.digits << " " << c.w;
  }
}

TEST(TextFormat, TextFields) {
  std::string s;
  put_text(s, "abc", 5);
  put_text(s, "abcdef", 2);
  EXPECT_EQ(s, "  abcab");
  // Character values: padded on the right, or cut; and a month and day.
  s.clear();
  put_value_text(s, "KBOS", 6);
  put_value_text(s, "ABCDEFGHIJKLMNOPQ", 15);
  put_value_text(s, "", 2);
  put_month_day(s, 7, 4);
  put_month_day(s, 12, 31);
  EXPECT_EQ(s, "KBOS  ABCDEFGHIJKLMNO  07/0412/31");
}

TEST(TextFormat, ReportHeader) {
  EXPECT_EQ(report_header(fixed_text("July 2008 test", 60), 1.1f, 20100226),
            "July 2008 test 1.1 20100226");
  EXPECT_EQ(report_header(std::string(60, ' '), 1.1f, 20100226), " 1.1 20100226");
}

// An independent rounding of the exact decimal expansion, ties away from zero.
static std::string oracle_fixed(float v, int w, int d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.200f", std::fabs(double(v)));
  std::string s(buf);
  std::size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, std::size_t(d));
  if (s[dot + 1 + std::size_t(d)] >= '5') {
    int k = int(digits.size()) - 1;
    while (k >= 0 && digits[std::size_t(k)] == '9') digits[std::size_t(k--)] = '0';
    if (k < 0) digits.insert(digits.begin(), '1');
    else ++digits[std::size_t(k)];
  }
  std::string ip = digits.substr(0, digits.size() - std::size_t(d));
  ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size() - 1));
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string t = (std::signbit(v) && !zero ? "-" : "") + ip + "." + digits.substr(digits.size() - std::size_t(d));
  if (int(t.size()) > w) return std::string(std::size_t(w), '*');
  return std::string(std::size_t(w) - t.size(), ' ') + t;
}

TEST(TextFormat, FixedPointAgreesWithTheExactExpansion) {
  uint32_t x = 12345u;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;
    // Any sign and mantissa, magnitudes from 2^-27 to 2^12.
    uint32_t bits = (x & 0x807fffffu) | (((x >> 7) % 40u + 100u) << 23);
    float v;
    std::memcpy(&v, &bits, 4);
    int d = int(x % 5u);
    ASSERT_EQ(fmt_fixed(v, 24, d), oracle_fixed(v, 24, d)) << v << " d=" << d;
  }
  // Exact ties: multiples of 1/8 with fewer decimals than they need.
  for (int i = -20000; i <= 20000; ++i)
    for (int d = 0; d <= 2; ++d) {
      float v = float(i) / 8.0f;
      ASSERT_EQ(fmt_fixed(v, 12, d), oracle_fixed(v, 12, d)) << v << " d=" << d;
    }
}

TEST(TextFormat, ExactExpansionPathAgreesWithTheExactExpansion) {
  // Many decimals, or magnitudes that scale past 2^52: the other way to the
  // digits must round the same.
  uint32_t x = 777u;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    uint32_t bits = x & 0xffffffffu;
    if ((bits & 0x7f800000u) == 0x7f800000u) bits &= 0xbfffffffu;  // finite only
    float v;
    std::memcpy(&v, &bits, 4);
    const bool huge = std::fabs(v) > 1.0e16f;
    const int d = huge ? int(x % 5u) : 10 + int(x % 30u);
    ASSERT_EQ(fmt_fixed(v, 90, d), oracle_fixed(v, 90, d)) << v << " d=" << d;
  }
}
