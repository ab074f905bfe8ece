/*
 * Runs the program's start-up on small generated control files and checks what it prints and how
 * it ends. Most tests take the text of tarne_control, change one piece, put it in a fresh
 * ScratchDir and compare the status, message, explanation and console that come back in an
 * Outcome. The order of the built lines matters, because expected messages quote line numbers. In
 * these tests status 1 stands for a value that was read but refused, and 127 for input that cannot
 * be read or a file that cannot be opened. Tests of refusals also compare the folder, so that
 * nothing is overwritten or left behind.
 */
#include "app/control_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "test_support.h"

using vztest::cline;
using vztest::Outcome;
using vztest::ScratchDir;

namespace {

// Start-up and the control file alone: status 0 when the control file has
// been read up to the model file list.
Outcome run_program(const std::vector<std::string>& args) {
  // The lambda does the start-up steps inside vztest::capture, so that a stop in any of them comes
  // back as an Outcome instead of ending the test program.
  return vztest::capture(args, [](std::ostream& con, std::ostream& err, int argc,
                                  const char* const* argv) {
    vz::Run run(con, err);
    vz::ControlSetup setup;
    vz::print_version(run);
    // The command line is parsed here, after the version has been printed; a help request or a
    // stop in parsing therefore still has the version lines before it on the console.
    vz::read_control(run, setup, vz::parse_command_line(argc, argv));
    return false;
  });
}

// A file name as the console shows it: a blank, the name padded to 256 columns, and the line end.
// "hourly.csv" has 10 characters, so 246 blanks follow. The name must not be longer than 256
// characters, since the unsigned subtraction would wrap to a huge count.
std::string name_line(const std::string& n) { return " " + n + std::string(256 - n.size(), ' ') + "\n"; }

// Begin and end as the control file writes them: year, month, day, hour. The defaults cover 3 days
// with both end hours included, 3 x 24 = 72 hours.
struct Period {
  std::string begin = "2008 7 1 0", end = "2008 7 3 23";
};

// A TARNE control file up to the station lines.
std::string tarne_control(const std::string& pairs = "None", const Period& p = {},
                          const std::string& tz = "-5", const std::string& stations = "") {
  return cline("Run note", "July 2008 evaluation") + cline("Hourly stats", "hourly.csv") +
         cline("Daily summary", "daily.csv") + cline("Station stats", "station.csv") +
         cline("Pairs file", pairs) + cline("Obs format", "TARNE") +
         cline("Obs file", "obs.txt") + cline("Begin", p.begin) + cline("End", p.end) +
         cline("Time zone", tz) +
         (stations.empty() ? cline("Number of sites", "2") + cline("Site", "BOS") +
                                 cline("Site", "JFK")
                           : stations);
}

// The control file gets the default name, so run_program needs no argument. An empty observation
// file is enough, because these runs end before any observation is evaluated. The names in the
// control file have no folder, so the scratch folder has to be the working directory during the
// run.
Outcome run_in(ScratchDir& d, const std::string& control) {
  d.write("VUZAduda.inp", control);
  d.write("obs.txt", "");
  return run_program({});
}

}  // namespace

// The whole echo of a good control file, in order. The stamps are year, day of the year and hour:
// 2008 is a leap year, January to June have 182 days, so 1 July is day 183 and hour 0 gives
// 200818300, while 3 July, hour 23, gives 200818523.
TEST(ControlFile, ValidTarneRunPrintsEveryLineInOrder) {
  ScratchDir d("cf_valid");
  Outcome o = run_in(d, tarne_control());
  std::string expect =
      "Program Version  1.10\n"
      "Program Level   20100226\n"
      " July 2008 evaluation                                        \n"
      " Opened output hourly stats file:\n" + name_line("hourly.csv") +
      " Opened output daily summary stats file:\n" + name_line("daily.csv") +
      " Opened output daily station stats file:\n" + name_line("station.csv") +
      " Not outputting obs/model vector file\n"
      "\n"
      " Opened ASCII observation file:\n" + name_line("obs.txt") +
      " Starting date/time JJJHH:    200818300\n"
      "   Ending date/time JJJHH:    200818523\n"
      " Processing duration:\n"
      " Days:            3\n"
      " Hours:            72\n"
      " Time zone (0=UTC,-5=EST,-6=CST,-7=MST,-8=PST):           -5\n"
      " Site:            1  BOS            \n"
      " Site:            2  JFK            \n";
  // Only the beginning of the console is compared, so output after the site lines does not matter.
  // If the console is shorter, substr returns what there is and the comparison fails without
  // throwing.
  EXPECT_EQ(o.console.substr(0, expect.size()), expect);
}

