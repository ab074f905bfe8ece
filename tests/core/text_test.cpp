/*
 * Pins the text layer that the rest of the program reads and writes through: blank-padded
 * comparison, fixed-column and free-form reading, number formatting, list-style output lines and
 * line-by-line file reading. Most tests walk a table of inputs and exact expected strings, so one
 * changed blank or rounding shows up as a failure. Readers return false on bad input and hand the
 * value back through a reference, which tests preset to see whether it was touched. The
 * fixed-point formatter is also compared with a slow independent rounding, over repeatable
 * pseudo-random floats and exact ties. The file tests create their own input in the test temp
 * directory and remove it at the end.
 */
#include "core/fields.h"
#include "core/free_reader.h"
#include "core/format.h"
#include "core/console.h"
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "core/failure.h"

using namespace vz;

TEST(TextValues, IstrlnAndBlankPaddedComparison) {
  EXPECT_EQ(istrln(std::string(60, ' ')), 0);
  // A tab is not a blank: after 59 blanks it is the last character that counts, so the length is
  // 60.
  EXPECT_EQ(istrln(std::string(59, ' ') + "\t"), 60);
  EXPECT_EQ(istrln(""), 0);
  EXPECT_EQ(istrln("ab  "), 2);
  EXPECT_TRUE(same_text("BOS", "BOS            "));
  EXPECT_FALSE(same_text(" BOS", "BOS"));
  EXPECT_FALSE(same_text("bos", "BOS"));
  // The explicit length 8 keeps the three NUL bytes in the view. Without it the view would end
  // after "XSSTA", which does equal its blank-padded form. NUL bytes are not padding.
  EXPECT_FALSE(same_text(std::string_view("XSSTA\0\0\0", 8), "XSSTA   "));
  // Columns count from 1. Four columns from column 2 of "abc" give "bc" and two blanks for the
  // part past the end.
  EXPECT_EQ(char_field("abc", 2, 4), "bc  ");
  EXPECT_EQ(char_field("abc", 10, 2), "  ");
}

TEST(TextFixedColumns, IntegerFields) {
  // Blanks inside a field are dropped, so "1 2" reads as 12, and a field of blanks reads as 0. A
  // tab, a decimal point or a value outside the 32-bit range makes the read fail.
  struct Case { const char* field; bool ok; int32_t value; } cases[] = {
      {"  -5 ", true, -5}, {"     ", true, 0}, {"1 2", true, 12}, {"+7", true, 7},
      {"1a", false, 0},    {"1.0", false, 0}, {"\t1", false, 0}, {"99999999999", false, 0},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    int32_t v = -1;
    // The two leading characters put the field at column 3, so the start column takes part in each
    // case.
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

TEST(TextFixedColumns, RealFields) {
  // The second member is the number of implied decimals. It applies when the field has no point:
  // "1234567" with 4 gives 123.4567 and "12" gives 0.0012, while "42.5" stays 42.5. An exponent
  // may use E or D, or just a sign: "1.5-2" is 0.015.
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
    // Infinities need exact comparison: EXPECT_FLOAT_EQ allows a few units in the last place, and
    // the largest finite float is just one such step from infinity.
    if (c.ok && std::isinf(c.value)) {
      EXPECT_EQ(v, c.value) << c.field;
    } else if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.field;
    }
  }
  float big = 0;
  // The free-form reader must treat overflow as the fixed-column one does: success, with an
  // infinity.
  FreeReader r("1e400");
  EXPECT_TRUE(r.read(big));
  EXPECT_EQ(big, std::numeric_limits<float>::infinity());
}

