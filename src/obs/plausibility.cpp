/*
 * Turns doubtful observation input into warnings, reading the site table and the store without
 * changing either. Out-of-bounds values are tallied beforehand, while a reader stores them, and
 * only put into words here. The other checks scan data already in place: those on stations look
 * for a slot that differs from kMissing on the observed or predicted half of the paired arrays, so
 * they need the store filled first, and the time zone check needs only the sites' longitudes.
 */
#include "obs/plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "core/fields.h"
#include "core/format.h"
#include "core/tidy_text.h"
#include "core/missing.h"

namespace vz {

namespace {

struct Bounds {
  const char* name;    // for the warning
  float low, high;     // inclusive, in the store's units
  const char* range;   // the bounds as the warning names them
  const char* unit;    // of the first value named
  int decimals;        // of the first value named
};

const Bounds& bounds_of(Observed q) {
  // Beyond these the value is not weather: a unit or a column is wrong.
  static const Bounds table[] = {
      {"wind speed", 0.0f, 75.0f, "0-75 m/s", "m/s", 2},
      {"wind direction", 0.0f, 360.0f, "0-360 degrees", "degrees", 1},
      {"temperature", 183.0f, 333.0f, "183-333 K (-90 to +60 C)", "K", 2},
      {"relative humidity", 0.0f, 105.0f, "0-105 %", "%", 1},
  };
  // The enumerator is the row number, so the rows must keep the order of Observed: temperature is
  // 2 and picks the 183-333 K row. A new quantity needs its row at the same place.
  return table[int(q)];
}

std::string trimmed_name(std::string_view name) {
  return std::string(name.substr(0, std::size_t(istrln(name))));
}

// Whether one side (observed: the first half of the paired set, predicted:
// the second) holds a value at the slot.
bool any_value(const PairedSet<const Array3<float>*>& paired, std::size_t side, int site, int hour,
               int day) {
  // The arrays of one side lie next to each other in the set, so side is the index of its first
  // one. A single value that is not missing is enough.
  for (std::size_t k = side; k < side + kSideArrays; ++k)
    if ((*paired[k])(site, hour, day) != kMissing) return true;
  return false;
}
constexpr std::size_t kObserved = kUobs, kPredicted = kUprd;

}  // namespace

// Written as a negated range test because every comparison with a NaN is false; v < low || v >
// high would let it pass. The bounds themselves are inside: 75 m/s passes, 75.01 does not.
bool BoundsTally::outside(Observed q, float v) {
  const Bounds& b = bounds_of(q);
  return !(b.low <= v && v <= b.high);  // a value that is not a number too
}

void BoundsTally::report(const SiteFields& sites, Warnings& warnings,
                         std::string_view hint) const {
  for (const Entry& e : entries_) {
    const Bounds& b = bounds_of(e.quantity);
    // Sites count from 1; a number outside the name table still gets its warning, under "?".
    const std::string name =
        e.site >= 1 && e.site <= sites.namsit.size() ? trimmed_name(sites.namsit(e.site)) : "?";
    warnings.warn(kWarnBounds, "station " + name + ": " + int_text(e.count) + " " + b.name +
                                   (e.count == 1 ? " value" : " values") + " outside " + b.range +
                                   ", the first " + number_text(e.first_value, b.decimals) + " " +
                                   b.unit + " at " + e.first_when + "; " + std::string(hint));
  }
}

bool has_observation(const StatFields& st, int site) {
  const PairedSet<const Array3<float>*> paired = paired_arrays(st);
  // A site beyond the store counts as having no observation, so the caller below warns about it
  // too.
  if (site < 1 || site > st.uobs.size1()) return false;
  for (int d = 1; d <= st.uobs.size3(); ++d)
    for (int h = 1; h <= st.uobs.size2(); ++h)
      if (any_value(paired, kObserved, site, h, d)) return true;
  return false;
}

void warn_listed_without_observations(const General& g, const SiteFields& s,
                                      const StatFields& st, Warnings& warnings) {
  if (!stations_listed(g)) return;
  NameIndex warned;
  for (int n = 1; n <= g.nsite && n <= s.namsit.size(); ++n) {
    // find gives 0 for a name not yet added, which is unambiguous because the stored n starts at
    // 1. A name listed twice is thus warned about once.
    if (has_observation(st, n) || warned.find(s.namsit(n)) != 0) continue;
    warned.add(s.namsit(n), n);
    warnings.warn(kWarnListed, "the listed station " + trimmed_name(s.namsit(n)) +
                                   " has no observed value in the period");
  }
}

void warn_time_zone(const General& g, const SiteFields& s, Warnings& warnings) {
  const int n = std::min(g.nsite, s.ylonlist.size());
  if (n < 1) return;
  std::vector<double> lon;
  for (int k = 1; k <= n; ++k) lon.push_back(double(s.ylonlist(k)));
  std::sort(lon.begin(), lon.end());
  const std::size_t mid = lon.size() / 2;
  // Longitudes -122, -118, -80 and -75 give mid 2 and the median (-118 - 80) / 2 = -99.
  const double median = lon.size() % 2 ? lon[mid] : (lon[mid - 1] + lon[mid]) / 2.0;
  // lround has no defined result for a value that is not finite.
  if (!std::isfinite(median)) return;
  const long nominal = std::lround(median / 15.0);
  // A median of -99 gives -6.6, rounded to -7: a time zone of -5 is 2 hours off and passes, while
  // +7, the sign reversed, is 14 off and warns.
  if (std::labs(nominal - long(g.itzon)) < 3) return;
  warnings.warn(kWarnTimeZone,
                "the control file gives the time zone " + int_text(g.itzon) +
                    ", but the stations lie around longitude " + number_text(float(median), 1) +
                    " (their median), in time zone " + int_text(nominal) +
                    "; the time zone is the hours added to UTC, so zones west of UTC are "
                    "negative (-5 EST, -8 PST)");
}

void warn_sites_without_predictions(const General& g, const SiteFields& s,
                                    const StatFields& st, int nx, int ny, Warnings& warnings) {
  const PairedSet<const Array3<float>*> paired = paired_arrays(st);
  // The smallest extent keeps the indexes below inside both the observed and the predicted arrays
  // as well as the grid positions.
  const int nsite = std::min({g.nsite, st.uobs.size1(), st.uprd.size1(), s.ri.size(), s.rj.size()});
  const int nhour = std::min(st.uobs.size2(), st.uprd.size2());
  const int nday = std::min(st.uobs.size3(), st.uprd.size3());
  for (int n = 1; n <= nsite; ++n) {
    long observed_hours = 0;
    bool any_prediction = false;
    // The break below leaves only the hour loop; this condition ends the day loop.
    for (int d = 1; d <= nday && !any_prediction; ++d)
      for (int h = 1; h <= nhour; ++h) {
        if (any_value(paired, kPredicted, n, h, d)) {
          any_prediction = true;
          break;
        }
        // The count is partial once a prediction turns up, but then it is never used.
        if (any_value(paired, kObserved, n, h, d)) ++observed_hours;
      }
    if (any_prediction || observed_hours == 0) continue;
    // The interpolation runs between cell centres: column 1.5 up to nx - 0.5.
    warnings.warn(kWarnNoModelValue,
                  "station " + trimmed_name(s.namsit(n)) + " at grid position " +
                      number_text(s.ri(n), 2) + ", " + number_text(s.rj(n), 2) +
                      " has no model value at any hour of the period: " +
                      int_text(observed_hours) +
                      (observed_hours == 1 ? " observed hour is" : " observed hours are") +
                      " left without a prediction (model values exist from column 1.5 to " +
                      number_text(float(nx) - 0.5f, 1) + " and row 1.5 to " +
                      number_text(float(ny) - 0.5f, 1) +
                      "); its observations still enter the observed means");
  }
}

std::string utc_text(int year, int month, int day, int hhmm) {
  // hhmm is split by division: 1405 gives hour 14 and minute 05.
  return int_text(year) + "/" + fmt_int(month, 2, 2) + "/" + fmt_int(day, 2, 2) + " " +
         fmt_int(hhmm / 100, 2, 2) + ":" + fmt_int(hhmm % 100, 2, 2) + " UTC";
}

std::string number_text(float v, int d) {
  std::string s;
  put_decimals(s, v, d);
  return s;
}

}  // namespace vz
