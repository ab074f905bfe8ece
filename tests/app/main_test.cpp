// The built program: what main writes to standard error and the exit status
// for each way a run ends.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(Main, EachWayARunEndsHasItsStatusAndMessage) {
  vztest::ScratchDir d("main_ends");
  d.write("a.inp", "");
  struct Case {
    const char* args;
    int status;
    const char* err_start;
  } cases[] = {
      {"--version", 0, ""},
      {"missing.inp", vz::kExitReadError, "VUZAduda: cannot open input file: missing.inp"},
      {"a.inp a.inp", vz::kExitFailure, "VUZAduda: more than one control file named"},
      {"a.inp", vz::kExitReadError, "VUZAduda: unexpected end of file, expected the note line"},
  };
  for (const Case& c : cases) {
    const vztest::ExeResult r = vztest::run_exe(VZ_EXE, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << c.args << ": " << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.err.back(), '\n') << c.args;
    }
  }
}

}  // namespace
