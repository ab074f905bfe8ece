#pragma once
// Model values at the observation sites, hour by hour, into the store,
// whatever the format of the model file (model/model_source.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/array.h"

namespace vz {

class Console;
class ModelSource;
struct Domain;
struct General;
struct MetFields;
struct StatFields;
class Warnings;

// Where the sites lie on the grid, site 1..nsite; the site tables' own arrays.
struct SitePositions {
  const Array1<float>& ri;  // fractional grid column, 1-based
  const Array1<float>& rj;  // fractional grid row, 1-based
  const Array1<float>& rk;  // grid level, 1-based; its integer part is used
};

// Which model file gave each hour slot of the store, kept across the run's
// files for the warning about hours that two files give.
struct HourFiles {
  std::vector<std::string> names;  // the files sampled so far, in order
  std::string format;              // their format (ModelSource::format): a run reads one
  std::vector<int32_t> file_of;    // slot (hour, day), hour fastest: 1-based index into names, 0 none
};

// The warning about an hour that two model files give (the later one's values are used).
inline constexpr std::string_view kWarnSameHour = "model hour in two files";

// Reads a model file's hours through its source (begin_hours with domain,
// met and general, then next_hour) at sites 1..nsite; hours before the
// period (ibegdat of general) are reported on con and passed, the first hour
// after it (ienddat) ends the file; every hour inside it stores its stamp and
// the model values at the sites into stat (later files overwrite). With
// hour_files, hours that an earlier file gave too are warned about, one
// warning for each earlier file (refused instead, naming both files, for a
// source that refuses repeated hours), and a file of another format than the
// earlier ones is refused, naming both.
void getcalmet(Console& con, Warnings& warnings, Domain& domain, MetFields& met,
               const General& general, StatFields& stat, const SitePositions& sites,
               ModelSource& source, HourFiles* hour_files = nullptr);

}  // namespace vz