TEST(TextFreeForm, ValuesNullsSlashAndRepeats) {
  // The preset -1 marks a variable that a read left alone. A null value counts as a successful
  // read that stores nothing.
  int32_t a = -1, b = -1, c = -1, d = -1;
  {
    FreeReader r("2008 7 1 0");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(a * 1000000 + b * 10000 + c * 100 + d, 2008070100);
  }
  {
    a = b = c = d = -1;
    // Two commas with nothing between them make a null value, so c keeps its -1 and d still gets
    // the 0 after it.
    FreeReader r("2008,7,,0");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(a, 2008); EXPECT_EQ(b, 7); EXPECT_EQ(c, -1); EXPECT_EQ(d, 0);
  }
  {
    a = b = c = d = -1;
    // A slash ends the input early: the reads of c and d succeed without storing anything.
    FreeReader r("2008 7 /");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(b, 7); EXPECT_EQ(c, -1); EXPECT_EQ(d, -1);
  }
  {
    // Running out of input without a slash is a failure, unlike the case above.
    FreeReader r("2008 7 1");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c));
    EXPECT_FALSE(r.read(d));
  }
  {
    a = b = c = d = -1;
    // "3*5" stands for three fives and "2*" for two nulls. The nulls go to d and then e, so both
    // reads succeed and both variables keep -1.
    FreeReader r("3*5 , 2*");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(a + b + c, 15); EXPECT_EQ(d, -1);
    int32_t e = -1;
    EXPECT_TRUE(r.read(e));
    EXPECT_EQ(e, -1);
  }
  {
    float x = 0, y = 0;
    std::string s;
    // The comma inside the quotes belongs to the text, which is padded to the 15 characters asked
    // for. A tab separates values as a blank does.
    FreeReader r("  'BOS, MA' 1.5E1\t-2d0");
    EXPECT_TRUE(r.read_text(s, 15) && r.read(x) && r.read(y));
    EXPECT_EQ(s, "BOS, MA        ");
    EXPECT_FLOAT_EQ(x, 15.0f);
    EXPECT_FLOAT_EQ(y, -2.0f);
  }
  {
    int32_t i = 0;
    FreeReader r("2.5");
    EXPECT_FALSE(r.read(i));
    FreeReader q("'7'");
    EXPECT_FALSE(q.read(i));
  }
}

namespace {
// Line source for a FreeReader. The reader gets a plain function pointer and an untyped context,
// so next is static and casts the context back. The views point into v, which must stay alive and
// unchanged while they are in use.
struct Lines {
  std::vector<std::string> v;
  std::size_t k = 0;
  static bool next(void* ctx, std::string_view& line) {
    auto* self = static_cast<Lines*>(ctx);
    if (self->k >= self->v.size()) return false;
    line = self->v[self->k++];
    return true;
  }
};
}  // namespace

TEST(TextFreeForm, ContinuesOverLinesOfAFile) {
  // The empty line is skipped, and the end of the line after "3," does not make a null value: the
  // 4 on the next line is the fourth value.
  Lines more{{"", "3,", "4"}};
  int32_t a = 0, b = 0, c = 0, d = 0;
  FreeReader r("1 2", &Lines::next, &more);
  EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1234);
  int32_t e = 0;
  EXPECT_FALSE(r.read(e));
}