TEST(ControlFile, PairsFileSwitch) {
  // The rows fix the rule for switching the pairs file off: the field begins with none, NONE or
  // None, whatever follows. "NoneSuch.csv" is therefore off as well, while "nOne.csv" is a file
  // name, as its first four letters are in none of the three spellings.
  struct Case { const char* field; bool on; } cases[] = {
      {"none", false}, {"NONE", false}, {"None", false}, {"NoneSuch.csv", false},
      {"none.csv", false}, {"pairs.csv", true}, {"nOne.csv", true}};
  for (const auto& c : cases) {
    ScratchDir d("cf_pairs");
    Outcome o = run_in(d, tarne_control(c.field));
    bool on = o.console.find(" Opened output obs/model vector file:\n" + name_line(c.field)) !=
              std::string::npos;
    // The second line end requires the blank line that follows the notice.
    bool off = o.console.find(" Not outputting obs/model vector file\n\n") != std::string::npos;
    // Both notices are checked in each case, so a console with both of them, or with neither,
    // fails.
    EXPECT_EQ(on, c.on) << c.field;
    EXPECT_EQ(off, !c.on) << c.field;
  }
}

// The rows also fix the order of the checks. Days are compared first, by month and day without the
// year: 2007 12 31 to 2008 1 1 stops with 333, but 2008 1 1 to 2009 1 1 passes that comparison and
// is stopped as crossing a year end. The begin hour comes next, then the end hour, then the hours
// of a one-day period. Hours 25 and 30 on reversed days thus give 333, not 334. Both end hours
// count: hour 6 to hour 0 of the next day is 18 + 1 = 19 hours.
TEST(ControlFile, PeriodChecksAndStamps) {
  struct Case {
    const char* begin;
    const char* end;
    // Status 1 for each stop here: the numbers could be read, but the period they give is refused.
    int status;
    const char* console;  // expected somewhere on the console
    const char* message;  // the stop message ("" when none is checked)
    // The default lets a row leave the field out; such a row has no explanation compared.
    std::string explanation = "";  // a stop's line for standard error (the begin is line 8)
  } cases[] = {
      {"2008 7 1 0", "2008 7 3 23", 0, " Days:            3\n Hours:            72\n", ""},
      {"2008 7 1 5", "2008 7 1 5", 0, " Days:            1\n Hours:             1\n", ""},
      {"2008,7,1,6", "2008 7 2 /", 0, " Hours:            19\n", ""},  // end hour stays 0
      {"2007 12 31 0", "2008 1 1 0", 1, " Ending day before beginning day \n", "  333",
       "VUZAduda: the period ends (month 1 day 1, line 9 of VUZAduda.inp) before it begins "
       "(month 12 day 31, line 8); check the begin and end lines\n"
       // Across a year end: how such a season is evaluated.
       "VUZAduda: a run evaluates a period within one year; to evaluate a season across the "
       "end of 2007, run once up to 2007 12 31 23 and once from 2008 1 1 0, each with "
       "--pairs-csv, then pool both: VUZAduda combine --csv FILE SEASON=first.csv "
       "SEASON=second.csv"},
      {"2008 7 3 25", "2008 7 1 30", 1, " Ending day before beginning day \n", "  333",
       "VUZAduda: the period ends (month 7 day 1, line 9 of VUZAduda.inp) before it begins "
       "(month 7 day 3, line 8); check the begin and end lines"},
      {"2008 7 1 24", "2008 7 3 25", 1, " Starting hour must be between 0 and 23\n", "  334",
       "VUZAduda: the begin hour 24 at line 8 of VUZAduda.inp is not between 0 and 23"},
      {"2008 7 1 -1", "2008 7 3 0", 1, " Starting hour must be between 0 and 23\n", "  334",
       "VUZAduda: the begin hour -1 at line 8 of VUZAduda.inp is not between 0 and 23"},
      {"2008 7 1 0", "2008 7 3 24", 1, " Ending hour must be between 0 and 23\n", "  335",
       "VUZAduda: the end hour 24 at line 9 of VUZAduda.inp is not between 0 and 23"},
      {"2008 7 1 10", "2008 7 1 9", 1, " Ending hour less than starting hour \n", "  336",
       "VUZAduda: the period ends on the day it begins, at the hour 9 (line 9 of VUZAduda.inp), "
       "before its begin hour 10 (line 8); check the begin and end lines"},
      {"2008 2 30 0", "2008 3 1 0", 1, "", "not a valid date"},
      {"2008 1 1 0", "2008 13 1 0", 1, "", "not a valid date"},
      {"2007 2 29 0", "2007 3 1 0", 1, "", "line 8"},
      {"2008 2 29 0", "2008 3 1 0", 0, " Starting date/time JJJHH:    200806000\n", ""},
      {"2008 1 1 0", "2009 1 1 0", 1, "", "may not cross a year end"},
      // Months far out of range compare as written, without overflowing.
      {"2008 2000000000 1 0", "2008 7 1 0", 1, " Ending day before beginning day \n", "  333",
       "VUZAduda: the period ends (month 7 day 1, line 9 of VUZAduda.inp) before it begins "
       "(month 2000000000 day 1, line 8); check the begin and end lines"},
      {"2008 7 1 0", "2008 2000000000 1 0", 1, "", "not a valid date"},
      {"2008 7 2147483647 0", "2008 7 1 0", 1, " Ending day before beginning day \n", "  333"},
      // A year whose stamps would not have nine digits.
      {"99999 7 1 0", "99999 7 1 0", 1, "", "not a valid date: year 99999"},
      {"-1 7 1 0", "-1 7 1 0", 1, "", "not a valid date: year -1"},
  };
  for (const auto& c : cases) {
    ScratchDir d("cf_period");
    Period p{c.begin, c.end};
    Outcome o = run_in(d, tarne_control("None", p));
    std::string label = std::string(c.begin) + " / " + c.end;
    EXPECT_EQ(o.status, c.status) << label;
    // Looking for an empty text succeeds at position 0, so a row without a console text passes
    // here and rests on its status and message.
    EXPECT_NE(o.console.find(c.console), std::string::npos) << label << "\n" << o.console;
    EXPECT_NE(o.message.find(c.message), std::string::npos) << label << ": " << o.message;
    if (!c.explanation.empty()) {
      // Compared whole, unlike the message, because the line numbers and the advice in it are part
      // of what is tested.
      EXPECT_EQ(o.explanation, c.explanation) << label;
    }
    if (c.status != 0) {
      // A refused period has to stop the run before the time zone is echoed, the next item after
      // the period on the console.
      EXPECT_EQ(o.console.find("Time zone"), std::string::npos) << label;
    }
  }
}

