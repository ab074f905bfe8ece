#pragma once
// The column-labelled ASCII observation file ("TARNE").
#include <array>
#include <cstdint>

#include "app/run.h"
#include "core/text_file.h"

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

// What the current section's header declared.
struct ObsSection {
  int32_t nval = 0;
  std::array<int32_t, kObsVarCount> ifound{};  // column 1..nval of each variable, 0 if absent
  std::array<int32_t, kObsVarCount> vunits{};  // unit code 1..4 of each variable
};

// Called at a marker line: reads the count line and the variable lines that
// follow it, writes the section's console lines, applies the dependency rules.
// A units text the variable does not allow stops the run.
void header(Run& run, TextFile& obsfile, ObsSection& section);

// Counting pass (restarted with a doubled site list whenever it overflows),
// then the site table and the store, then the filling pass. The file is
// rewound and left open.
void readasc(Run& run, TextFile& obsfile, int initial_capacity = 2000);

}  // namespace vz
