/*
 * Checks how the run's command line and that of combine are read, and how bad ones are refused.
 * Accepted lines go straight to the parsers and their fields are compared; refused ones must end
 * with the failure status, a message naming the fault, and the usage. The run's refusals go
 * through run_program, which also shows that nothing was printed, while combine's call the parser
 * inside capture_failure. Most tests are tables of cases, so a new option or limit usually means a
 * new row.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using vztest::run_program;

// Compared character for character, so the spaces before some of the line ends count.
const char* const kUsageLines =
    " Usage: VUZAduda filename.inp\n"
    " If you do not supply an input file as an argument\n"
    " VUZAduda will attempt to read a file called \n"
    " VUZAduda.inp \n";

TEST(CommandLine, HelpPrintsTheSummaryThenTodaysUsageLinesLast) {
  // The -hx case fails if help is matched only as exactly -h or --help.
  for (const char* arg : {"-h", "--help", "-hx"}) {
    const vztest::Outcome o = run_program({arg});
    EXPECT_EQ(o.status, 0) << arg;
    EXPECT_EQ(o.message, "") << arg;
    const std::string usage = kUsageLines;
    // Stops the test here if the output is too short: the unsigned subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(o.console.size(), usage.size()) << arg;
    EXPECT_EQ(o.console.substr(o.console.size() - usage.size()), usage) << arg;
    EXPECT_NE(o.console.find("--version"), std::string::npos) << arg;
    for (const char* option :
         {"--csv FILE", "--pairs-csv FILE", "--html FILE", "--calm SPEED", "--bootstrap N"})
      EXPECT_NE(o.console.find(option), std::string::npos) << arg << " " << option;
    EXPECT_NE(o.console.find("columns 21-30"), std::string::npos) << arg;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with these words.
    EXPECT_EQ(o.console.rfind("Program Version", 0), 0u) << arg;
  }
}

TEST(CommandLine, VersionPrintsNameVersionAndLevel) {
  const vztest::Outcome o = run_program({"--version"});
  EXPECT_EQ(o.status, 0);
  // Equality rather than a search: nothing else may be printed, before or after this line.
  EXPECT_EQ(o.console, "VUZAduda version 1.1 level 20100226\n");
}

TEST(CommandLine, BadArgumentsAreRefusedNeverTakenAsFiles) {
  vztest::ScratchDir d("cl_refused");
  d.write("a.inp", "");
  d.write("b.inp", "");
  struct Case {
    std::vector<std::string> args;
    // A part of the expected message, looked for anywhere in it.
    const char* names;
  } cases[] = {
      {{"a.inp", "b.inp"}, "more than one control file named: a.inp and b.inp"},
      {{"--verbose"}, "unknown option: --verbose"},
      {{"a.inp", "-x"}, "unknown option: -x"},
      {{"-"}, "unknown option: -"},
      {{"a.inp", "--csv"}, "--csv needs a file name"},
      {{"--csv="}, "--csv needs a file name"},
      {{"--html", "--csv", "s.csv"}, "--html needs a file name, not --csv"},
      {{"--pairs-csv", "-x"}, "--pairs-csv needs a file name, not -x"},
      {{"--csv", "a.csv", "a.inp", "--csv=b.csv"}, "--csv given twice: a.csv and b.csv"},
      {{"--csvfile", "a.csv"}, "unknown option: --csvfile"},
  };
  // The rows hold that an option never takes another option as its file name (--html followed by
  // --csv is refused, naming --csv), that --csv= with nothing after it counts as no name, that the
  // two spellings of one option count together as given twice, and that --csvfile is not read as
  // --csv.
  for (const Case& c : cases) {
    const vztest::Outcome o = run_program(c.args);
    EXPECT_EQ(o.status, vz::kExitFailure) << c.names;
    EXPECT_NE(o.message.find(c.names), std::string::npos) << o.message;
    // The whole usage line is matched between its line breaks, so adding, renaming or reordering
    // an option there must be repeated here.
    EXPECT_NE(o.message.find("\nUsage: VUZAduda [--help] [--version] [--csv FILE] "
                             "[--pairs-csv FILE] [--html FILE] [--calm SPEED] [--bootstrap N] "
                             "[control-file]\n"),
              std::string::npos)
        << o.message;
    EXPECT_EQ(o.console, "") << c.names;  // refused before anything is read or printed
  }
  // Only the two files written above may remain; an output left in the scratch directory by a
  // refused case would show up here.
  EXPECT_EQ(d.files(), (std::vector<std::string>{"a.inp", "b.inp"}));
}

TEST(CommandLine, ControlFileBeforeOrAfterOptions) {
  const char* argv1[] = {"VUZAduda", "--version", "run.inp"};
  // The control file comes after --version here, so the parser must read on past that option
  // instead of stopping at it.
  EXPECT_EQ(vz::parse_command_line(3, argv1).control, "run.inp");
  const char* argv2[] = {"VUZAduda", "run.inp", "--version"};
  const vz::CommandLine cl = vz::parse_command_line(3, argv2);
  EXPECT_EQ(cl.control, "run.inp");
  EXPECT_TRUE(cl.version);
  const char* argv3[] = {"VUZAduda"};
  // With the program name alone, the control file falls back to the default name.
  EXPECT_EQ(vz::parse_command_line(1, argv3).control, "VUZAduda.inp");
}

TEST(CommandLine, OutputOptionsBeforeOrAfterTheControlFile) {
  struct Case {
    std::vector<const char*> args;
    const char *control, *csv, *pairs_csv, *html;
  } cases[] = {
      {{"run.inp"}, "run.inp", "", "", ""},
      {{"--csv", "s.csv", "run.inp"}, "run.inp", "s.csv", "", ""},
      {{"run.inp", "--html", "page.html", "--pairs-csv", "p.csv"}, "run.inp", "", "p.csv",
       "page.html"},
      {{"--csv=s.csv", "--pairs-csv=p.csv", "--html=out/page.html"}, "VUZAduda.inp", "s.csv",
       "p.csv", "out/page.html"},
      // An equals sign in the name itself is kept.
      {{"--csv", "a=b.csv", "run.inp"}, "run.inp", "a=b.csv", "", ""},
  };
  for (const Case& c : cases) {
    // The parser expects the program name first, as main receives it, so each row lists only what
    // follows it.
    std::vector<const char*> argv{"VUZAduda"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const vz::CommandLine cl = vz::parse_command_line(int(argv.size()), argv.data());
    EXPECT_EQ(cl.control, c.control);
    EXPECT_EQ(cl.csv, c.csv);
    EXPECT_EQ(cl.pairs_csv, c.pairs_csv);
    EXPECT_EQ(cl.html, c.html);
  }
}

TEST(CommandLine, CalmAndBootstrapTakeTheirValues) {
  struct Case {
    std::vector<const char*> args;
    // Kept apart from the speed because 0 is an accepted value: --calm 0 and no --calm both give a
    // calm of 0, and only this flag tells them apart.
    bool calm_given;
    float calm;
    // Needs no such flag: accepted counts start at 100, so 0 can only mean that none was asked
    // for.
    int bootstrap;
  } cases[] = {
      {{"run.inp", "--csv", "s.csv"}, false, 0.0f, 0},
      {{"--calm", "0.5", "run.inp", "--csv", "s.csv"}, true, 0.5f, 0},
      {{"--calm=1", "--pairs-csv", "p.csv"}, true, 1.0f, 0},
      {{"--calm", "0", "--html", "p.html"}, true, 0.0f, 0},
      {{"--calm", "100", "--html", "p.html"}, true, 100.0f, 0},
      {{"--bootstrap", "1000", "--csv", "s.csv", "run.inp"}, false, 0.0f, 1000},
      {{"--html=p.html", "--bootstrap=100", "--calm", "2.5"}, true, 2.5f, 100},
      {{"--csv", "s.csv", "--bootstrap", "10000"}, false, 0.0f, 10000},
  };
  // Both ends of each range are accepted: 0 and 100 for --calm, 100 and 10000 for --bootstrap.
  // Every row also names a tidy output, because these options are refused without one that they
  // affect.
  for (const Case& c : cases) {
    std::vector<const char*> argv{"VUZAduda"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const vz::CommandLine cl = vz::parse_command_line(int(argv.size()), argv.data());
    EXPECT_EQ(cl.calm_given, c.calm_given) << c.args[0];
    // Plain equality works because 0.5, 1, 2.5 and 100 are exact in binary, so no rounding enters
    // the comparison.
    EXPECT_EQ(cl.calm, c.calm) << c.args[0];
    EXPECT_EQ(cl.bootstrap, c.bootstrap) << c.args[0];
  }
}

TEST(CommandLine, BadCalmAndBootstrapValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    // Often just the tail of the message, enough to show which value was refused and that it is
    // quoted as typed.
    const char* names;
  } cases[] = {
      {{"--csv", "s.csv", "--calm"}, "--calm needs a wind speed in m/s from 0 to 100"},
      {{"--csv", "s.csv", "--calm="}, "--calm needs a wind speed in m/s from 0 to 100"},
      {{"--csv", "s.csv", "--calm", "-0.5"}, "from 0 to 100, not -0.5"},
      {{"--csv", "s.csv", "--calm", "100.5"}, "not 100.5"},
      {{"--csv", "s.csv", "--calm", "1e40"}, "not 1e40"},
      {{"--csv", "s.csv", "--calm", "nan"}, "not nan"},
      {{"--csv", "s.csv", "--calm", "fast"}, "not fast"},
      {{"--csv", "s.csv", "--calm", "1m/s"}, "not 1m/s"},
      {{"--calm", "--csv", "s.csv"}, "not --csv"},
      {{"--csv", "s.csv", "--calm", "1", "--calm=2"}, "--calm given twice"},
      {{"--calm", "1", "run.inp"}, "--calm changes only the tidy outputs"},
      {{"--csv", "s.csv", "--bootstrap"}, "--bootstrap needs a whole number of resamples from "
                                           "100 to 10000"},
      {{"--csv", "s.csv", "--bootstrap", "99"}, "from 100 to 10000, not 99"},
      {{"--csv", "s.csv", "--bootstrap", "10001"}, "not 10001"},
      {{"--csv", "s.csv", "--bootstrap", "1000.5"}, "not 1000.5"},
      {{"--csv", "s.csv", "--bootstrap", "99999999999"}, "not 99999999999"},
      {{"--csv", "s.csv", "--bootstrap=-1000"}, "not -1000"},
      {{"--csv", "s.csv", "--bootstrap", "500", "--bootstrap", "500"}, "--bootstrap given twice"},
      // The pairs CSV has no statistics to give intervals of.
      {{"--pairs-csv", "p.csv", "--bootstrap", "500"}, "--bootstrap gives intervals only in "
                                                       "the statistics CSV and on the summary "
                                                       "page: add --csv or --html"},
      {{"--calmer", "1", "--csv", "s.csv"}, "unknown option: --calmer"},
  };
  // The rows cover distinct ways a number can go wrong. The values 100.5, 99 and 10001 lie just
  // outside the ranges; 1e40 is too large for a float and 99999999999 for a 32-bit int; nan fails
  // every comparison, so a check that only looks for values below 0 or above 100 would let it
  // pass. In 1m/s and 1000.5 a valid number is followed by more text, which a parser that stops at
  // the first bad character would accept. Repeating --bootstrap is refused even when both values
  // are the same.
  for (const Case& c : cases) {
    const vztest::Outcome o = run_program(c.args);
    EXPECT_EQ(o.status, vz::kExitFailure) << c.names;
    EXPECT_NE(o.message.find(c.names), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("Usage: VUZAduda"), std::string::npos) << o.message;
    EXPECT_EQ(o.console, "") << c.names;
  }
}

TEST(CombineLine, LabelsFilesAndOutputs) {
  const std::vector<const char*> argv = {"VUZAduda", "combine", "--csv", "s.csv",
                                         "winter=out/dec.csv", "winter=jan.csv", "runs/b.csv",
                                         "--html=p.html", "x=y/z=1.csv", "plain.txt", "m/feb.csv.gz"};
  // Stops the test if the line is not recognised as combine's, since the parse below would then
  // mean nothing.
  ASSERT_TRUE(vz::is_combine(int(argv.size()), argv.data()));
  const vz::CombineLine cl = vz::parse_combine_line(int(argv.size()), argv.data());
  EXPECT_EQ(cl.csv, "s.csv");
  EXPECT_EQ(cl.html, "p.html");
  std::vector<std::string> got;
  // Joining label and path lets one comparison check both, along with the number of files and
  // their order.
  for (const vz::PairsFileArg& f : cl.files) got.push_back(f.label + "|" + f.path);
  // A label is the text before the first equals sign, so x=y/z=1.csv gives x and y/z=1.csv.
  // Without one it is the file name with its directory and a .csv or .csv.gz ending removed:
  // m/feb.csv.gz gives feb, while plain.txt keeps its ending. Two files may share a label, as
  // winter does, and both are kept.
  EXPECT_EQ(got, (std::vector<std::string>{"winter|out/dec.csv", "winter|jan.csv", "b|runs/b.csv",
                                           "x|y/z=1.csv", "plain.txt|plain.txt",
                                           "feb|m/feb.csv.gz"}));
  const std::vector<const char*> run = {"VUZAduda", "run.inp"};
  EXPECT_FALSE(vz::is_combine(int(run.size()), run.data()));
  EXPECT_FALSE(cl.calm_given);
  EXPECT_EQ(cl.bootstrap, 0);
  // --help alone needs no file nor output.
  const std::vector<const char*> help = {"VUZAduda", "combine", "--help"};
  // Without --help this line would be refused, as it names neither an output nor a file.
  EXPECT_TRUE(vz::parse_combine_line(int(help.size()), help.data()).help);
}

TEST(CombineLine, CalmAndBootstrapTakeARunsValues) {
  struct Case {
    std::vector<const char*> args;
    bool calm_given;
    float calm;
    int bootstrap;
  } cases[] = {
      {{"--calm", "0.5", "a.csv"}, true, 0.5f, 0},
      {{"--calm=0", "a.csv"}, true, 0.0f, 0},
      {{"a.csv", "--calm", "100", "--bootstrap=100"}, true, 100.0f, 100},
      {{"--bootstrap", "10000", "x=a.csv"}, false, 0.0f, 10000},
  };
  for (const Case& c : cases) {
    // Every row gets an output in front, because combine refuses a line that asks for none.
    std::vector<const char*> argv{"VUZAduda", "combine", "--csv", "s.csv"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const vz::CombineLine cl = vz::parse_combine_line(int(argv.size()), argv.data());
    EXPECT_EQ(cl.calm_given, c.calm_given) << c.args[0];
    EXPECT_EQ(cl.calm, c.calm) << c.args[0];
    EXPECT_EQ(cl.bootstrap, c.bootstrap) << c.args[0];
    // Guards the files[0] below, and shows that the value of --calm or --bootstrap was not also
    // taken as a file.
    ASSERT_EQ(cl.files.size(), 1u) << c.args[0];
    EXPECT_EQ(cl.files[0].path, "a.csv");
  }
}

TEST(CombineLine, BadArgumentsAreRefusedWithCombinesUsage) {
  const struct {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"a.csv"}, "nothing to write: ask for --csv FILE, --html FILE or both"},
      {{"--csv", "s.csv"}, "no pairs CSV file named"},
      {{"--csv", "s.csv", "winter="}, "the label winter has no file after its = sign"},
      {{"--csv", "s.csv", "=a.csv"}, "an empty label before the file a.csv"},
      {{"--csv", "s.csv", "--pairs-csv", "a.csv"}, "unknown option: --pairs-csv"},
      {{"--csv"}, "--csv needs a file name"},
      {{"--csv", "a", "--csv", "b", "c.csv"}, "--csv given twice: a and b"},
      {{"--html", "--csv", "x", "c.csv"}, "--html needs a file name, not --csv"},
      {{"--csv", "s.csv", "a.csv", "--calm"}, "--calm needs a wind speed in m/s from 0 to 100"},
      {{"--csv", "s.csv", "--calm", "-1", "a.csv"},
       "--calm needs a wind speed in m/s from 0 to 100, not -1"},
      {{"--csv", "s.csv", "--calm=nan", "a.csv"},
       "--calm needs a wind speed in m/s from 0 to 100, not nan"},
      {{"--csv", "s.csv", "--calm", "1", "--calm", "1", "a.csv"}, "--calm given twice"},
      {{"--csv", "s.csv", "--bootstrap", "99", "a.csv"},
       "--bootstrap needs a whole number of resamples from 100 to 10000, not 99"},
      {{"--csv", "s.csv", "--bootstrap=1e3", "a.csv"},
       "--bootstrap needs a whole number of resamples from 100 to 10000, not 1e3"},
      {{"--csv", "s.csv", "--bootstrap", "a.csv"},
       "--bootstrap needs a whole number of resamples from 100 to 10000, not a.csv"},
      {{"--csv", "s.csv", "--bootstrap=100", "--bootstrap=200", "a.csv"},
       "--bootstrap given twice"},
  };
  // As in a run, an option takes whatever follows it as its value: --bootstrap a.csv is refused
  // for the value a.csv, not for a missing file. The count must be written in plain digits, so 1e3
  // is refused although it equals 1000, which is in range.
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"VUZAduda", "combine"};
    // The pointers refer to the strings held in the table, which outlives the parse.
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const vztest::Stopped s = vztest::capture_failure(
        [&] { vz::parse_combine_line(int(argv.size()), argv.data()); });
    // The status and message below mean something only if the parser did stop.
    ASSERT_TRUE(s.stopped) << c.names;
    EXPECT_EQ(s.status, vz::kExitFailure);
    // The prefix is joined to the expected text, so that text must follow it directly, which is
    // stricter than the search in the run's tests.
    EXPECT_NE(s.message.find(std::string("VUZAduda: combine: ") + c.names), std::string::npos)
        << s.message;
    EXPECT_NE(s.message.find("Usage: VUZAduda combine"), std::string::npos) << s.message;
  }
}

}  // namespace
