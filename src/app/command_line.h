#pragma once
// The command line: options and the control file name.
#include <string>
#include <vector>

namespace vz {

struct CommandLine {
  std::string control = "VUZAduda.inp";  // the control file: the one argument that is not an option
  bool help = false;     // -h or --help (any argument beginning so): the usage text
  bool version = false;  // --version: name, version and level
};

// Reads the arguments after the program name. An unknown option or a second
// control file name is refused with a short usage text.
CommandLine parse_command_line(int argc, const char* const* argv);

// The lines --help prints before the usage lines: the control file's lines
// and the options.
std::vector<std::string> help_summary();

// The one line --version prints.
std::string version_line();

}  // namespace vz
