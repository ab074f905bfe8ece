/*
 * Reads the control file in its fixed order and turns it into the run's settings: opened and
 * created files, observation format, period, time zone and stations. After the note each line is
 * fetched with require, so the order of the reads in read_control is the file format itself. Files
 * named on the way go through check_distinct, whose list in setup.named keeps an output from
 * landing on another named file; open_option_outputs adds the command line's outputs to the same
 * list. Values are echoed to the console as they are accepted, and bad input ends the run through
 * fail_io, refuse or a stop.
 */
#include "app/control_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/fields.h"
#include "core/free_reader.h"
#include "core/format.h"
#include "core/text_file.h"
#include "obs/plausibility.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

constexpr int kNameWidth = 256;

void usage(Run& run) {
  run.con.write({"Usage: VUZAduda filename.inp"});
  run.con.write({"If you do not supply an input file as an argument"});
  run.con.write({"VUZAduda will attempt to read a file called "});
  run.con.write({"VUZAduda.inp "});
}

// Files that both exist are compared by identity, so links and different spellings of one file
// match. If either is not there yet, as a new output is not, or the comparison itself fails, the
// normalized absolute paths are compared instead: ./a.txt and a.txt still match.
bool same_path(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  if (fs::exists(a, ec1) && fs::exists(b, ec2)) {
    std::error_code ec;
    bool eq = fs::equivalent(a, b, ec);
    if (!ec) return eq;
  }
  std::error_code ec;
  fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa == pb;
}

// A file-name field: columns 21-276 of the line.
std::string name_field(std::string_view line) { return char_field(line, 21, kNameWidth); }

// A blank name is a failure here, not a wish for no file; the pairs file, which may be left out,
// has its None handled by read_control before this is called.
void open_output(Run& run, ControlSetup& setup, OutputFile& out, std::string_view line,
                 const char* message, const char* role) {
  std::string field = name_field(line);
  std::string path = file_name_of(field);
  if (path.empty())
    fail_io(setup.control.name(), std::string("cannot create output file: blank name for the ") +
                                      role + " at line " +
                                      int_text(setup.control.line_number()));
  // Has to come before create, so that an output clashing with a file already named is refused
  // before anything is done to it.
  check_distinct(setup, path, true, role);
  out.create(path);
  run.con.write({message, field});
}

// Files read twice (a counting pass, then a filling pass) must be regular
// files: a pipe cannot be read again, and an unopened one would wait forever.
enum class Passes { one, two };

void open_input(Run& run, ControlSetup& setup, TextFile& in, std::string_view line,
                const char* message, const char* role, Passes passes) {
  std::string field = name_field(line);
  std::string path = file_name_of(field);
  std::error_code ec;
  // A directory is an open failure like any other (the open says so).
  if (passes == Passes::two && fs::exists(path, ec) && !fs::is_regular_file(path, ec) &&
      !fs::is_directory(path, ec))
    fail_io(path, "cannot read the file twice (it must be a regular file)");
  // Here the open comes before the distinct check, the reverse of open_output, as opening for
  // reading changes nothing. A path that does not exist passes the test above and is reported by
  // this call.
  in.open_or_fail(path);
  check_distinct(setup, path, false, role);
  run.con.write({message, field});
}

// A DS472 report file (or a row format's file) is checked here, as an input opened now would be, and
// left unopened: its reader opens it when it gets to it, since a run may name
// more report files than may be open at once. A pipe is not opened here at
// all: opened and closed, it would lose its writer before it is read.
void name_report_file(Run& run, ControlSetup& setup, TextFile& in, std::string_view line,
                      const char* message, const char* role) {
  std::string field = name_field(line);
  std::string path = file_name_of(field);
  std::error_code ec;
  if (fs::is_fifo(path, ec)) {
    // Asks for read permission without opening the pipe; errno is handed on at once, before
    // another call can change it.
    if (::access(path.c_str(), R_OK) != 0) fail_io(path, "cannot open input file", errno);
  } else {
    in.open_or_fail(path);
  }
  in.name_unopened(path);
  check_distinct(setup, path, false, role);
  run.con.write({message, field});
}

