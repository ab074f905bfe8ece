// Numbers from the text of one value, as both readers take them.
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <limits>
#include <string>

using namespace vz;

TEST(TextNumbers, IntegersWithin32Bits) {
  struct Case { const char* text; bool ok; int32_t value; } cases[] = {
      {"0", true, 0},           {"+17", true, 17},       {"-17", true, -17},
      {"007", true, 7},         {"2147483647", true, std::numeric_limits<int32_t>::max()},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
      {"", false, 0},           {"+", false, 0},         {"-", false, 0},
      {"1 ", false, 0},         {"1e3", false, 0},       {"--1", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = -7;
    EXPECT_EQ(parse_int(c.text, v), c.ok) << "[" << c.text << "]";
    EXPECT_EQ(v, c.ok ? c.value : -7) << "[" << c.text << "]";  // a failed read leaves the target
  }
}

TEST(TextNumbers, RealsInEveryWrittenForm) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { const char* text; int implied; bool ok; float value; } cases[] = {
      // As written, without implied decimals.
      {"-12.5", 0, true, -12.5f},   {"+12.5", 0, true, 12.5f},   {"3", 0, true, 3.0f},
      {"5.", 0, true, 5.0f},        {"-.5", 0, true, -0.5f},     {"1.5e3", 0, true, 1500.0f},
      {"1.5D3", 0, true, 1500.0f},  {"1.5+3", 0, true, 1500.0f}, {"15-1", 0, true, 1.5f},
      {"1.5E+03", 0, true, 1500.0f},
      // Implied decimals apply only where there is no point.
      {"12345", 2, true, 123.45f},  {"123.45", 2, true, 123.45f}, {"5", 3, true, 0.005f},
      {"-5", 3, true, -0.005f},     {"12E2", 1, true, 120.0f},
      // Out of range: an infinity or zero, with its sign.
      {"-1e39", 0, true, -inf},     {"1e-46", 0, true, 0.0f},    {"-1D-99999", 0, true, -0.0f},
      {"1e2147483647", 0, true, inf},
      // Not numbers.
      {"", 0, false, 0},            {".", 0, false, 0},          {"-", 0, false, 0},
      {"1.5e", 0, false, 0},        {"1.5e+", 0, false, 0},      {"1.5x", 0, false, 0},
      {"1.2.3", 0, false, 0},       {"e5", 0, false, 0},         {"inf", 0, false, 0},
      {"nan", 0, false, 0},         {"0x10", 0, false, 0},       {"1e99999999999", 0, false, 0},
  };
  for (const auto& c : cases) {
    float v = -7.0f;
    EXPECT_EQ(parse_real(c.text, c.implied, v), c.ok) << "[" << c.text << "] " << c.implied;
    if (!c.ok) {
      EXPECT_EQ(v, -7.0f) << "[" << c.text << "]";  // a failed read leaves the target
    } else {
      EXPECT_EQ(v, c.value) << "[" << c.text << "]";
      EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << "[" << c.text << "]";
    }
  }
  // A mantissa longer than any field is refused rather than cut.
  float v = 0.0f;
  EXPECT_FALSE(parse_real("1" + std::string(80, '0'), 2, v));
  EXPECT_TRUE(parse_real("1" + std::string(60, '0'), 58, v));
  EXPECT_EQ(v, 100.0f);
}

// The short decimals of observation files take a fast path; it must give the
// correctly rounded float that from_chars gives, at the edges of its range too.
TEST(TextFreeForm, ShortDecimalsReadAsCorrectlyRounded) {
  std::vector<std::string> texts = {"16777216", "16777217", "0.16777217", "1677721.7",
                                    "-0",       "-0.000",   "5.",         ".5",
                                    "0.0000000001", "999999999", "1234567890", "-999"};
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;
    const int ndig = 1 + int(x % 9);
    std::string d = std::to_string((x >> 4) % 1000000000u);
    d = d.substr(0, std::size_t(ndig));
    const std::size_t point = (x >> 8) % (d.size() + 1);
    std::string t = (x & 1 ? "-" : "") + d.substr(0, point) + "." + d.substr(point);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    float fast = 0, exact = 0;
    ASSERT_TRUE(parse_real(t, 0, fast)) << t;
    const char* b = t.data();
    const auto r = std::from_chars(b, b + t.size(), exact);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == b + t.size()) << t;
    EXPECT_EQ(std::memcmp(&fast, &exact, sizeof fast), 0) << t << ": " << fast << " vs " << exact;
  }
}
