#pragma once
// The section headers of a TARNE file and the units they declare: which
// variable stands in which column of the data lines, in which units, and the
// conversions to the store's units.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/console.h"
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
void header(Console& con, LineSource& obsfile, ObsSection& section);

// The line width the reader reads (the rest of a line is not read).
inline constexpr std::size_t kTarneLineWidth = 200;

// "what at line N", for a read failure.
std::string at_line(std::string_view what, long line_number);

// A speed in the units of code to m/s, a temperature to K, a humidity to percent.
float speed_ms(float v, int32_t code);
float temperature_k(float v, int32_t code);
float humidity_percent(float v, int32_t code);
// For the mixing ratio of the tidy outputs: a mixing ratio in the units of
// code to g/kg, a station pressure to hPa (the dew point goes to C by
// temperature_c, obs/row_reports.h).
float mixing_ratio_gkg(float v, int32_t code);
float pressure_hpa(float v, int32_t code);

}  // namespace vz