// The count line selects the mode: a positive count is followed by that many names, -1 by an x
// range and a y range, and 0 takes the whole domain with no further line. The third name has 18
// characters and is shown cut to 15. The two numbers of a range may be separated by a comma or by
// blanks.
TEST(ControlFile, StationSelection) {
  struct Case { std::string lines; std::string console; } cases[] = {
      {cline("Sites", "3") + cline("S", "A") + cline("S", "B") + cline("S", "C23456789012345678"),
       " Site:            1  A              \n Site:            2  B              \n"
       " Site:            3  C23456789012345\n"},
      {cline("Sites", "-1") + cline("X", "-100.0 , 50") + cline("Y", "-20 20.5"),
       " X coordinate range:   -100.0000        50.00000    \n"
       " Y coordinate range:   -20.00000        20.50000    \n"},
      {cline("Sites", "0"), " Processing entire domain \n"},
  };
  for (const auto& c : cases) {
    ScratchDir d("cf_sites");
    Outcome o = run_in(d, tarne_control("None", {}, "-5", c.lines));
    EXPECT_EQ(o.status, 0);
    std::size_t at = o.console.find("-8=PST):           -5\n");
    // Has to stop the test when the text is missing: npos + 22 would wrap round to 21 and the
    // comparison below would look at an unrelated place.
    ASSERT_NE(at, std::string::npos);
    // The text searched for is 22 characters long: 8 up to the colon, a blank, the zone in 12
    // columns and the line end. The station lines must follow directly after it.
    EXPECT_EQ(o.console.substr(at + 22, c.console.size()), c.console);
  }
}

