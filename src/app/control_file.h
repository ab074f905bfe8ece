#pragma once
// Start-up and the control file, up to the first model file name.
#include <memory>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "app/run.h"
#include "core/text_file.h"

namespace vz {

// What the control file hands to the rest of the run besides the shared records.
struct ControlSetup {
  std::string note;  // 60 characters
  OutputFile hourly, daily, station, pairs;
  bool outvector = false;
  std::string obsfmt;  // 5 characters
  TextFile ascii_obs;
  TextFile station_file;
  int32_t nds472 = 0;
  std::vector<std::unique_ptr<TextFile>> ds472;
  TextFile control;  // left at the first model file line

  // Every file named so far, to refuse a report that would overwrite an input
  // or another report.
  struct Named {
    std::string path;
    bool output;
    std::string role;
  };
  std::vector<Named> named;
};

// The two version lines.
void print_version(Run& run);

// Chooses the control file from the command line (or shows the usage text)
// and reads it up to the model file list; false when the usage text was shown.
bool read_control(Run& run, ControlSetup& setup, int argc, const char* const* argv);

// The name a file-name field opens: trailing blanks dropped.
std::string file_name_of(std::string_view field);

// Ends the run when `path` is the same file as a report named before it, or
// (for a report) the same as any file named before it.
void check_distinct(ControlSetup& setup, const std::string& path, bool output,
                    std::string_view role);

}  // namespace vz
