#pragma once
// The command line: options and the control file name.
#include <string>
#include <vector>

#include "reports/pairs_input.h"

namespace vz {

struct CommandLine {
  std::string control = "VUZAduda.inp";  // the control file: the one argument that is not an option
  bool help = false;     // -h or --help (any argument beginning so): the usage text
  bool version = false;  // --version: name, version and level
  // Outputs beside the reports, each named by its option (--csv FILE or
  // --csv=FILE); empty when not asked for.
  std::string csv;        // --csv: statistics of every group with counts
  std::string pairs_csv;  // --pairs-csv: every matched pair
  std::string html;       // --html: the one-page summary
  // Choices for the tidy outputs (--calm SPEED, --bootstrap N, or NAME=VALUE).
  bool calm_given = false;  // --calm: observed speeds below `calm` leave the direction statistics
  float calm = 0.0f;        // m/s; 0 when not given (no speed is below it)
  int bootstrap = 0;        // --bootstrap: resamples of the period's days; 0 for no intervals
};

// Reads the arguments after the program name. An unknown option, a second
// control file name, an output option without its file name or given twice,
// and a --calm or --bootstrap without a valid value or without the outputs it
// changes are refused with a short usage text.
CommandLine parse_command_line(int argc, const char* const* argv);

// The lines --help prints before the usage lines: the control file's lines
// and the options.
std::vector<std::string> help_summary();

// The one line --version prints.
std::string version_line();

// `VUZAduda combine [OPTIONS] [LABEL=]PAIRS.csv ...`: the pairs CSV files of
// earlier runs pooled by label into statistics (--csv) and a comparison page
// (--html).
struct CombineLine {
  bool help = false;                // -h or --help: combine's usage text
  std::string csv;                  // --csv: the statistics of every label
  std::string html;                 // --html: the comparison page
  std::vector<PairsFileArg> files;  // in command-line order, each with its label
  // As a run's (CommandLine): --calm SPEED and --bootstrap N, the same values taken.
  bool calm_given = false;  // --calm: observed speeds below `calm` leave the direction statistics
  float calm = 0.0f;        // m/s
  int bootstrap = 0;        // --bootstrap: resamples of each label's days; 0 for no intervals
};

// True when the first argument is the word combine.
bool is_combine(int argc, const char* const* argv);

// Reads the arguments after `combine`. A file without its label's name
// (LABEL=FILE) is labelled with its file name without .csv; an empty label or
// an empty file name, an unknown option, an output option without its file
// name or given twice, no file, no output asked for, and a --calm or
// --bootstrap given twice or with a value a run refuses are refused with
// combine's usage.
CombineLine parse_combine_line(int argc, const char* const* argv);

// The lines combine --help prints.
std::vector<std::string> combine_help();

}  // namespace vz