// The printed label lists UTC and zones to the west only; a positive offset must be read and shown
// all the same.
TEST(ControlFile, TimeZoneEastOfUtcIsAccepted) {
  ScratchDir d("cf_east");
  Outcome o = run_in(d, tarne_control("None", {}, "9"));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.console.find("-8=PST):            9\n"), std::string::npos);
}

// DS472 has a station file line, then a count, then one line for each report file, where TARNE has
// a single observation file line.
TEST(ControlFile, Ds472Files) {
  ScratchDir d("cf_ds472");
  d.write("stations.txt", "");
  d.write("r1.txt", "");
  d.write("r2.txt", "");
  // Ends just before the count, so that both runs below share it and differ only in the count and
  // the names after it.
  std::string head = cline("Run note", "n") + cline("H", "h.csv") + cline("D", "d.csv") +
                     cline("S", "s.csv") + cline("P", "none") + cline("Obs format", "DS472") +
                     cline("Stations", "stations.txt");
  std::string tail = cline("B", "2008 7 1 0") + cline("E", "2008 7 1 23") + cline("TZ", "0") +
                     cline("N", "0");
  d.write("VUZAduda.inp", head + cline("Count", "    2") + cline("F", "r1.txt") +
                              cline("F", "r2.txt") + tail);
  Outcome o = run_program({});
  EXPECT_EQ(o.status, 0);
  // One unbroken piece of the console, from the station file to the period: an extra line or
  // another order of the files would fail.
  std::string expect = " Opened DS472 station file:\n" + name_line("stations.txt") +
                       " Number of DS472 files to process:            2\n" +
                       " Opened DS472 observation file:\n" + name_line("r1.txt") +
                       " Opened DS472 observation file:\n" + name_line("r2.txt") +
                       " Starting date/time";
  EXPECT_NE(o.console.find(expect), std::string::npos) << o.console;
  // A count of 0 reads no further name line.
  d.write("VUZAduda.inp", head + cline("Count", "0") + tail);
  // The begin line now follows the count directly. A reader that took one name regardless would
  // use up the begin line as a file name, and the run could not end with status 0.
  o = run_program({});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.console.find("Opened DS472 observation file"), std::string::npos);
}

TEST(ControlFile, UnknownObservationFormat) {
  ScratchDir d("cf_format");
  std::string c = tarne_control();
  // The keyword is matched by case. The replacement has the same length, so the rest of the line
  // keeps its columns and only the spelling is at fault.
  c.replace(c.find("TARNE"), 5, "tarne");
  Outcome o = run_in(d, c);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.console.find(" Unable to recognize observation format tarne\n"
                           "   Program supports TARNE and DS472 \n"),
            std::string::npos);
  EXPECT_EQ(o.explanation,
            "VUZAduda: the observation format \"tarne\" at line 6 of VUZAduda.inp is not one the "
            "program reads; check columns 21-25 of that line against the formats the console "
            "lists");
}

