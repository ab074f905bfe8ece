/*
 * Turns wind directions into grid-frame angles in radians, and words the warnings about files
 * without data and listed stations not seen. The warnings judge by the tally and name index as
 * they stand, so call them once reading has filled both.
 */
#include "obs/ingest.h"

#include "core/fields.h"
#include "core/format.h"
#include "obs/plausibility.h"
#include "obs/wind.h"

namespace vz {

// domain_ is a reference, so the Domain must outlive this object and its copies.
WindTurn::WindTurn(const Domain& d) : domain_(d), degrees_per_radian_(deg_per_rad()) {}

float WindTurn::angle(float direction, float lat, float lon) const {
  return grid_direction(direction, lat, lon, domain_) / degrees_per_radian_;
}

void warn_no_data(Warnings& warnings, const General& g, const FileTally& tally,
                  std::string_view file, bool empty, std::string_view noun) {
  // A file that is empty, or whose records all lie outside the period, gives
  // no observation at all: most often a wrong file, period or time zone.
  const std::string f(file);
  const std::string n(noun);
  if (empty) {
    warnings.warn(kWarnNoData, f + " is empty");
  } else if (tally.records == 0) {
    warnings.warn(kWarnNoData, f + " has no " + n);
  } else if (tally.in_period == 0) {
    // Records were counted, so first_stamp is set and can be compared with the period.
    warnings.warn(kWarnNoData, f + " has no " + n + " inside the period (" +
                                   int_text(g.ibegdat) + " to " + int_text(g.ienddat) +
                                   ", local standard time); its first " + n + " is at local " +
                                   int_text(tally.first_stamp) + " with the time zone " +
                                   int_text(g.itzon));
  }
}

void warn_unseen_listed(Warnings& warnings, const General& g, const SiteFields& sites,
                        const NameIndex& seen, std::string_view why) {
  NameIndex warned;
  for (int i = 1; i <= listed_count(g); ++i) {
    const std::string& name = sites.insite[std::size_t(i - 1)];
    if (seen.find(name) != 0 || warned.find(name) != 0) continue;
    // find gives 0 for an absent name, so the 1-based i is stored; a 0 would let a repeated name
    // warn again.
    warned.add(name, i);
    warnings.warn(kWarnListed, "the listed station " + name.substr(0, std::size_t(istrln(name))) +
                                   " " + std::string(why));
  }
}

}  // namespace vz
