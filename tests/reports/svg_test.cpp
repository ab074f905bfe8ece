/*
 * Pins the exact text that the page's markup helpers append to a caller's string. One test covers
 * escaping alone; the other builds a table of drawn elements, then compares each with its literal.
 */
#include "reports/svg.h"

#include <gtest/gtest.h>

#include <string>

namespace vz {
namespace {

TEST(PageText, Escaped) {
  std::string s;
  // Holds all five characters that get an entity; the ampersands the entities bring in must not be
  // escaped again.
  put_html(s, "a<b & \"c\" 'd'>");
  EXPECT_EQ(s, "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;");
}

// Each element byte for byte: the page's charts are compared whole with
// earlier runs, so an attribute's place or a number's digits may not move.
TEST(Svg, ElementsByteForByte) {
  struct Case {
    const char* what;
    std::string got, want;
  };
  // Gives each draw its own empty string, so a case's result holds that element alone.
  const auto made = [](auto draw) {
    std::string s;
    draw(s);
    return s;
  };
  // The 1.25 below is exact in binary, a true tie: it must print as 1.3, away from zero, where
  // rounding half to even would give 1.2.
  const Case cases[] = {
      {"coordinates have one decimal unless asked", svg::num(12.345f) + " " + svg::num(7.0f, 0),
       "12.3 7"},
      {"the opening tag",
       made([](std::string& s) { svg::open_svg(s, 310, 200.4f, "A & B"); }),
       "<svg role=\"img\" viewBox=\"0 0 310 200\" width=\"310\" height=\"200\" "
       "aria-label=\"A &amp; B\">\n"},
      {"text, escaped, with a class",
       made([](std::string& s) { svg::text(s, 1.25f, 2, "x<y", "end", "tick"); }),
       "<text x=\"1.3\" y=\"2.0\" text-anchor=\"end\" class=\"tick\">x&lt;y</text>\n"},
      {"text without a class", made([](std::string& s) { svg::text(s, 0, 0, "t"); }),
       "<text x=\"0.0\" y=\"0.0\" text-anchor=\"start\">t</text>\n"},
      {"a line with extra attributes",
       made([](std::string& s) { svg::line(s, 1, 2, 3, 4, "#777777", " stroke-width=\"2\""); }),
       "<line x1=\"1.0\" y1=\"2.0\" x2=\"3.0\" y2=\"4.0\" stroke=\"#777777\" "
       "stroke-width=\"2\"/>\n"},
      {"a rectangle styled after its place",
       made([](std::string& s) { svg::rect(s, 1, 2, 3, 4, "", " fill=\"none\""); }),
       "<rect x=\"1.0\" y=\"2.0\" width=\"3.0\" height=\"4.0\" fill=\"none\"/>\n"},
      {"a rectangle styled before its place",
       made([](std::string& s) { svg::rect(s, 1, 2, 3, 4, " fill=\"none\""); }),
       "<rect fill=\"none\" x=\"1.0\" y=\"2.0\" width=\"3.0\" height=\"4.0\"/>\n"},
  };
  // EXPECT rather than ASSERT, so one mismatch doesn't hide the cases after it.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
}  // namespace vz
