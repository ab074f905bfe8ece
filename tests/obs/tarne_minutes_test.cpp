#include "obs/tarne_minutes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vz {
namespace {

// The warning for the period's lines with these HHMM times; "" for none.
std::string warning_for(const std::vector<int32_t>& times) {
  MinuteTally tally;
  for (int32_t hhmm : times) tally.count(hhmm);
  std::ostringstream err;
  Warnings w(err);
  warn_late_minutes(w, tally, "obs.txt");
  return err.str();
}

TEST(TarneMinutes, MoreThanHalfOfTheLinesAtHalfPastOrLater) {
  struct Row {
    std::vector<int32_t> times;
    const char* warning;  // the start after the prefix, "" for none
  } rows[] = {
      {{}, ""},
      {{1400, 1500, 1600}, ""},
      {{1429, 1529}, ""},                // minutes below 30 are the hour they name
      {{1455, 1500}, ""},                // half is not more than half
      {{1400, 1455, 1555}, "2 of the 3 data lines of the period in obs.txt carry minutes of 30 or more (the first at 1455)"},
      {{30, 130}, "2 of the 2 data lines of the period in obs.txt carry minutes of 30 or more (the first at 0030)"},
  };
  for (const Row& r : rows) {
    const std::string text = warning_for(r.times);
    if (*r.warning == 0) {
      EXPECT_EQ(text, "") << r.times.size();
      continue;
    }
    EXPECT_EQ(text.rfind(std::string("VUZAduda: warning: ") + r.warning + "; a line at hh:mm is "
                         "filed under hour hh",
                         0),
              0u)
        << text;
  }
}

}  // namespace
}  // namespace vz
