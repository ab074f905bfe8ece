#pragma once
// The run context: the records every stage reads and fills, passed by reference.
#include <cstdint>
#include <iostream>

#include "core/console.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "model/met_fields.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

inline constexpr float kProgver = 1.1f;        // program version in the report header
inline constexpr int32_t kProglev = 20100226;  // program level in the report header

struct Run {
  explicit Run(std::ostream& console = std::cout, std::ostream& errors = std::cerr)
      : con(console), warnings(errors) {}
  Console con;         // the console log (standard output)
  Warnings warnings;   // warnings on standard error
  General general;     // settings, period and counts
  Domain domain;       // the grid of the first model file
  SiteFields sites;    // the kept stations
  StatFields stat;     // paired values, hour stamps and statistics
  MetFields met;       // the current hour's model fields, kept by the model sources
};

}  // namespace vz
