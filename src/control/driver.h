#pragma once
#include <iosfwd>

namespace vz {

// The whole run, from the command line to the reports; ends by throwing Stop.
void run_vuzaduda(std::ostream& console, int argc, const char* const* argv);

}  // namespace vz