// A blank field reads as 0 instead of failing, which is why read_control looks for a blank time
// zone field by itself.
int32_t int_field(const TextFile& f, std::string_view line, int first, int width,
                  const char* what) {
  int32_t v = 0;
  if (!read_int_field(line, first, width, v))
    fail_io(f.name(), std::string("cannot read ") + what + " at line " +
                          int_text(f.line_number()));
  return v;
}

// A run holds one year: the line after a stop's explanation that says how a
// season across the end of a year is evaluated.
std::string year_end_advice(int32_t begin_year, int32_t end_year) {
  // Begins with a line break because it is appended to an explanation. For a period from 1999 into
  // 2000 it suggests one run up to 1999 12 31 23 and another from 2000 1 1 0.
  return "\nVUZAduda: a run evaluates a period within one year; to evaluate a season across "
         "the end of " + int_text(begin_year) + ", run once up to " + int_text(begin_year) +
         " 12 31 23 and once from " + int_text(end_year) +
         " 1 1 0, each with --pairs-csv, then pool both: VUZAduda combine --csv FILE "
         "SEASON=first.csv SEASON=second.csv";
}

struct DateLine {
  int32_t year = 0, month = 0, day = 0, hour = 0;
  // Kept with the date because both date lines are read before either is checked; by then the
  // file's own line number belongs to the end line.
  long lineno = 0;
};

DateLine read_date_line(TextFile& f, const char* what) {
  std::string_view line = f.require(what);
  DateLine d;
  d.lineno = f.line_number();
  std::string text = char_field(line, 21, kNameWidth);
  FreeReader r(text);
  // The four numbers are read in free form from column 21 on, so they need no fixed columns of
  // their own. The first one that fails ends the reading and the run.
  if (!(r.read(d.year) && r.read(d.month) && r.read(d.day) && r.read(d.hour)))
    fail_io(f.name(), std::string("cannot read ") + what + " (year month day hour) at line " +
                          int_text(d.lineno));
  return d;
}

// Years beyond four digits would not fit the stamps' nine digits.
constexpr int32_t kLastYear = 9999;

void check_date(const TextFile& f, const DateLine& d, const char* what) {
  // The year is bounded first, so valid_monthday is asked only about years from 0 to kLastYear.
  if (d.year < 0 || d.year > kLastYear || !valid_monthday(d.year, d.month, d.day)) {
    refuse(std::string("The ") + what + " of the period is not a valid date: year " +
         int_text(d.year) + " month " + int_text(d.month) + " day " +
         int_text(d.day) + " (line " + int_text(d.lineno) + " of " + f.name() + ")");
  }
}

void read_range(Run& run, TextFile& f, const char* what, const char* label, float& lo,
                float& hi) {
  std::string_view line = f.require(what);
  std::string text = char_field(line, 21, kNameWidth);
  FreeReader r(text);
  // Both limits stand on one line in free form, the lower one first; a line with a single number
  // is refused.
  if (!(r.read(lo) && r.read(hi)))
    fail_io(f.name(), std::string("cannot read ") + what + " at line " +
                          int_text(f.line_number()));
  run.con.write({label, lo, hi});
}

// The keywords of the formats whose rows carry the station positions.
bool row_format(std::string_view obsfmt) {
  // A keyword added here can have at most five characters, since read_control keeps only columns
  // 21-25; GHCNH and ISDLT fill them. ISDLT also needs a station list line before the count, which
  // read_control handles.
  return same_text(obsfmt, "CSV") || same_text(obsfmt, "ASOS") || same_text(obsfmt, "GHCNH") ||
         same_text(obsfmt, "ISD") || same_text(obsfmt, "ISDLT");
}

// As DS472's report files, from line 7: a count, then one file per line.
void open_row_files(Run& run, ControlSetup& setup) {
  TextFile& f = setup.control;
  // The keyword without its padding, so that the messages built from it read naturally, as in
  // "Number of ASOS files to process:".
  const std::string kind = fixed_text(setup.obsfmt, std::size_t(istrln(setup.obsfmt)));
  const std::string count_text = "the number of " + kind + " files";
  const std::string_view line = f.require(count_text);
  const int32_t n = int_field(f, line, 21, 5, count_text.c_str());
  run.con.write({"Number of " + kind + " files to process:", n});
  const std::string message = "Opened " + kind + " observation file:";
  const std::string role = kind + " observation file";
  // A count of 0 names no file, and the next line is then read as the begin of the period. A count
  // that is too small or too large likewise shifts the meaning of the lines after it.
  for (int32_t k = 1; k <= n; ++k) {
    auto tf = std::make_unique<TextFile>();
    name_report_file(run, setup, *tf, f.require("a " + role + " line"), message.c_str(),
                     role.c_str());
    setup.row_files.push_back(std::move(tf));
  }
}

}  // namespace

