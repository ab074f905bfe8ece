// The command lines of the tools (vz_demo, vz_demo_utm, calmet_write): --help shows the
// usage, an unknown option is refused, and nothing is written under a name
// that starts with '-'.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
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

namespace {

// The words of the lines of `text` that begin with two blanks and a name,
// up to the explanation (two or more blanks): the names a help text explains.
std::vector<std::string> explained_names(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& line : vztest::lines_of(text)) {
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    const std::size_t end = line.find("  ", 2);
    std::istringstream words(line.substr(2, end == std::string::npos ? end : end - 2));
    for (std::string w; words >> w;) names.push_back(w);
  }
  return names;
}

}  // namespace

// --help explains every key of calmet_write (those its short usage lists,
// which are all it reads) with its unit and default, and every option of vz_demo.
TEST(ToolsCommandLine, HelpSaysWhatEachKeyAndOptionMeans) {
  ScratchDir d("tools_help");
  const vztest::ExeResult usage = run_exe(VZ_CALMET_WRITE, "");
  const std::size_t keys_at = usage.err.find("keys:");
  ASSERT_NE(keys_at, std::string::npos) << usage.err;
  std::istringstream keys(usage.err.substr(keys_at + 5, usage.err.find('(', keys_at) - keys_at - 5));
  const vztest::ExeResult help = run_exe(VZ_CALMET_WRITE, "--help");
  const std::vector<std::string> explained = explained_names(help.out);
  int count = 0;
  for (std::string key; keys >> key; ++count)
    EXPECT_NE(std::find(explained.begin(), explained.end(), key), explained.end()) << key;
  EXPECT_EQ(count, 32);
  EXPECT_EQ(int(explained.size()), count);
  for (const char* unit : {"metres", "degrees north", "m/s", ", K", "percent", "YYYYJJJHH", "bytes"})
    EXPECT_NE(help.out.find(unit), std::string::npos) << unit;

  const vztest::ExeResult demo = run_exe(VZ_DEMO, "--help");
  const std::vector<std::string> options = explained_names(demo.out);
  for (const char* option : {"--days", "--stations", "--grid"})
    EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
  for (const char* made : {"calmet_demo.dat", "calmet_demo_v21.dat", "demo_*.inp", "out/"})
    EXPECT_NE(demo.out.find(made), std::string::npos) << made;
}

#endif