TEST(ControlFile, CommandLine) {
  ScratchDir d("cf_cmdline");
  std::string usage =
      " Usage: VUZAduda filename.inp\n"
      " If you do not supply an input file as an argument\n"
      " VUZAduda will attempt to read a file called \n"
      " VUZAduda.inp \n";
  // Anything that begins with -h or --help asks for the usage. No control file exists yet at this
  // point, so help has to work without one.
  for (const char* arg : {"-h", "--help", "-hx", "--helpme"}) {
    Outcome o = run_program({arg});
    EXPECT_EQ(o.status, 0) << arg;
    EXPECT_NE(o.console.find(usage), std::string::npos) << arg;
  }
  d.write("other.inp", tarne_control());
  d.write("obs.txt", "");
  // There is no VUZAduda.inp in this folder; status 0 shows that the named file was read.
  Outcome o = run_program({"other.inp"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.console.find(" Site:            2  JFK"), std::string::npos);
  // A folder named as the control file is an open failure, not a usage question.
  std::filesystem::create_directory(d.path() / "adir");
  o = run_program({"adir"});
  EXPECT_EQ(o.status, 127);
  EXPECT_EQ(o.message, "VUZAduda: cannot open input file: adir: " + std::string(std::strerror(EISDIR)));
  EXPECT_EQ(o.console.find(usage), std::string::npos);
}

// An input that cannot be opened, or a report that cannot be created, names
// the file and the system's reason.
TEST(ControlFile, FailuresGiveTheSystemsReason) {
  // Ends at its second report file, a folder, where the run is expected to stop; no period or
  // station lines are needed. The first report file can be opened, so the failure also shows that
  // the list is checked beyond its first name.
  const std::string ds472 =
      cline("Run note", "x") + cline("Hourly stats", "hourly.csv") +
      cline("Daily summary", "daily.csv") + cline("Station stats", "station.csv") +
      cline("Pairs file", "None") + cline("Obs format", "DS472") +
      cline("Station file", "stations.txt") + cline("DS472 files", "2") +
      cline("DS472 file", "reports.txt") + cline("DS472 file", "adir");
  // Changes the first occurrence of a text in the default control file. If the text is not there,
  // find gives npos and replace throws, so a row cannot silently run an unchanged file.
  auto replaced = [](const std::string& from, const std::string& to) {
    std::string c = tarne_control();
    // replace returns a reference to the local string, but the return type deduced for the lambda
    // is a plain std::string, so the caller receives a copy that outlives it.
    return c.replace(c.find(from), from.size(), to);
  };
  struct Row {
    const char* label;
    std::vector<std::string> args;
    std::string control;  // VUZAduda.inp
    // Without the program's name, which the comparison adds. The system's reason comes from
    // strerror, as its wording differs between platforms.
    std::string message;
  } rows[] = {
      {"control file missing", {"absent.inp"}, "",
       "cannot open input file: absent.inp: " + std::string(std::strerror(ENOENT))},
      {"control file a folder", {"adir"}, "",
       "cannot open input file: adir: " + std::string(std::strerror(EISDIR))},
      {"observation file missing", {}, replaced("obs.txt", "nope.txt"),
       "cannot open input file: nope.txt: " + std::string(std::strerror(ENOENT))},
      {"observation file a folder", {}, replaced("obs.txt", "adir"),
       "cannot open input file: adir: " + std::string(std::strerror(EISDIR))},
      {"station file a folder", {}, ds472.substr(0, ds472.find("Station file")) +
                                        cline("Station file", "adir"),
       "cannot open input file: adir: " + std::string(std::strerror(EISDIR))},
      {"DS472 report file a folder", {}, ds472,
       "cannot open input file: adir: " + std::string(std::strerror(EISDIR))},
      {"report in a missing folder", {}, replaced("hourly.csv", "no/dir/h.csv"),
       "cannot create output file: no/dir/h.csv: " + std::string(std::strerror(ENOENT))},
      {"report named as a folder", {}, replaced("daily.csv", "adir"),
       "cannot open output file: adir: " + std::string(std::strerror(EISDIR))},
  };
  for (const Row& r : rows) {
    ScratchDir d("cf_reason");
    std::filesystem::create_directory("adir");
    // The first two rows name another control file on the command line, so the one written here
    // plays no part in them.
    d.write("VUZAduda.inp", r.control);
    d.write("obs.txt", "");
    d.write("stations.txt", "");
    d.write("reports.txt", "");
    Outcome o = run_program(r.args);
    EXPECT_EQ(o.status, 127) << r.label;
    EXPECT_EQ(o.message, "VUZAduda: " + r.message) << r.label;
  }
  // A file this user may not read (root may read any).
  ScratchDir d("cf_denied");
  d.write("VUZAduda.inp", tarne_control());
  std::filesystem::permissions("VUZAduda.inp", std::filesystem::perms::none);
  // Permissions do not stop root, so the test tries the file itself first. If it opens, the EACCES
  // part cannot be tested and is skipped; the rows above have been checked by then.
  if (std::FILE* f = std::fopen("VUZAduda.inp", "r")) {
    std::fclose(f);
    GTEST_SKIP() << "this user may read any file";
  }
  Outcome o = run_program({});
  EXPECT_EQ(o.status, 127);
  EXPECT_EQ(o.message, "VUZAduda: cannot open input file: VUZAduda.inp: " +
                           std::string(std::strerror(EACCES)));
}

TEST(ControlFile, ReadAndOpenFailuresExit127) {
  // One case for each way a control file can break off or fail to read: lines that end too early,
  // a number with a letter behind it, a begin line with three numbers instead of four, a range or
  // site line missing after its count, and names that cannot be opened. The positions given to
  // replace are found in a second, identical copy of the default text.
  struct Case { std::string control; const char* what; } cases[] = {
      {"", "empty control file"},
      {cline("Run note", "x") + cline("H", "h.csv"), "missing line"},
      {tarne_control("None", {}, "-5a"), "time zone not an integer"},
      {tarne_control("None", {"2008 7 1", "2008 7 2 0"}), "begin line short"},
      {tarne_control("None", {}, "-5", cline("N", "-1") + cline("X", "1")), "range short"},
      {tarne_control("None", {}, "-5", cline("N", "2") + cline("S", "A")), "site line missing"},
      {tarne_control().replace(tarne_control().find("obs.txt"), 7, "nope.txt"), "no obs file"},
      {tarne_control().replace(tarne_control().find("hourly.csv"), 10, "no/dir/h.csv"),
       "output in a missing folder"},
      {tarne_control().replace(tarne_control().find("daily.csv"), 9, ""), "blank report name"},
  };
  for (const auto& c : cases) {
    ScratchDir d("cf_fail");
    Outcome o = run_in(d, c.control);
    EXPECT_EQ(o.status, 127) << c.what;
    EXPECT_NE(o.message.find("VUZAduda: "), std::string::npos) << c.what;
    // The diagnostic has to stay on one line.
    EXPECT_EQ(o.message.find('\n'), std::string::npos) << c.what;
  }
  ScratchDir d("cf_missing");
  Outcome o = run_program({"absent.inp"});
  EXPECT_EQ(o.status, 127);
  EXPECT_NE(o.message.find("absent.inp"), std::string::npos);
}

// The comparison is of files, not of names: "./hourly.csv" is the same file as "hourly.csv".
// Observation and control files are protected as well as reports.
TEST(ControlFile, ReportThatWouldOverwriteAnotherFileIsRefused) {
  struct Case { std::string from, to; } cases[] = {
      {"daily.csv", "hourly.csv"},      // two reports
      {"station.csv", "./hourly.csv"},  // the same file under another name
      {"obs.txt", "hourly.csv"},        // the observation file named as a report
      {"daily.csv", "VUZAduda.inp"},    // the control file itself
  };
  for (const auto& c : cases) {
    ScratchDir d("cf_same");
    // The file exists beforehand with known contents, so that a refusal that came only after
    // truncating it would be noticed.
    d.write("hourly.csv", "earlier report\n");
    std::string ctl = tarne_control();
    if (c.from == "obs.txt") {
      ctl.replace(ctl.find("obs.txt"), 7, "hourly.csv");
    } else {
      ctl.replace(ctl.find(c.from), c.from.size(), c.to);
    }
    d.write("VUZAduda.inp", ctl);
    d.write("obs.txt", "");
    Outcome o = run_program({});
    EXPECT_EQ(o.status, 1) << c.from;
    EXPECT_NE(o.message.find("same file"), std::string::npos) << o.message;
    EXPECT_EQ(d.read("hourly.csv"), "earlier report\n");
    EXPECT_EQ(d.read("VUZAduda.inp"), ctl);
    // The exact list also rules out temporary files. It is in byte order, with the capital V
    // before the small letters.
    EXPECT_EQ(d.files(), (std::vector<std::string>{"VUZAduda.inp", "hourly.csv", "obs.txt"}));
  }
}

TEST(ControlFile, FailedRunLeavesEarlierReportsAndNoTemporaryFiles) {
  ScratchDir d("cf_keep");
  d.write("hourly.csv", "old\n");
  Outcome o = run_in(d, tarne_control("pairs.csv", {"2008 7 2 0", "2008 7 1 0"}));
  EXPECT_EQ(o.message, "  333");
  EXPECT_EQ(d.read("hourly.csv"), "old\n");
  // None of daily.csv, station.csv and pairs.csv may appear, although the control file names them.
  EXPECT_EQ(d.files(), (std::vector<std::string>{"VUZAduda.inp", "hourly.csv", "obs.txt"}));
}

TEST(ControlFile, WindowsLineEndings) {
  ScratchDir d("cf_crlf");
  std::string c = tarne_control(), crlf;
  for (char ch : c) {
    // Puts a carriage return before each line feed. If the reader kept it, it would become part of
    // the names and spoil the padded lines checked below.
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  Outcome o = run_in(d, crlf);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.console.find(" Site:            2  JFK            \n"), std::string::npos);
  EXPECT_NE(o.console.find(name_line("obs.txt")), std::string::npos);
}

// A pipe gives its bytes only once, and a folder cannot be read as a file. The limit belongs to
// the TARNE file: driver_test.cpp has a run that does read a DS472 report file from a pipe.
TEST(ControlFile, ObservationFilesThatCannotBeReadTwiceAreRefused) {
  for (const char* kind : {"fifo", "folder"}) {
    ScratchDir d("cf_twice");
    std::string ctl = tarne_control();
    ctl.replace(ctl.find("obs.txt"), 7, "obs.in");
    d.write("VUZAduda.inp", ctl);
    std::string path = (d.path() / "obs.in").string();
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: opening it would wait
    } else {
      std::filesystem::create_directory(path);
    }
    Outcome o = run_program({});
    EXPECT_EQ(o.status, 127) << kind;
    // The message has to name the file; its wording may differ between the two kinds.
    EXPECT_NE(o.message.find("obs.in"), std::string::npos) << kind << ": " << o.message;
  }
}