std::string file_name_of(std::string_view field) {
  // A blank field has length 0 and so gives an empty name, which open_output tests for.
  return std::string(field.substr(0, static_cast<std::size_t>(istrln(field))));
}

// Two files clash when they are the same and at least one of them is an output: a new output
// against anything named before, a new input against earlier outputs. The test works in both
// directions, so it does not matter which of the two is named first, as long as both pass through
// here.
void check_distinct(ControlSetup& setup, const std::string& path, bool output,
                    std::string_view role) {
  for (const auto& n : setup.named) {
    if (!output && !n.output) continue;  // two inputs may well be the same file
    if (same_path(n.path, path)) {
      refuse(std::string("The ") + std::string(role) + " " + path + " is the same file as the " +
           n.role + "; refusing to overwrite it");
    }
  }
  // Inputs are recorded too, although they may repeat, because an output named later must be
  // compared with them.
  setup.named.push_back({path, output, std::string(role)});
}

void open_option_outputs(ControlSetup& setup, const CommandLine& cl) {
  // The table holds references to the names in cl and the outputs in setup, so it owns nothing and
  // create acts on setup's own files.
  struct Wanted {
    const std::string& path;
    OutputFile& out;
    const char* role;
  } wanted[] = {
      {cl.csv, setup.stats_csv, "statistics CSV file (--csv)"},
      {cl.pairs_csv, setup.pairs_csv, "pairs CSV file (--pairs-csv)"},
      {cl.html, setup.html, "summary page (--html)"},
  };
  for (const Wanted& w : wanted) {
    if (w.path.empty()) continue;
    // Each output joins the list before the next is checked, so --csv a --html a is refused at the
    // second entry. Names from the control file are covered once read_control has put them in the
    // list.
    check_distinct(setup, w.path, true, w.role);
    w.out.create(w.path);
  }
}

void print_version(Run& run) {
  run.con.line("Program Version " + fmt_fixed(kProgver, 5, 2));
  run.con.line("Program Level   " + fmt_int(kProglev, 8));
}

