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

TEST(Main, StopsSayWhyOnStandardErrorBeforeTheirNumber) {
  // A stop explained on the console gets a line of its own on standard
  // error, before its number, which stays the last line.
  const auto control = [](const std::string& format, const std::string& begin) {
    return vztest::cline("Run note", "stops") + vztest::cline("Hourly stats", "hourly.csv") +
           vztest::cline("Daily summary", "daily.csv") +
           vztest::cline("Station stats", "station.csv") + vztest::cline("Pairs file", "None") +
           vztest::cline("Obs format", format) + vztest::cline("Obs file", "obs.txt") +
           vztest::cline("Begin", begin) + vztest::cline("End", "2008 7 1 0");
  };
  struct Case {
    const char* label;
    std::string control;
    std::string err;  // all of standard error
  } cases[] = {
      {"numbered stop", control("TARNE", "2008 7 2 0"),
       "VUZAduda: the period ends (month 7 day 1, line 9 of run.inp) before it begins (month 7 "
       "day 2, line 8); check the begin and end lines\n  333\n"},
      {"stop explained on the console", control("TARNX", "2008 7 1 0"),
       "VUZAduda: the observation format \"TARNX\" at line 6 of run.inp is not one the program "
       "reads; check columns 21-25 of that line against the formats the console lists\n"},
  };
  for (const Case& c : cases) {
    vztest::ScratchDir d("main_stops");
    d.write("obs.txt", "");
    d.write("run.inp", c.control);
    const vztest::ExeResult r = vztest::run_exe(VZ_EXE, "run.inp");
    EXPECT_EQ(r.status, vz::kExitFailure) << c.label;
    EXPECT_EQ(r.err, c.err) << c.label;
  }
}

}  // namespace
