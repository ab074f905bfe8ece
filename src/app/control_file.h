#pragma once
// Start-up and the control file, up to the first model file name.
#include <memory>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "app/command_line.h"
#include "app/run.h"
#include "core/text_file.h"

namespace vz {

// What the control file hands to the rest of the run besides the shared records.
struct ControlSetup {
  std::string note;        // line 1: the run's note, 60 characters; heads every report
  OutputFile hourly;       // line 2: the hourly statistics report
  OutputFile daily;        // line 3: the daily summary report
  OutputFile station;      // line 4: the daily station report
  OutputFile pairs;        // line 5: the pairs file, open only when outvector is true
  bool outvector = false;  // a pairs file was asked for (line 5 not None/NONE/none)
  std::string obsfmt;      // line 6: observation format, 5 characters: "TARNE" or "DS472"
  TextFile ascii_obs;      // TARNE: the ASCII observation file
  TextFile station_file;   // DS472: the station file; ISDLT: the isd-history.csv station list
  int32_t nds472 = 0;      // DS472: how many report files follow
  std::vector<std::unique_ptr<TextFile>> ds472;  // DS472: the report files, in reading order
  std::vector<std::unique_ptr<TextFile>> row_files;  // the row formats (CSV, ASOS, GHCNH, ISD, ISDLT): the files, in reading order, opened when reached
  TextFile control;        // the control file, left at the first model file line
  OutputFile stats_csv;    // --csv: open only when asked for on the command line
  OutputFile pairs_csv;    // --pairs-csv: likewise
  OutputFile html;         // --html: likewise

  // A file named so far, to refuse a report that would overwrite an input or
  // another report.
  struct Named {
    std::string path;  // as named in the control file
    bool output;       // a report rather than an input
    std::string role;  // what the file is, for the refusal message
  };
  std::vector<Named> named;  // every file named so far, in order
};

// The two version lines.
void print_version(Run& run);

// Opens the control file named on the command line (or shows the usage text)
// and reads it up to the model file list; false when the usage text was shown.
bool read_control(Run& run, ControlSetup& setup, const CommandLine& cl);

// Creates the outputs the command line asks for (--csv, --pairs-csv, --html),
// each refused when it names a file named before it; called after the
// control file, so that the model files named later are checked against them.
void open_option_outputs(ControlSetup& setup, const CommandLine& cl);

// The name a file-name field opens: trailing blanks dropped.
std::string file_name_of(std::string_view field);

// Ends the run when `path` is the same file as a report named before it, or
// (for a report) the same as any file named before it.
void check_distinct(ControlSetup& setup, const std::string& path, bool output,
                    std::string_view role);

}  // namespace vz
