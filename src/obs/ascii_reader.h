#pragma once
// The column-labelled ASCII observation file ("TARNE").
#include <array>
#include <cstdint>

#include "core/console.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// The seven variables the reader knows, as positions in ObsSection's arrays.
enum ObsVar : int {
  kWindSpeed = 0,
  kWindDirection,
  kTemperature,
  kMixRatio,
  kDewpoint,
  kRelHumidity,
  kStnPres,
  kObsVarCount
};

// What the current section's header declared; set by header().
struct ObsSection {
  int32_t nval = 0;  // values on each data line of the section (each with its flag)
  // Column 1..nval of each variable; 0 when absent or dropped by the dependency rules.
  std::array<int32_t, kObsVarCount> ifound{};
  // Unit code of each variable: 1-based position in the units it allows, 0 when absent.
  std::array<int32_t, kObsVarCount> vunits{};
};

// Called at a marker line: reads the count line and the variable lines that
// follow it, writes the section's console lines, applies the dependency rules.
// A units text the variable does not allow stops the run.
void header(Console& con, TextFile& obsfile, ObsSection& section);

// Counting pass (restarted with a doubled site list whenever it overflows),
// then the site table and the store, then the filling pass. Reads the period,
// the time zone and the station selection from general and sets its nsite;
// fills sites (from its insite list, when general lists stations) and
// allocates and fills stat. The file is left open. Warns about
// values outside physical bounds, listed stations without a line in the period
// and a file without data in the period.
void readasc(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, TextFile& obsfile, int initial_capacity = 2000);

}  // namespace vz
