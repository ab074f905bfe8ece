#pragma once
#include <iosfwd>
#include <string_view>

namespace vz {

// How a run that did not fail ended.
enum class RunEnd {
  finished,     // the reports are written
  usage_shown,  // --help or --version: their text went to the console
};

// The line main writes to standard error when a run finished.
inline constexpr std::string_view kFinishedNormally = "VUZADUDA finished normally";

// The whole run, from the command line to the reports. A run that must end
// early throws Failure.
// Warnings go to `errors`.
RunEnd run_vuzaduda(std::ostream& console, std::ostream& errors, int argc,
                    const char* const* argv);

}  // namespace vz
