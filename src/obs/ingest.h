#pragma once
// The work every observation format shares once a line has given a record:
// the record's local time and whether it lies in the period, the tally of a
// file's records for the warning about a file without data, the grid angle
// that turns a wind into the grid's frame, the store writes under the
// format's merge rule, and the warning about listed stations the input does
// not name. A format (a source of records) keeps what is its own: its line
// layout, its console texts, its merge rule and its float order for u and v.
//
// Adding a format: a source file in obs/ whose lines give ObsRecords (read
// through core/line_pipeline.h), stored with store_record and tallied with a
// FileTally, and a keyword in the control file that chooses it.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/missing.h"
#include "core/settings.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/local_time.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// The local time of the UTC times a source reads, the last one kept: most
// lines share their time with the line before. Copied for each part of the
// lines read side by side.
class LocalClock {
 public:
  explicit LocalClock(int32_t itzon) : itzon_(itzon) {}
  const ObsTime& at(int32_t year, int32_t month, int32_t day, int32_t utc_hour) {
    if (!have_ || year != year_ || month != month_ || day != day_ || utc_hour != hour_) {
      local_ = obs_local_time(year, month, day, utc_hour, itzon_);
      year_ = year, month_ = month, day_ = day, hour_ = utc_hour;
      have_ = true;
    }
    return local_;
  }

 private:
  int32_t itzon_;
  bool have_ = false;
  int32_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0;  // the UTC time converted last
  ObsTime local_{0, 0, 0, 0};                           // and its local time
};

// Whether a local stamp lies inside the run's period.
inline bool in_period(const General& g, int64_t stamp) {
  return stamp >= g.ibegdat && stamp <= g.ienddat;
}
// The store's hour and day indices (1-based) of a local time.
inline int32_t hour_index_of(const ObsTime& t) { return t.hour + 1; }
inline int32_t day_index_of(const General& g, const ObsTime& t) { return t.day - g.ibegday + 1; }

// The angle in radians that turns a wind direction (degrees from true north)
// at a point into the grid's frame: grid_direction over degrees per radian.
// Each format forms u and v from it in its own float order.
class WindTurn {
 public:
  explicit WindTurn(const Domain& d);
  float angle(float direction, float lat, float lon) const;

 private:
  const Domain& domain_;
  float degrees_per_radian_;
};

// The values a record carries, in the store's units (m/s, K, percent; for
// the mixing ratio of the tidy outputs g/kg, C and hPa).
struct ObsValues {
  enum Bit : uint8_t { kU = 1, kV = 2, kT = 4, kQ = 8, kAll = 15, kW = 16, kD = 32, kP = 64 };
  float u = kMissing, v = kMissing, t = kMissing, q = kMissing;
  uint8_t carried = 0;  // bits of the values the record carries
  // For the mixing ratio of the tidy outputs alone.
  float w = kMissing;  // reported mixing ratio, g/kg
  float d = kMissing;  // dew point, C
  float p = kMissing;  // station pressure, hPa
};

// How a later record of a station-hour meets an earlier one.
enum class MergeRule {
  replace_all,   // every value replaced, missing or not (TARNE)
  carried_only,  // only the values the record carries (DS472)
};

// A record for the store: where it goes and what it carries.
struct ObsRecord {
  int site = 0;                        // 1-based site of the table
  int32_t hour_index = 0, day_index = 0;  // 1-based store indices
  ObsValues values;
};

// Writes a record into the store under the rule; a record outside the
// store (records that disagree with each other) writes nothing. False when
// it wrote nothing. Inline: it runs for every record, on the one thread
// that stores.
inline bool store_record(StatFields& stat, const ObsRecord& r, MergeRule rule);
// The same for a record the caller has found inside the store (store_has).
inline void write_record(StatFields& stat, const ObsRecord& r, MergeRule rule) {
  const ObsValues& v = r.values;
  const bool all = rule == MergeRule::replace_all;
  if (all || (v.carried & ObsValues::kU)) stat.uobs(r.site, r.hour_index, r.day_index) = v.u;
  if (all || (v.carried & ObsValues::kV)) stat.vobs(r.site, r.hour_index, r.day_index) = v.v;
  if (all || (v.carried & ObsValues::kT)) stat.tobs(r.site, r.hour_index, r.day_index) = v.t;
  if (all || (v.carried & ObsValues::kQ)) stat.qobs(r.site, r.hour_index, r.day_index) = v.q;
  if (!stat.has_mixing_ratio()) return;
  if (all || (v.carried & ObsValues::kW)) stat.wobs(r.site, r.hour_index, r.day_index) = v.w;
  if (all || (v.carried & ObsValues::kD)) stat.dobs(r.site, r.hour_index, r.day_index) = v.d;
  if (all || (v.carried & ObsValues::kP)) stat.pobs(r.site, r.hour_index, r.day_index) = v.p;
}
inline bool store_record(StatFields& stat, const ObsRecord& r, MergeRule rule) {
  if (!store_has(stat, r.site, r.hour_index, r.day_index)) return false;
  write_record(stat, r, rule);
  return true;
}

// A file's records, for the warning about a file without data in the period.
struct FileTally {
  long records = 0;            // records (data lines) read
  long in_period = 0;          // of them, those inside the period
  int64_t first_stamp = 0;     // local stamp of the first
  void count(int64_t stamp, bool inside) {
    if (++records == 1) first_stamp = stamp;
    if (inside) ++in_period;
  }
};

// The warning about a file without data: `file` names it ("the DS472 report
// file x"), `empty` says whether it held nothing at all, `noun` is what its
// records are called ("record", "data line"). Nothing when the file had
// records in the period.
void warn_no_data(Warnings& warnings, const General& g, const FileTally& tally,
                  std::string_view file, bool empty, std::string_view noun);

// A warning for each listed station (once per name) that `seen` lacks:
// "the listed station NAME " followed by `why`.
void warn_unseen_listed(Warnings& warnings, const General& g, const SiteFields& sites,
                        const NameIndex& seen, std::string_view why);

}  // namespace vz