TEST(TextFormat, Integers) {
  // w is the field width and m the least number of digits, filled with zeros. A number that does
  // not fit turns the field into stars: -1 with two digits needs three columns.
  struct Case { int64_t v; int w, m; const char* out; } cases[] = {
      {7, 2, 2, "07"},   {123, 2, 2, "**"}, {-1, 2, 2, "**"},  {0, 2, 2, "00"},
      {9, 2, 2, "09"},   {100, 2, 2, "**"}, {20100226, 9, 1, " 20100226"},
      {-5, 4, 1, "  -5"}, {-5, 4, 3, "-005"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_int(c.v, c.w, c.m), c.out) << c.v;
}

TEST(TextFormat, FixedPointRoundsTheExactFloat) {
  // Rounding works on the value the float really holds, with ties away from zero: 0.125 is exact
  // and gives 0.13, while 2.675f lies just below its decimal text and gives 2.67. A result that
  // rounds to zero loses its minus sign. The zero before the point is dropped for 0.5 in three
  // columns, but -0.5 in four columns gives stars.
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
}

TEST(TextFormat, TextFields) {
  std::string s;
  // Short text is right-justified and long text is cut to its first characters. Both calls append
  // to s.
  put_text(s, "abc", 5);
  put_text(s, "abcdef", 2);
  EXPECT_EQ(s, "  abcab");
}

TEST(TextFreeLines, RealItems) {
  // Both forms fill 15 columns. Zero and magnitudes from 0.1 to below 1E7 print seven digits, with
  // four blanks where the exponent would stand; the others print eight digits and an exponent.
  struct Case { float v; const char* out; } cases[] = {
      {1.5f, "   1.500000    "},      {-500.0f, "  -500.0000    "},
      {0.25f, "  0.2500000    "},     {0.0f, "   0.000000    "},
      {12345678.0f, "  1.2345678E+07"}, {0.05f, "  5.0000000E-02"},
      {9.9999999f, "   10.00000    "},  {4000.0f, "   4000.000    "},
      {-200000.0f, "  -200000.0    "},  {1.0e-30f, "  1.0000000E-30"},
      {-0.0999999f, " -9.9999900E-02"}, {0.99999994f, "  0.9999999    "},
      {9999999.0f, "   9999999.    "}, {1.0e38f, "  1.0000000E+38"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_real(c.v), c.out) << c.v;
}

TEST(TextFreeLines, SeparationAndWrapping) {
  std::string name = "NAME-A" + std::string(9, ' ');
  EXPECT_EQ(free_form({"Site:", int32_t{1}, " ", name}),
            " Site:            1  NAME-A         \n");
  // The leading blank and 78 characters make 79, and the integer would add a separating blank and
  // 12 columns. It moves to a new line, which gets its own leading blank.
  std::string label78(78, 'x');
  EXPECT_EQ(free_form({label78, int32_t{5}}), " " + label78 + "\n" + "  " + fmt_int(5, 12) + "\n");
  // An item longer than a line is not split: it moves whole to the next line.
  std::string label32(32, 'L'), file256 = std::string("f.dat") + std::string(251, ' ');
  EXPECT_EQ(free_form({label32, file256}), " " + label32 + "\n " + file256 + "\n");
  EXPECT_EQ(free_form({std::string(60, 'n')}).size(), 62u);  // 61 characters and the line feed
  // With no items, not even the leading blank is written.
  EXPECT_EQ(free_form({}), "\n");
  EXPECT_EQ(free_form({"A", "B", int32_t{2}, 1.5f, Item::logical(true)}),
            " AB            2    1.500000     T\n");
  // A long first item is never moved.
  EXPECT_EQ(free_form({std::string(100, 'y')}), " " + std::string(100, 'y') + "\n");
}

TEST(TextFreeLines, ReportHeader) {
  EXPECT_EQ(report_header(fixed_text("July 2008 test", 60), 1.1f, 20100226),
            "July 2008 test 1.1 20100226");
  // A blank title is trimmed to nothing, but the blank that follows it stays.
  EXPECT_EQ(report_header(std::string(60, ' '), 1.1f, 20100226), " 1.1 20100226");
}

TEST(TextFiles, LinesWithLfCrLfAndNoFinalNewline) {
  std::string path = testing::TempDir() + "vz_textfile.txt";
  {
    std::ofstream f(path, std::ios::binary);
    // The last line ends in a bare CR with no line feed. The CR is still dropped, and no empty
    // line follows it.
    f << "one\r\ntwo\n\nthree\r";
  }
  TextFile tf;
  ASSERT_TRUE(tf.open(path));
  std::vector<std::string> got;
  std::string_view line;
  while (tf.next(line) == TextFile::Status::ok) got.emplace_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three"}));
  EXPECT_EQ(tf.next(line), TextFile::Status::eof);
  tf.rewind();
  ASSERT_EQ(tf.next(line), TextFile::Status::ok);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(tf.line_number(), 1);
  std::remove(path.c_str());
}

TEST(TextFiles, LongLinesAcrossBufferRefills) {
  std::string path = testing::TempDir() + "vz_textfile_long.txt";
  // This line has 3145728 characters. The reader returns the first 1048576, and the next call must
  // resume after its line feed, at "last".
  std::string big(3 << 20, 'a');  // longer than the kept head of a line
  {
    std::ofstream f(path, std::ios::binary);
    for (int i = 0; i < 50000; ++i) f << i << " some text to fill buffers\n";
    f << big << "\nlast\n";
  }
  TextFile tf;
  ASSERT_TRUE(tf.open(path));
  std::string_view line;
  for (int i = 0; i < 50000; ++i) {
    ASSERT_EQ(tf.next(line), TextFile::Status::ok);
    ASSERT_EQ(line, std::to_string(i) + " some text to fill buffers");
  }
  ASSERT_EQ(tf.next(line), TextFile::Status::ok);
  EXPECT_EQ(line.size(), std::size_t{1} << 20);
  ASSERT_EQ(tf.next(line), TextFile::Status::ok);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(tf.next(line), TextFile::Status::eof);
  std::remove(path.c_str());
}

TEST(TextFiles, APipeCannotBeReadASecondTime) {
  std::string path = testing::TempDir() + "vz_textfile_fifo_" + std::to_string(::getpid());
  // mkfifo fails if the path exists, so a leftover from an earlier run has to go first.
  std::remove(path.c_str());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until a reader opens it, and the other way round, so the
  // writer needs its own thread.
  std::thread writer([&] {
    std::ofstream f(path, std::ios::binary);
    f << "one\ntwo\n";
  });
  TextFile tf;
  ASSERT_TRUE(tf.open(path));
  std::string_view line;
  while (tf.next(line) == TextFile::Status::ok) {
  }
  writer.join();
  try {
    tf.rewind();
    ADD_FAILURE() << "rewind of a pipe went through";
  } catch (const vz::Failure& s) {
    EXPECT_EQ(s.status(), vz::kExitReadError);
    EXPECT_NE(s.message().find(path), std::string::npos);
  }
  std::remove(path.c_str());
}

// An independent rounding of the exact decimal expansion, ties away from zero.
static std::string oracle_fixed(float v, int w, int d) {
  char buf[512];
  // A float needs at most 149 decimals, so 200 hold its exact expansion and the first dropped
  // digit alone decides the rounding.
  std::snprintf(buf, sizeof buf, "%.200f", std::fabs(double(v)));
  std::string s(buf);
  std::size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, std::size_t(d));
  if (s[dot + 1 + std::size_t(d)] >= '5') {
    // The carry runs left through nines. For 9.96 with one decimal, "99" becomes "00", a 1 goes in
    // front, and the result is 10.0.
    int k = int(digits.size()) - 1;
    while (k >= 0 && digits[std::size_t(k)] == '9') digits[std::size_t(k--)] = '0';
    if (k < 0) digits.insert(digits.begin(), '1');
    else ++digits[std::size_t(k)];
  }
  std::string ip = digits.substr(0, digits.size() - std::size_t(d));
  // For an integer part of zero the search finds nothing, and the minimum keeps one 0.
  ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size() - 1));
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string t = (std::signbit(v) && !zero ? "-" : "") + ip + "." + digits.substr(digits.size() - std::size_t(d));
  if (int(t.size()) > w) return std::string(std::size_t(w), '*');
  return std::string(std::size_t(w) - t.size(), ' ') + t;
}

