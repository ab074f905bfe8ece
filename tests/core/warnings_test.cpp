/*
 * Checks that warnings are written at once up to a limit per kind, and that finish adds one line
 * counting the rest.
 */
#include "core/warnings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Warnings, TenOfAKindThenOneCountLineAtTheEnd) {
  std::ostringstream err;
  vz::Warnings w(err);
  for (int k = 1; k <= 13; ++k) w.warn("bounds", "value " + std::to_string(k));
  // A second kind has its own count, so it is still shown after the first has passed its limit.
  w.warn("zone", "time zone");
  std::string expected;
  for (int k = 1; k <= 10; ++k) expected += "VUZAduda: warning: value " + std::to_string(k) + "\n";
  expected += "VUZAduda: warning: time zone\n";
  EXPECT_EQ(err.str(), expected);
  w.finish();
  expected += "VUZAduda: warning: 3 more warnings of the kind \"bounds\" not shown\n";
  EXPECT_EQ(err.str(), expected);
  w.finish();  // once only
  EXPECT_EQ(err.str(), expected);
  // The count includes the three that were not shown.
  EXPECT_EQ(w.count("bounds"), 13);
  EXPECT_EQ(w.count("zone"), 1);
  EXPECT_EQ(w.count("other"), 0);
}

TEST(Warnings, NoCountLineWhenEveryWarningWasShown) {
  std::ostringstream err;
  vz::Warnings w(err);
  for (int k = 0; k < vz::Warnings::kShownPerKind; ++k) w.warn("a", "x");
  w.finish();
  EXPECT_EQ(err.str().find("more warnings"), std::string::npos);
}

}  // namespace
