// The free-form reader: separators, nulls, the slash, repeat counts, quoted
// strings and values continued over the lines of a file.
#include "core/free_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace vz;

TEST(TextFreeForm, ValuesNullsSlashAndRepeats) {
  int32_t a = -1, b = -1, c = -1, d = -1;
  {
    FreeReader r("2008 7 1 0");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(a * 1000000 + b * 10000 + c * 100 + d, 2008070100);
  }
  {
    a = b = c = d = -1;
    FreeReader r("2008,7,,0");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(a, 2008); EXPECT_EQ(b, 7); EXPECT_EQ(c, -1); EXPECT_EQ(d, 0);
  }
  {
    a = b = c = d = -1;
    FreeReader r("2008 7 /");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
    EXPECT_EQ(b, 7); EXPECT_EQ(c, -1); EXPECT_EQ(d, -1);
  }
  {
    FreeReader r("2008 7 1");
    EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c));
    EXPECT_FALSE(r.read(d));
  }
  {
    a = b = c = d = -1;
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

TEST(TextFreeForm, NullsAndTheSlashKeepRealAndTextTargets) {
  float x = 1.5f, y = 2.5f, z = 3.5f;
  std::string s = "kept", t = "kept too", u = "u";
  FreeReader r(",2*,'new' ,,/ 9 9");
  EXPECT_TRUE(r.read(x));       // a null
  EXPECT_TRUE(r.read_text(s, 4));  // a repeated null
  EXPECT_TRUE(r.read(y));       // the second of the repeat
  EXPECT_TRUE(r.read_text(u, 3));
  EXPECT_TRUE(r.read_text(t, 4));  // a null after the value's own comma
  EXPECT_TRUE(r.read(z));          // the slash: this and every later target kept
  EXPECT_TRUE(r.read_text(t, 4));
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
  EXPECT_EQ(z, 3.5f);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(t, "kept too");
  EXPECT_EQ(u, "new");
  // At the end of the text, without a slash, nothing more reads.
  FreeReader e("  ");
  EXPECT_FALSE(e.read_text(s, 4));
  EXPECT_FALSE(e.read(x));
}

TEST(TextFreeForm, QuotedStringsAndRepeatCounts) {
  struct Case { const char* text; bool ok; const char* value; } cases[] = {
      {"'it''s'", true, "it's"},  {"\"say \"\"hi\"\"\"", true, "say \"hi\""},
      {"'a\"b'", true, "a\"b"},   {"\"a'b\"", true, "a'b"},
      {"2*'ab'", true, "ab"},     {"'open", false, ""},
      {"0*5", false, ""},         {"99999999999*5", false, ""},
  };
  for (const auto& c : cases) {
    std::string v;
    FreeReader r(c.text);
    EXPECT_EQ(r.read_text(v, 10), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, std::string(c.value) + std::string(10 - std::strlen(c.value), ' ')) << c.text;
    }
  }
  // A repeated quoted string stays a string for every copy: not a number.
  FreeReader r("2*'7'");
  std::string first;
  int32_t second = -1;
  EXPECT_TRUE(r.read_text(first, 1));
  EXPECT_FALSE(r.read(second));
  EXPECT_EQ(second, -1);
}

namespace {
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
  Lines more{{"", "3,", "4"}};
  int32_t a = 0, b = 0, c = 0, d = 0;
  FreeReader r("1 2", &Lines::next, &more);
  EXPECT_TRUE(r.read(a) && r.read(b) && r.read(c) && r.read(d));
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1234);
  int32_t e = 0;
  EXPECT_FALSE(r.read(e));
}

TEST(TextFreeForm, EveryWayOfWritingARealReadsTheSameFloat) {
  for (const char* t : {"0.1", "+0.1", "0.1e0", "0.1d0", "1e-1", "1.-1", ".1", "+.1E+0",
                        "0.100000001490116119384765625"}) {
    float v = 0;
    FreeReader r(t);
    ASSERT_TRUE(r.read(v)) << t;
    EXPECT_EQ(v, 0.1f) << t;
  }
  for (const char* t : {"-inf", "nan", "1.5e", ".", "-", "0x1p3", "'1.5'"}) {
    float v = 0;
    FreeReader r(t);
    EXPECT_FALSE(r.read(v)) << t;
  }
  float big = 0;
  FreeReader r("1e400");
  EXPECT_TRUE(r.read(big));
  EXPECT_EQ(big, std::numeric_limits<float>::infinity());
}

// Plain values read the same whichever way is taken: the splitter agrees with
// the reader value for value, and leaves every line it cannot vouch for to it.
TEST(TextFreeForm, PlainLinesSplitAsTheReaderReadsThem) {
  struct Case {
    const char* line;
    std::size_t n;
    bool plain;
  };
  const Case cases[] = {
      {"2008  7  1 0400 D001  39.6800  -97.5500", 7, true},
      {"\t 1\t2 3   ", 3, true},
      {"1 2 3, 4", 3, false},    // a comma right after the last value: left to the reader
      {"1 2 3 a/b", 3, true},
      {"1 2", 3, false},          // too few values
      {"1,2 3", 3, false},        // a comma between values
      {"1 , 2 3", 3, false},      // a null
      {"1 2/ 3", 3, false},       // a slash
      {"1 2*5 3", 3, false},      // a repeat count
      {"1 'a b' 3", 3, false},    // a quoted string
      {"1 \"a\" 3", 3, false},
      {"", 1, false},
  };
  for (const Case& c : cases) {
    std::string_view tokens[8];
    ASSERT_EQ(split_plain(c.line, tokens, c.n), c.plain) << c.line;
    if (!c.plain) continue;
    FreeReader r(c.line);
    std::string word;
    for (std::size_t k = 0; k < c.n; ++k) {
      ASSERT_TRUE(r.read_text(word, tokens[k].size())) << c.line;
      EXPECT_EQ(word, tokens[k]) << c.line << " value " << k;
    }
  }
}