TEST(ControlFile, ReportLinksAreCheckedWhereTheyLead) {
  // A report named as a link is the file the link names: refused when that
  // is an input or another report, however many links lead there. A link
  // that names nothing is replaced by the report itself, so it clashes with
  // nothing.
  struct Row {
    const char* label;
    std::string daily;     // the daily summary's name in the control file
    std::string csv;       // --csv, when given
    // The file taken later is the one the sentence starts with. The observation file comes after
    // the reports in the control file, so it is named first in the first row, whereas a report
    // that clashes with the control file is itself named first.
    std::string message;   // empty: taken
  } rows[] = {
      {"a link to the observation file", "to_obs.csv", "",
       "The ASCII observation file obs.txt is the same file as the daily summary stats file; "
       "refusing to overwrite it"},
      {"links leading to another report", "to_hourly.csv", "",
       "The daily summary stats file to_hourly.csv is the same file as the hourly stats file; "
       "refusing to overwrite it"},
      {"a link to the control file", "to_control.csv", "",
       "The daily summary stats file to_control.csv is the same file as the control file; "
       "refusing to overwrite it"},
      {"an option's link to a report", "daily.csv", "to_station.csv",
       "The statistics CSV file (--csv) to_station.csv is the same file as the daily station "
       "stats file; refusing to overwrite it"},
      {"a link that names nothing", "dangling.csv", "", ""},
  };
  for (const Row& r : rows) {
    ScratchDir d("cf_links");
    d.write("hourly.csv", "earlier report\n");
    d.write("station.csv", "earlier report\n");
    namespace fs = std::filesystem;
    fs::create_symlink("obs.txt", "to_obs.csv");
    // Two links in a row: to_hourly.csv leads to via.csv, and that to hourly.csv. A link may be
    // created before its target exists, so the order of these lines is free.
    fs::create_symlink("via.csv", "to_hourly.csv");
    fs::create_symlink("hourly.csv", "via.csv");
    fs::create_symlink("VUZAduda.inp", "to_control.csv");
    fs::create_symlink("station.csv", "to_station.csv");
    // The folder "nowhere" is not created, so this link leads to nothing.
    fs::create_symlink("nowhere/daily.csv", "dangling.csv");
    std::string ctl = tarne_control();
    ctl.replace(ctl.find("daily.csv"), 9, r.daily);
    d.write("VUZAduda.inp", ctl);
    d.write("obs.txt", "");
    // Taken after all inputs and links are in place, so any difference later comes from the run.
    const std::vector<std::string> before = d.files();
    std::vector<std::string> args;
    if (!r.csv.empty()) args = {"VUZAduda.inp", "--csv", r.csv};
    // Not run_program, because the files of the options have to be opened too. They come after
    // read_control and use the same setup, which by then holds the reports that --csv is compared
    // with.
    Outcome o = vztest::capture(args, [](std::ostream& con, std::ostream& err, int argc,
                                         const char* const* argv) {
      vz::Run run(con, err);
      vz::ControlSetup setup;
      const vz::CommandLine cl = vz::parse_command_line(argc, argv);
      vz::read_control(run, setup, cl);
      vz::open_option_outputs(setup, cl);
      return false;
    });
    EXPECT_EQ(o.status, r.message.empty() ? 0 : 1) << r.label;
    EXPECT_EQ(o.message, r.message) << r.label;
    // This holds for the accepted row as well: the run ends after opening its outputs, and opening
    // alone must not touch an earlier report.
    EXPECT_EQ(d.read("hourly.csv"), "earlier report\n") << r.label;
    EXPECT_EQ(d.read("station.csv"), "earlier report\n") << r.label;
    EXPECT_EQ(d.read("VUZAduda.inp"), ctl) << r.label;
    if (!r.message.empty()) {
      EXPECT_EQ(d.files(), before) << r.label;
    }
  }
}

