// The layout's label helpers: level labels and the out-of-sync check.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/console.h"
#include "core/failure.h"
#include "model/calmet_layout.h"
#include "test_support.h"

namespace {

// The level number stands right-aligned in three columns after a five-character name, so 123
// leaves no blank between them.
TEST(Layout, LevelLabels) {
  struct Case {
    const char* name;
    int k;
    const char* label;
  };
  const Case cases[] = {
      {"U-LEV", 1, "U-LEV  1"}, {"WFACE", 12, "WFACE 12"}, {"T-LEV", 123, "T-LEV123"}};
  for (const Case& c : cases) {
    // Exactly the label's 8 bytes, with no room for a terminating NUL; the string below therefore
    // needs its length given.
    char out[8];
    vz::level_label(out, c.name, c.k);
    EXPECT_EQ(std::string(out, 8), c.label) << c.k;
  }
}

TEST(Layout, LabelCheck) {
  struct Case {
    std::string got, want;
    bool stops;
  };
  // The comparison covers bytes and length, with no trimming or padding on either side.
  const Case cases[] = {
      {"IPGT    ", "IPGT    ", false},
      {"IPGT   x", "IPGT    ", true},         // all 8 bytes count
      {std::string("IPGT\0\0\0\0", 8), "IPGT    ", true},  // NUL is not a blank
      {"IPGT    ", "IPGT", true},             // a short expected label never matches
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    vz::Console con(out);
    // Only a pointer is passed for the label read, so each `got` must have at least 8 bytes.
    const vztest::Stopped o =
        vztest::capture_failure([&] { vz::check_label(con, c.got.data(), c.want); });
    EXPECT_EQ(o.stopped, c.stops) << c.want;
    if (c.stops) {
      EXPECT_EQ(o.status, vz::kExitFailure);
      EXPECT_EQ(o.message, "");
      // Printed byte for byte, NULs included.
      EXPECT_EQ(out.str(), " CALMET file out of sync.  Read " + c.got.substr(0, 8) +
                               " expecting " + c.want + "\n");
    } else {
      EXPECT_EQ(out.str(), "");
    }
  }
}

}  // namespace
