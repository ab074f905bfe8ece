/*
 * Turns the arguments of a run and of combine into plain structs, and holds the help and version
 * texts. Both parsers walk argv with an index that moves on by itself when an option's value is
 * the next argument. They share the value checks of --calm and --bootstrap and pass in their own
 * refusal function, so that a message ends with the matching usage text. Checks that involve
 * several options wait until the walk is over, which lets the options stand in any order.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/run.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/numbers.h"
#include "stats/bootstrap.h"

namespace vz {

namespace {

constexpr std::size_t kNameWidth = 256;  // a control file name is read as 256 characters

// compare clips the count to the length of s, so an argument shorter than head is simply unequal
// and nothing is read past its end.
bool starts_with(std::string_view s, std::string_view head) {
  return s.compare(0, head.size(), head) == 0;
}

// The output options and where each keeps its file name.
struct OutputOption {
  std::string_view name;
  // A pointer to member: cl.*(o->file) picks the field in whichever CommandLine is being filled,
  // so one table serves both the parser and the usage line.
  std::string CommandLine::*file;
};
constexpr OutputOption kOutputOptions[] = {
    {"--csv", &CommandLine::csv},
    {"--pairs-csv", &CommandLine::pairs_csv},
    {"--html", &CommandLine::html},
};

constexpr std::string_view kCalm = "--calm";
constexpr std::string_view kBootstrap = "--bootstrap";

// Every option, the output options from their table so that none is left out.
std::string usage_line() {
  std::string line = "Usage: VUZAduda [--help] [--version]";
  for (const OutputOption& o : kOutputOptions) line += " [" + std::string(o.name) + " FILE]";
  return line + " [" + std::string(kCalm) + " SPEED] [" + std::string(kBootstrap) +
         " N] [control-file]";
}

// The parsers carry on after a call as if the value were good, so this must never return.
[[noreturn]] void refuse_arguments(const std::string& why) {
  refuse("VUZAduda: " + why + "\n" + usage_line() +
         "\nTry 'VUZAduda --help' for the control file's lines and the options.");
}

// The output option that `arg` is (alone or as NAME=FILE), or null.
const OutputOption* output_option(std::string_view arg) {
  for (const OutputOption& o : kOutputOptions) {
    if (arg == o.name) return &o;
    // The character after the name has to be an = sign; --csvx therefore matches nothing here and
    // ends as an unknown option.
    if (arg.size() > o.name.size() && starts_with(arg, o.name) && arg[o.name.size()] == '=')
      return &o;
  }
  return nullptr;
}

// The choice options, each with a value: NAME VALUE or NAME=VALUE.
// A calm threshold above this is no calm: the direction statistics would lose
// nearly every pair.
constexpr int kHighestCalm = 100;

// The value of choice option `name` if `arg` is it (taking the next argument
// for the plain form); false when arg is another argument.
bool choice_value(std::string_view name, std::string_view arg, int argc,
                  const char* const* argv, int& k, std::string& value) {
  // The plain form moves the caller's k on to the value, so the loop does not meet it again as an
  // argument. When no argument is left, value stays empty and the caller's range check refuses it.
  // A value with a leading dash is taken as it is: --calm -1 is refused for its range, with -1 in
  // the message.
  if (arg == name) {
    if (k + 1 < argc) value = argv[++k];
    return true;
  }
  // --calm=2.5 gives the value 2.5; --calm= gives an empty one, refused like a missing value.
  if (arg.size() > name.size() && starts_with(arg, name) && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

// A run and combine take the same values and refuse the same ones, each with
// its own usage text (`refusal`).
using Refusal = void (*)(const std::string& why);

// The range test is written as a negated "inside", because a NaN fails every comparison and would
// slip through a test for "outside". Both ends, 0 and kHighestCalm, are accepted.
float calm_speed(const std::string& text, Refusal refusal) {
  float v = 0.0f;
  // parse_real takes Fortran forms too; a number beyond the float range reads as infinite.
  if (text.empty() || !parse_real(text, 0, v) || !(v >= 0.0f && v <= float(kHighestCalm)))
    refusal(std::string(kCalm) + " needs a wind speed in m/s from 0 to " +
            int_text(kHighestCalm) + (text.empty() ? std::string() : ", not " + text));
  return v;
}

// Both limits are themselves accepted. An empty text is tested first and gets the shorter message
// without "not ...".
int resample_count(const std::string& text, Refusal refusal) {
  int32_t n = 0;
  if (text.empty() || !parse_int(text, n) || n < kFewestResamples || n > kMostResamples)
    refusal(std::string(kBootstrap) + " needs a whole number of resamples from " +
            int_text(kFewestResamples) + " to " + int_text(kMostResamples) +
            (text.empty() ? std::string() : ", not " + text));
  return n;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine cl;
  // Needed beside cl.control, which starts out holding the default name and so cannot show whether
  // one was given.
  bool have_control = false;
  bool bootstrap_given = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg(argv[k]);
    std::string value;
    // Only the beginning counts, so -help is help as well. The loop goes on after it, and a bad
    // argument elsewhere on the line is still refused.
    if (starts_with(arg, "-h") || starts_with(arg, "--help")) {
      cl.help = true;
    } else if (arg == "--version") {
      cl.version = true;
    } else if (const OutputOption* o = output_option(arg)) {
      const std::string name(o->name);
      std::string file;
      // output_option lets through just two forms: the bare name, whose file is the next argument,
      // and NAME=FILE, cut here one character past the name to drop the = sign.
      if (arg.size() > name.size()) {
        file = arg.substr(name.size() + 1);
      } else if (k + 1 < argc) {
        file = argv[++k];
      }
      // A following option is no file name: "--csv --html x" lost its name.
      if (file.empty() || starts_with(file, "-"))
        refuse_arguments(name + " needs a file name" + (file.empty() ? "" : ", not " + file));
      // An empty file name was refused above, so a slot that is no longer empty means the option
      // has been seen before.
      std::string& slot = cl.*(o->file);
      if (!slot.empty()) refuse_arguments(name + " given twice: " + slot + " and " + file);
      slot = file;
    } else if (choice_value(kCalm, arg, argc, argv, k, value)) {
      // The flag is needed because 0 is both a valid speed and the default, so cl.calm alone
      // cannot tell whether the option was given.
      if (cl.calm_given) refuse_arguments(std::string(kCalm) + " given twice");
      cl.calm = calm_speed(value, refuse_arguments);
      cl.calm_given = true;
    } else if (choice_value(kBootstrap, arg, argc, argv, k, value)) {
      if (bootstrap_given) refuse_arguments(std::string(kBootstrap) + " given twice");
      cl.bootstrap = resample_count(value, refuse_arguments);
      bootstrap_given = true;
    } else if (starts_with(arg, "-")) {
      // This branch has to follow the known options. It also keeps a control file name from
      // beginning with a dash; such a file can be named as ./-name.
      refuse_arguments("unknown option: " + arg);
    } else if (have_control) {
      refuse_arguments("more than one control file named: " + cl.control + " and " + arg);
    } else {
      cl.control = arg.substr(0, kNameWidth);
      have_control = true;
    }
  }
  // Both change only the tidy outputs: without them a run would silently ignore the choice.
  if (cl.calm_given && cl.csv.empty() && cl.pairs_csv.empty() && cl.html.empty())
    refuse_arguments(std::string(kCalm) +
                     " changes only the tidy outputs: add --csv, --pairs-csv or --html");
  if (bootstrap_given && cl.csv.empty() && cl.html.empty())
    refuse_arguments(std::string(kBootstrap) +
                     " gives intervals only in the statistics CSV and on the summary page: "
                     "add --csv or --html");
  return cl;
}

// The ranges in this text and in combine_help are typed out and do not follow kHighestCalm,
// kFewestResamples or kMostResamples; whoever changes those constants must change both texts too.
std::vector<std::string> help_summary() {
  return {
      "VUZAduda evaluates CALMET model output against hourly surface observations.",
      "",
      "Options:",
      "  -h, --help     this text",
      "  --version      the program's name, version and level",
      "  --csv FILE     also write the statistics of every hour, day, station-day, of the",
      "                 period and of each station over the period, with counts, as CSV",
      "  --pairs-csv FILE",
      "                 also write every matched observed/predicted pair as CSV",
      "  --html FILE    also write a one-page summary: plots, benchmarks, station table",
      "                 (FILE may also follow an = sign; the options go before or after",
      "                 the control file name)",
      "  --calm SPEED   in the files above, pairs whose observed wind speed is below SPEED",
      "                 m/s (0 to 100) leave the wind direction statistics",
      "  --bootstrap N  95 % intervals of bias, gross error, RMSE, IOA and r of the period",
      "                 and station-period rows from N resamples of whole days (100 to",
      "                 10000; a fixed seed: a rerun gives the same digits)",
      "",
      "The control file (default VUZAduda.inp): a 20-column label, the value from column 21.",
      "  line 1        a note of up to 60 characters; it heads every report",
      "  lines 2-4     the hourly, daily summary and daily station report files",
      "  line 5        the pairs file, or None for none",
      "  line 6        the observation format: TARNE or DS472",
      "  TARNE         line 7: the ASCII observation file",
      "  DS472         line 7: the station file; line 8: n; n lines: the report files",
      "  then          begin and end of the period in local standard time: year month day hour",
      "  then          the time zone: hours added to UTC (-5 EST), columns 21-30",
      "  then          n > 0 and n station names, 0 for the whole grid, or a negative number",
      "                and two lines: xbeg xend, ybeg yend in km of the projection plane",
      "  the rest      one CALMET file name per line, from column 1",
      "",
  };
}

std::string version_line() {
  std::string s = "VUZAduda version ";
  put_fixed(s, kProgver, 3, 1);
  s += " level ";
  put_int(s, kProglev, 8);
  return s;
}

namespace {

constexpr std::string_view kCombineUsage =
    "Usage: VUZAduda combine [--csv FILE] [--html FILE] [--calm SPEED] [--bootstrap N] "
    "[LABEL=]PAIRS.csv ...";

[[noreturn]] void refuse_combine(const std::string& why) {
  refuse("VUZAduda: combine: " + why + "\n" + std::string(kCombineUsage) +
         "\nTry 'VUZAduda combine --help' for what it does.");
}

// The label a file gets without one: its name without the folders and .csv (or .csv.gz).
std::string default_label(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The order matters: runs/jan.csv.gz loses .gz first, which brings .csv to the end, and the
  // label is jan. The sizes are compared strictly so that a file called just .csv keeps its name
  // instead of getting an empty label.
  if (name.size() > 3 && name.substr(name.size() - 3) == ".gz") name.remove_suffix(3);
  if (name.size() > 4 && name.substr(name.size() - 4) == ".csv") name.remove_suffix(4);
  return std::string(name);
}

}  // namespace

// The word must match exactly and come first, so a control file that is really called combine has
// to be given as ./combine.
bool is_combine(int argc, const char* const* argv) {
  return argc >= 2 && std::string_view(argv[1]) == "combine";
}

CombineLine parse_combine_line(int argc, const char* const* argv) {
  CombineLine cl;
  struct Option {
    std::string_view name;
    std::string CombineLine::*file;
  };
  // The same matching as output_option, but for the fields of CombineLine. --pairs-csv is not in
  // this table and ends as an unknown option.
  constexpr Option kOptions[] = {{"--csv", &CombineLine::csv}, {"--html", &CombineLine::html}};
  // Starts past the program name and the word combine.
  for (int k = 2; k < argc; ++k) {
    const std::string arg(argv[k]);
    if (starts_with(arg, "-h") || starts_with(arg, "--help")) {
      cl.help = true;
      continue;
    }
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (arg == o.name || (starts_with(arg, o.name) && arg.size() > o.name.size() &&
                            arg[o.name.size()] == '='))
        option = &o;
    std::string value;
    if (choice_value(kCalm, arg, argc, argv, k, value)) {
      if (cl.calm_given) refuse_combine(std::string(kCalm) + " given twice");
      cl.calm = calm_speed(value, refuse_combine);
      cl.calm_given = true;
      continue;
    }
    if (choice_value(kBootstrap, arg, argc, argv, k, value)) {
      // resample_count accepts nothing below kFewestResamples, so a count above zero can only come
      // from an earlier --bootstrap and no separate flag is needed.
      if (cl.bootstrap > 0) refuse_combine(std::string(kBootstrap) + " given twice");
      cl.bootstrap = resample_count(value, refuse_combine);
      continue;
    }
    if (option != nullptr) {
      const std::string name(option->name);
      std::string file;
      if (arg.size() > name.size())
        file = arg.substr(name.size() + 1);
      else if (k + 1 < argc)
        file = argv[++k];
      // A name with a leading dash is most likely the next option, as in --csv --html x, so it is
      // refused rather than used as a file.
      if (file.empty() || starts_with(file, "-"))
        refuse_combine(name + " needs a file name" + (file.empty() ? "" : ", not " + file));
      std::string& slot = cl.*(option->file);
      if (!slot.empty()) refuse_combine(name + " given twice: " + slot + " and " + file);
      slot = file;
      continue;
    }
    if (starts_with(arg, "-")) refuse_combine("unknown option: " + arg);
    // LABEL=FILE when an = comes before any folder of the path.
    const std::size_t eq = arg.find('=');
    // With no slash at all, find returns npos, which is larger than any position, so jan=a.csv
    // splits into the label jan and the file a.csv. In runs/x=1.csv the slash comes first: the
    // whole argument is the path and its label is x=1. Only the first = sign splits, so a=b=c.csv
    // is the file b=c.csv under the label a.
    if (eq != std::string::npos && arg.find('/') > eq) {
      const std::string label = arg.substr(0, eq), file = arg.substr(eq + 1);
      if (label.empty()) refuse_combine("an empty label before the file " + file + ": " + arg);
      if (file.empty())
        refuse_combine("the label " + label + " has no file after its = sign: " + arg);
      cl.files.push_back({label, file});
    } else {
      cl.files.push_back({default_label(arg), arg});
    }
  }
  // Help returns before the completeness checks, so combine --help needs neither a pairs file nor
  // an output. Errors met inside the loop are refused even when help was asked for.
  if (cl.help) return cl;
  if (cl.files.empty()) refuse_combine("no pairs CSV file named");
  if (cl.csv.empty() && cl.html.empty())
    refuse_combine("nothing to write: ask for --csv FILE, --html FILE or both");
  return cl;
}

std::vector<std::string> combine_help() {
  return {
      "VUZAduda combine pools the pairs CSV files of earlier runs (written by --pairs-csv)",
      "and evaluates them with the statistics of a run: a season or a year from its months,",
      "and several runs side by side.",
      "",
      std::string(kCombineUsage),
      "  --csv FILE     the statistics of each label: period, station-period, month,",
      "                 hour-of-day and day, with the columns of a run's --csv and run first",
      "  --html FILE    a page comparing the labels",
      "                 (at least one of the two; FILE may also follow an = sign)",
      "  --calm SPEED   in every pool, pairs whose observed wind speed (from obs_u, obs_v)",
      "                 is below SPEED m/s (0 to 100) leave the wind direction statistics",
      "  --bootstrap N  95 % intervals of bias, gross error, RMSE, IOA and r of the period,",
      "                 role and station-period rows from N resamples (100 to 10000) of",
      "                 the label's days, first row's to last row's, with a run's seed",
      "  LABEL=FILE     files of one label are pooled, in command-line order; a file",
      "                 without a label is labelled with its name without .csv",
      "With two labels or more, every statistic is given twice: on the common sample (the",
      "station-hours whose pair every label has; sample column common) and on each label's",
      "own pairs (own).",
      "",
  };
}

}  // namespace vz
