#pragma once
// Checks that catch plausible-looking but wrong observation input: values
// outside physical bounds, listed stations without observations, a time zone
// that does not fit the stations, stations where the model has no value.
// They only warn: no report, console line, stop or exit status depends on them.
#include <string>
#include <string_view>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "core/warnings.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// The kinds of warning these checks and the readers raise (each limited apart).
inline constexpr std::string_view kWarnBounds = "value outside bounds";
inline constexpr std::string_view kWarnListed = "listed station without observations";
inline constexpr std::string_view kWarnTimeZone = "time zone";
inline constexpr std::string_view kWarnNoData = "file without data in the period";
inline constexpr std::string_view kWarnNoModelValue = "station without model values";

// The observed quantities checked against bounds, in the units of the store.
enum class Observed { speed, direction, temperature, humidity };

// Values outside physical bounds, counted per site and quantity while a
// reader stores them, and warned about once per site and quantity at the end.
class BoundsTally {
 public:
  // Whether v (m/s, degrees, K or percent) lies outside the bounds of q.
  static bool outside(Observed q, float v);

  // Counts v for the site when it lies outside the bounds. `when` gives the
  // time and place v was read; it is asked for only the first time.
  template <class When>
  void check(int site, Observed q, float v, When&& when) {
    if (outside(q, v)) add(site, q, v, when);
  }

  // One warning per site and quantity, in the order first found, ending
  // with `hint` (what to check in the input).
  void report(const SiteFields& sites, Warnings& warnings, std::string_view hint) const;

 private:
  struct Entry {
    int site;
    Observed quantity;
    long count;
    float first_value;
    std::string first_when;
  };
  template <class When>
  void add(int site, Observed q, float v, When& when) {
    // Sites are numbered from 1: a flat table by site and quantity, not a
    // hash, since a wrong unit can put every value of a file outside.
    if (site < 1) {  // no reader counts such a site; kept apart all the same
      for (Entry& e : entries_)
        if (e.site == site && e.quantity == q) {
          ++e.count;
          return;
        }
      entries_.push_back({site, q, 1, v, when()});
      return;
    }
    const std::size_t key = std::size_t(site) * 4 + std::size_t(q);
    if (key >= index_.size()) index_.resize(std::max(key + 1, 2 * index_.size()), -1);
    if (index_[key] >= 0) {
      ++entries_[std::size_t(index_[key])].count;
      return;
    }
    index_[key] = int32_t(entries_.size());
    entries_.push_back({site, q, 1, v, when()});
  }
  std::vector<Entry> entries_;
  std::vector<int32_t> index_;  // by site * 4 + quantity: the entry, -1 for none
};

// Whether the store holds any observed value for the site (1-based).
bool has_observation(const StatFields& stat, int site);

// With a station list: a warning for every kept site that has no observed
// value in the period.
void warn_listed_without_observations(const General& general, const SiteFields& sites,
                                      const StatFields& stat, Warnings& warnings);

// A warning when the time zone that the kept sites' median longitude suggests
// (longitude / 15, rounded) is 3 hours or more from the control file's.
void warn_time_zone(const General& general, const SiteFields& sites, Warnings& warnings);

// After the sampling: a warning for every site with observations but no
// model value at any hour (it lies where nothing can be interpolated).
// nx and ny are the grid's cells along x and y.
void warn_sites_without_predictions(const General& general, const SiteFields& sites,
                                    const StatFields& stat, int nx, int ny,
                                    Warnings& warnings);

// "2008/07/02 14:00 UTC": a date and UTC time for a warning.
std::string utc_text(int year, int month, int day, int hhmm);

// A number for a warning: d decimals, no leading blanks.
std::string number_text(float v, int d);

}  // namespace vz
