// The command lines of the tools (vz_demo, vz_demo_utm, calmet_write): --help shows the
// usage, an unknown option is refused, and nothing is written under a name
// that starts with '-'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

using vztest::run_exe;
using vztest::ScratchDir;

#if defined(VZ_DEMO) && defined(VZ_CALMET_WRITE)

TEST(ToolsCommandLine, HelpUnknownOptionsAndNamesStartingWithADash) {
  struct Row {
    const char* exe;
    std::string args;
    int status;
    const char* out;    // the start of standard output ("" for none)
    const char* err;    // a piece of standard error ("" for none)
    bool writes;        // files appear in the folder
  } rows[] = {
      {VZ_DEMO, "--help", 0, "usage: vz_demo <folder>", "", false},
      {VZ_DEMO, "-h", 0, "usage: vz_demo <folder>", "", false},
      {VZ_DEMO, "out --help", 0, "usage: vz_demo <folder>", "", false},
      {VZ_DEMO, "-x", 1, "", "vz_demo: unknown option or missing value: -x\nusage: vz_demo", false},
      {VZ_DEMO, "--days 2", 1, "", "usage: vz_demo <folder>", false},  // no folder
      {VZ_DEMO, "out --bogus", 1, "", "unknown option or missing value: --bogus", false},
      {VZ_DEMO, "out other", 1, "", "more than one folder named: out and other", false},
      {VZ_DEMO, "", 1, "", "usage: vz_demo <folder>", false},
      {VZ_DEMO, "out", 0, "Demo case written to out", "", true},
#ifdef VZ_DEMO_UTM
      {VZ_DEMO_UTM, "--help", 0, "usage: vz_demo_utm <folder>", "", false},
      {VZ_DEMO_UTM, "-x", 1, "", "vz_demo_utm: not a folder name: '-x'\nusage: vz_demo_utm", false},
      {VZ_DEMO_UTM, "out other", 1, "", "usage: vz_demo_utm <folder>", false},
      {VZ_DEMO_UTM, "", 1, "", "usage: vz_demo_utm <folder>", false},
      {VZ_DEMO_UTM, "out", 0, "UTM demo case written to out", "", true},
#endif
      {VZ_CALMET_WRITE, "--help", 0, "usage: calmet_write OUT", "", false},
      {VZ_CALMET_WRITE, "-h", 0, "usage: calmet_write OUT", "", false},
      {VZ_CALMET_WRITE, "-o", 1, "", "calmet_write: unknown option: -o\nusage: calmet_write", false},
      {VZ_CALMET_WRITE, "f.dat --nx=3", 1, "", "calmet_write: unknown option: --nx=3", false},
      {VZ_CALMET_WRITE, "", 1, "", "usage: calmet_write OUT", false},
      {VZ_CALMET_WRITE, "f.dat hours=1", 0, "", "", true},
      // A name starting with a dash is written when the user says where.
      {VZ_CALMET_WRITE, "./-f.dat hours=1", 0, "", "", true},
  };
  for (const Row& r : rows) {
    ScratchDir d("tools_cmdline");
    const vztest::ExeResult x = run_exe(r.exe, r.args);
    const std::string label = std::string(r.exe) + " " + r.args;
    EXPECT_EQ(x.status, r.status) << label << "\n" << x.err;
    if (*r.out == '\0') {
      EXPECT_EQ(x.out, "") << label;
    } else {
      EXPECT_EQ(x.out.rfind(r.out, 0), 0u) << label << ": " << x.out;
    }
    if (*r.err == '\0') {
      EXPECT_EQ(x.err, "") << label;
    } else {
      EXPECT_NE(x.err.find(r.err), std::string::npos) << label << ": " << x.err;
    }
    EXPECT_EQ(!d.files().empty(), r.writes) << label;
  }
}

#endif
