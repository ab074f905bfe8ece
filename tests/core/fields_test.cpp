// Character values and the fixed-column numeric fields.
#include "core/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace vz;

// Only the space counts as a blank here: a tab after 59 spaces gives length 60, while 60 spaces
// give 0.
TEST(TextValues, IstrlnAndBlankPaddedComparison) {
  EXPECT_EQ(istrln(std::string(60, ' ')), 0);
  EXPECT_EQ(istrln(std::string(59, ' ') + "\t"), 60);
  EXPECT_EQ(istrln(""), 0);
  EXPECT_EQ(istrln("ab  "), 2);
  EXPECT_TRUE(same_text("BOS", "BOS            "));
  EXPECT_FALSE(same_text(" BOS", "BOS"));
  EXPECT_FALSE(same_text("bos", "BOS"));
  // The explicit length 8 keeps the three NUL bytes in the view. Built from the literal alone it
  // would end at the first NUL, leaving "XSSTA", which blank padding makes equal to the other
  // side.
  EXPECT_FALSE(same_text(std::string_view("XSSTA\0\0\0", 8), "XSSTA   "));
  // Columns count from 1, and the part past the end of the text comes back as blanks: columns 2 to
  // 5 of "abc" give "bc" and two blanks.
  EXPECT_EQ(char_field("abc", 2, 4), "bc  ");
  EXPECT_EQ(char_field("abc", 10, 2), "  ");
  EXPECT_EQ(fixed_text("BOSTON", 3), "BOS");
  EXPECT_EQ(fixed_text("BOS", 5), "BOS  ");
}

TEST(TextFixedColumns, IntegerFields) {
  // Blanks are dropped wherever they stand, so "1 2" reads as 12. A sign must come before the
  // digits, and the value must fit 32 bits: 2147483648 is one too many.
  struct Case { const char* field; bool ok; int32_t value; } cases[] = {
      {"  -5 ", true, -5}, {"     ", true, 0}, {"1 2", true, 12}, {"+7", true, 7},
      {"1a", false, 0},    {"1.0", false, 0}, {"\t1", false, 0}, {"99999999999", false, 0},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {" - ", true, 0},  // a sign alone reads as zero, as blanks do
      {"-", true, 0},      {" + ", true, 0},  {"5-", false, 0},  {"-0", true, 0},
      {"123456789", true, 123456789}, {"2147483648", false, 0}, {"1+2", false, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that a blank field really stores its zero.
    int32_t v = -1;
    // Two letters in front put the field at column 3, so a reader that started at the wrong column
    // would meet an x and fail.
    std::string line = std::string("xx") + c.field;
    bool ok = read_int_field(line, 3, static_cast<int>(std::strlen(c.field)), v);
    EXPECT_EQ(ok, c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.field;
    }
  }
  int32_t v = 9;
  EXPECT_TRUE(read_int_field("12", 1, 10, v));  // beyond the line: blanks
  EXPECT_EQ(v, 12);
}

// Columns of digits and blanks alone: every integer field in them reads,
// and plain_int_field gives what read_int_field does.
TEST(TextFixedColumns, ColumnsOfDigitsAndBlanks) {
  struct Case {
    const char* line;
    int first, last;
    bool plain;
  };
  // '/' and ':' stand just before '0' and just after '9' in ASCII, so they catch a digit range
  // that is one too wide. The x in "x123" does no harm because the range starts at column 2.
  const Case cases[] = {
      {"  12 3407", 1, 9, true}, {" -12", 1, 4, false}, {"12\t3", 1, 4, false},
      {"12+3", 1, 4, false},     {"x123", 2, 4, true},  {"123", 2, 40, true},  // past the end
      {"12/3", 1, 4, false},     {"12:3", 1, 4, false}, {"", 1, 10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digits_and_blanks(c.line, c.first, c.last), c.plain) << c.line;
    if (!c.plain) continue;
    // Each sub-field of the range is tried, up to nine columns wide: 999999999 still fits 32 bits,
    // while ten digits may not.
    for (int first = c.first; first <= c.last; ++first)
      for (int width = 1; first + width - 1 <= c.last && width <= 9; ++width) {
        int32_t v = -1;
        ASSERT_TRUE(read_int_field(c.line, first, width, v));
        EXPECT_EQ(plain_int_field(c.line, first, width), v)
            << c.line << " " << first << " " << width;
      }
  }
}

TEST(TextFixedColumns, FieldsTooLongToHoldDoNotRead) {
  // A field wider than the reader's buffer fails instead of overrunning it;
  // its blanks do not count against the buffer.
  int32_t i = 5;
  float r = 5.0f;
  // A hundred zeros have the value 0, so only their count can make the read fail, not overflow.
  const std::string digits(100, '0');
  EXPECT_FALSE(read_int_field(digits, 1, 100, i));
  EXPECT_FALSE(read_real_field(digits, 1, 100, 0, r));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(r, 5.0f);
  const std::string spread = std::string(90, ' ') + "42";
  EXPECT_TRUE(read_int_field(spread, 1, 92, i));
  EXPECT_EQ(i, 42);
}

TEST(TextFixedColumns, RealFields) {
  // The implied decimals d apply only without a point: " 423456" with d = 4 is 42.3456, but "42.5"
  // stays 42.5. A sign after the digits starts an exponent without a letter, so "1.5-2" is 0.015.
  struct Case { const char* field; int d; bool ok; float value; } cases[] = {
      {" 423456", 4, true, 42.3456f}, {"42.5", 4, true, 42.5f}, {"1234567", 4, true, 123.4567f},
      {"1.5", 4, true, 1.5f},         {"      ", 4, true, 0.0f}, {"12", 4, true, 0.0012f},
      {"1.5E2", 0, true, 150.0f},     {"1.5d2", 0, true, 150.0f}, {"1.5-2", 0, true, 0.015f},
      {"15E1", 1, true, 15.0f},       {"- 2.5", 0, true, -2.5f}, {"2,5", 0, false, 0},
      {"1.5E", 0, false, 0},          {"E5", 0, false, 0},      {"1..5", 0, false, 0},
      // Beyond the float range: an infinity on overflow, zero on underflow,
      // however far out the exponent is.
      {"1e39", 0, true, std::numeric_limits<float>::infinity()},
      {"1e400", 0, true, std::numeric_limits<float>::infinity()},
      {"-1+400", 0, true, -std::numeric_limits<float>::infinity()},
      {"000.0012e400", 0, true, std::numeric_limits<float>::infinity()},
      {"12345e-400", 0, true, 0.0f}, {"1e-50", 0, true, 0.0f},
      {"1234E36", 4, true, 1.234e35f},  // implied decimals count before the exponent
      {"1234E36", 0, true, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    float v = -1;
    bool ok = read_real_field(c.field, 1, static_cast<int>(std::strlen(c.field)), c.d, v);
    EXPECT_EQ(ok, c.ok) << c.field;
    // Infinities are compared exactly, since EXPECT_FLOAT_EQ allows a few units in the last place
    // and would accept the largest finite float instead.
    if (c.ok && std::isinf(c.value)) {
      EXPECT_EQ(v, c.value) << c.field;
    } else if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.field;
    }
  }
}
