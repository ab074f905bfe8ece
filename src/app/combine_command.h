#pragma once
// `VUZAduda combine`: the pairs CSV files of earlier runs pooled and compared.
#include <iosfwd>

#include "app/driver.h"

namespace vz {

// Reads the files the command line names, evaluates every label and writes
// --csv and --html, replaced together only when everything succeeded (as a
// run's reports). A failure throws Failure; nothing is written then.
RunEnd run_combine(std::ostream& console, std::ostream& errors, int argc,
                   const char* const* argv);

}  // namespace vz