// The row formats take their files as DS472 its report files: a count, then
// one name a line.
TEST(ControlFile, RowFormatFiles) {
  ScratchDir d("cf_rows");
  d.write("a.csv", "");
  d.write("b.csv", "");
  const std::string tail = cline("B", "2008 7 1 0") + cline("E", "2008 7 1 23") +
                           cline("TZ", "0") + cline("N", "0");
  for (const char* keyword : {"CSV", "ASOS", "GHCNH"}) {
    const std::string k = keyword;
    std::string head = cline("Run note", "n") + cline("H", "h.csv") + cline("D", "d.csv") +
                       cline("S", "s.csv") + cline("P", "none") + cline("Obs format", k);
    // The folder is shared by the three formats; only the control file is rewritten before each
    // run. The data files stay empty, as they are only checked here and not evaluated.
    d.write("VUZAduda.inp", head + cline("Count", "    2") + cline("F", "a.csv") +
                                cline("F", "b.csv") + tail);
    Outcome o = run_program({});
    EXPECT_EQ(o.status, 0) << k;
    const std::string expect = " Number of " + k + " files to process:            2\n" +
                               " Opened " + k + " observation file:\n" + name_line("a.csv") +
                               " Opened " + k + " observation file:\n" + name_line("b.csv") +
                               " Starting date/time";
    EXPECT_NE(o.console.find(expect), std::string::npos) << o.console;
    // A count that does not read, a file that is not there.
    d.write("VUZAduda.inp", head + cline("Count", "two") + tail);
    o = run_program({});
    EXPECT_EQ(o.status, 127) << k;
    EXPECT_NE(o.message.find("cannot read the number of " + k + " files at line 7"),
              std::string::npos) << o.message;
    // The name has to be refused while the control file is read, as this run never gets to the
    // observations.
    d.write("VUZAduda.inp", head + cline("Count", "    1") + cline("F", "gone.csv") + tail);
    o = run_program({});
    EXPECT_EQ(o.status, 127) << k;
    EXPECT_NE(o.message.find("gone.csv"), std::string::npos) << o.message;
  }
}