// False means that help was printed and there is nothing to run; true means that the settings are
// complete. Errors do not come back as a return value.
bool read_control(Run& run, ControlSetup& setup, const CommandLine& cl) {
  General& g = run.general;
  g.mxhr = 24;

  if (cl.help) {
    for (const std::string& line : help_summary()) run.con.line(line);
    usage(run);
    return false;
  }
  TextFile& f = setup.control;
  f.open_or_fail(file_name_of(cl.control));
  // Entered directly, since there is nothing yet to compare it with. From here on an output that
  // names the control file is refused.
  setup.named.push_back({f.name(), false, "control file"});

  // Line 1: the note. A line that cannot be read at all means this is not a
  // control file: say how the program is used.
  std::string_view line;
  TextFile::Status st = f.next(line);
  if (st == TextFile::Status::error) {
    usage(run);
    stop_plain("the control file " + f.name() +
               " does not read at line 1; check that it is the control file (the console shows "
               "how the program is used)");
  }
  if (st == TextFile::Status::eof) fail_io(f.name(), "unexpected end of file, expected the note line");
  setup.note = char_field(line, 21, 60);
  run.con.write({setup.note});

  // require reads the line while the arguments are evaluated, before the body of open_output runs,
  // so the line number in that function's message is the right one.
  open_output(run, setup, setup.hourly, f.require("the hourly stats file line"),
              "Opened output hourly stats file:", "hourly stats file");
  open_output(run, setup, setup.daily, f.require("the daily summary stats file line"),
              "Opened output daily summary stats file:", "daily summary stats file");
  open_output(run, setup, setup.station, f.require("the daily station stats file line"),
              "Opened output daily station stats file:", "daily station stats file");

  line = f.require("the obs/model vector file line");
  std::string field = name_field(line);
  // Only the first four characters are looked at, and only in these three spellings: None.txt also
  // means no file, while nONE is taken as a file name.
  std::string head = field.substr(0, 4);
  if (head == "None" || head == "NONE" || head == "none") {
    setup.outvector = false;
    run.con.write({"Not outputting obs/model vector file"});
  } else {
    setup.outvector = true;
    open_output(run, setup, setup.pairs, line, "Opened output obs/model vector file:",
                "obs/model vector file");
  }
  run.con.write({});

  line = f.require("the observation format line");
  setup.obsfmt = char_field(line, 21, 5);
  if (same_text(setup.obsfmt, "TARNE")) {
    open_input(run, setup, setup.ascii_obs, f.require("the ASCII observation file line"),
               "Opened ASCII observation file:", "ASCII observation file", Passes::two);
  } else if (same_text(setup.obsfmt, "DS472")) {
    open_input(run, setup, setup.station_file, f.require("the DS472 station file line"),
               "Opened DS472 station file:", "DS472 station file", Passes::two);
    line = f.require("the number of DS472 files");
    setup.nds472 = int_field(f, line, 21, 5, "the number of DS472 files");
    run.con.write({"Number of DS472 files to process:", setup.nds472});
    // As in open_row_files, the count decides how many lines are taken as report files, and a
    // count of 0 goes straight on to the period.
    for (int32_t k = 1; k <= setup.nds472; ++k) {
      auto tf = std::make_unique<TextFile>();
      name_report_file(run, setup, *tf, f.require("a DS472 observation file line"),
                       "Opened DS472 observation file:", "DS472 observation file");
      setup.ds472.push_back(std::move(tf));
    }
  } else if (row_format(setup.obsfmt)) {
    // The station list is read in one pass, so unlike the DS472 station file it is not required to
    // be a regular file.
    if (same_text(setup.obsfmt, "ISDLT"))
      open_input(run, setup, setup.station_file, f.require("the ISD station list line"),
                 "Opened ISD station list:", "ISD station list", Passes::one);
    open_row_files(run, setup);
  } else {
    run.con.write({"Unable to recognize observation format ", setup.obsfmt});
    run.con.write({"  Program supports TARNE and DS472 "});
    stop_plain("the observation format \"" + setup.obsfmt + "\" at line " +
               int_text(f.line_number()) + " of " + f.name() +
               " is not one the program reads; check columns 21-25 of that line against the "
               "formats the console lists");
  }

  // The period.
  // Month and day as month*100+day; held wide until the dates are checked, so
  // that absurd values compare as written instead of overflowing.
  DateLine b = read_date_line(f, "the begin of the period");
  g.iyear = b.year;
  // Within one year these numbers sort as the calendar does: June 30 is 630 and July 1 is 701.
  const int64_t begmd = int64_t(b.month) * 100 + b.day;
  DateLine e = read_date_line(f, "the end of the period");
  // Replaces the begin year set above. The two are compared further down, so beyond that check
  // iyear holds for both ends of the period.
  g.iyear = e.year;
  const int64_t endmd = int64_t(e.month) * 100 + e.day;
  // The years are not part of this comparison. A period from 1999 12 1 to 2000 2 28 compares 1201
  // with 228 and stops here, with the advice on year ends added; one from 1999 3 1 to 2000 4 1
  // passes and is refused at the comparison of years below.
  if (endmd < begmd) {
    run.con.write({"Ending day before beginning day "});
    stop("  333", "the period ends (month " + int_text(e.month) + " day " + int_text(e.day) +
                      ", line " + int_text(e.lineno) + " of " + f.name() +
                      ") before it begins (month " + int_text(b.month) + " day " +
                      int_text(b.day) + ", line " + int_text(b.lineno) +
                      "); check the begin and end lines" +
                      (e.year > b.year ? year_end_advice(b.year, e.year) : std::string()));
  }
  if (b.hour < 0 || b.hour > 23) {
    run.con.write({"Starting hour must be between 0 and 23"});
    stop("  334", "the begin hour " + int_text(b.hour) + " at line " + int_text(b.lineno) + " of " +
                      f.name() + " is not between 0 and 23");
  }
  if (e.hour < 0 || e.hour > 23) {
    run.con.write({"Ending hour must be between 0 and 23"});
    stop("  335", "the end hour " + int_text(e.hour) + " at line " + int_text(e.lineno) + " of " +
                      f.name() + " is not between 0 and 23");
  }
  // The hours matter only when both ends fall on the same day. Equal hours are accepted and give a
  // period of one hour.
  if (endmd == begmd && e.hour < b.hour) {
    run.con.write({"Ending hour less than starting hour "});
    stop("  336", "the period ends on the day it begins, at the hour " + int_text(e.hour) +
                      " (line " + int_text(e.lineno) + " of " + f.name() +
                      "), before its begin hour " + int_text(b.hour) + " (line " +
                      int_text(b.lineno) + "); check the begin and end lines");
  }
  // The casts to 32 bits and the juldate calls below rely on these checks having bounded year,
  // month and day. As they follow the order checks, a date that is both invalid and out of order
  // gets the message about the order.
  check_date(f, b, "begin");
  check_date(f, e, "end");
  if (b.year != e.year) {
    refuse("The period may not cross a year end: the begin line gives the year " +
         int_text(b.year) + ", the end line " + int_text(e.year));
  }
  g.ibegday = juldate(g.iyear, int32_t(begmd));
  const int32_t iendday = juldate(g.iyear, int32_t(endmd));
  g.ibegdat = make_stamp(g.iyear, g.ibegday, b.hour);
  g.ienddat = make_stamp(g.iyear, iendday, e.hour);
  run.con.write({"Starting date/time JJJHH:", g.ibegdat});
  run.con.write({"  Ending date/time JJJHH:", g.ienddat});
  // Both end days count, so a period within one day gives 1. The subtraction of day numbers holds
  // only because both lie in the same year.
  g.nday = iendday - g.ibegday + 1;
  // Whole days first, then the hours before the begin and after the end are taken off; both end
  // hours count. From hour 6 on one day to hour 18 on the next: 48 - 6 - 5 = 37, that is 18 hours
  // on the first day and 19 on the second.
  g.nhr = 24 * g.nday;
  if (b.hour > 0) g.nhr -= b.hour;
  if (e.hour < 23) g.nhr -= 23 - e.hour;
  run.con.write({"Processing duration:"});
  run.con.write({"Days:", g.nday});
  run.con.write({"Hours: ", g.nhr});

  // Time zone and stations.
  line = f.require("the time zone line");
  g.itzon = int_field(f, line, 21, 10, "the time zone");
  // A blank field and a written 0 give the same value, so the text itself is tested; a zone
  // written as 0 brings no warning.
  if (istrln(char_field(line, 21, 10)) == 0)
    run.warnings.warn(kWarnTimeZone, "the time zone field (columns 21-30 of line " +
                                       int_text(f.line_number()) + " of " + f.name() +
                                       ") is blank and reads as 0 (UTC); write the zone in "
                                       "columns 21-30");
  run.con.write({"Time zone (0=UTC,-5=EST,-6=CST,-7=MST,-8=PST):", g.itzon});

  line = f.require("the number of sites line");
  g.ninsite = int_field(f, line, 21, 10, "the number of sites");
  // The sign decides which lines follow: n name lines for a positive number, two range lines for a
  // negative one, none for 0. A wrong count makes site names out of the lines that come after, or
  // leaves names behind to be read as something else.
  if (g.ninsite > 0) {
    // Emptied first, so that the list ends up with exactly ninsite names in the order of the file.
    run.sites.insite.clear();
    for (int32_t i = 1; i <= g.ninsite; ++i) {
      line = f.require("a site name line");
      run.sites.insite.push_back(char_field(line, 21, 15));
      run.con.write({"Site:", i, " ", run.sites.insite.back()});
    }
  } else if (g.ninsite < 0) {
    read_range(run, f, "the X coordinate range", "X coordinate range:", g.xbeg, g.xend);
    read_range(run, f, "the Y coordinate range", "Y coordinate range:", g.ybeg, g.yend);
  } else {
    run.con.write({"Processing entire domain "});
  }
  // setup.control is left open just past the station lines, where the CALMET file names begin, one
  // per line.
  return true;
}

}  // namespace vz
