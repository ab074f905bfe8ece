/*
 * Tests a statistic against a benchmark and words that benchmark for the page; both switch over
 * Bound, so a new kind needs a case in each.
 */
#include "reports/benchmarks.h"

#include <cmath>

#include "core/missing.h"
#include "core/tidy_text.h"

namespace vz {

Verdict judge(const Criterion& c, float v) {
  // This must come before the comparisons: -999 would pass an at_most limit of 2, and a NaN would
  // come out as outside.
  if (v == kMissing || std::isnan(v)) return Verdict::no_value;
  bool within = false;
  switch (c.bound) {
    case Bound::at_most:
      within = v <= c.limit;
      break;
    case Bound::plus_minus:
      within = -c.limit <= v && v <= c.limit;
      break;
    case Bound::at_least:
      within = v >= c.limit;
      break;
  }
  return within ? Verdict::within : Verdict::outside;
}

std::string criterion_html(const Criterion& c, const char* unit) {
  std::string s;
  switch (c.bound) {
    case Bound::at_most:
      s = "&le; ";
      break;
    case Bound::plus_minus:
      s = "within &plusmn;";
      break;
    case Bound::at_least:
      s = "&ge; ";
      break;
  }
  put_shortest(s, c.limit);
  if (unit[0] != '\0') {
    s.push_back(' ');
    s.append(unit);
  }
  return s;
}

}  // namespace vz