TEST(TextFormat, FixedPointAgreesWithTheExactExpansion) {
  // The fixed start value makes each run test the same 200000 floats.
  uint32_t x = 12345u;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;
    // Any sign and mantissa, magnitudes from 2^-27 to 2^12.
    uint32_t bits = (x & 0x807fffffu) | (((x >> 7) % 40u + 100u) << 23);
    float v;
    std::memcpy(&v, &bits, 4);
    int d = int(x % 5u);
    // Width 24 leaves room for the whole number, so stars and the dropped leading zero, which the
    // oracle does not imitate, stay out of the comparison.
    ASSERT_EQ(fmt_fixed(v, 24, d), oracle_fixed(v, 24, d)) << v << " d=" << d;
  }
  // Exact ties: multiples of 1/8 with fewer decimals than they need.
  for (int i = -20000; i <= 20000; ++i)
    for (int d = 0; d <= 2; ++d) {
      float v = float(i) / 8.0f;
      ASSERT_EQ(fmt_fixed(v, 12, d), oracle_fixed(v, 12, d)) << v << " d=" << d;
    }
}

TEST(TextFreeForm, EveryWayOfWritingARealReadsTheSameFloat) {
  for (const char* t : {"0.1", "+0.1", "0.1e0", "0.1d0", "1e-1", "1.-1", ".1", "+.1E+0",
                        "0.100000001490116119384765625"}) {
    float v = 0;
    FreeReader r(t);
    ASSERT_TRUE(r.read(v)) << t;
    EXPECT_EQ(v, 0.1f) << t;
  }
  // strtof would accept "-inf", "nan" and the hexadecimal form; the reader must refuse them.
  for (const char* t : {"-inf", "nan", "1.5e", ".", "-", "0x1p3"}) {
    float v = 0;
    FreeReader r(t);
    EXPECT_FALSE(r.read(v)) << t;
  }
}
