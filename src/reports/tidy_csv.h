#pragma once
// The tidy CSV files for R, pandas and spreadsheets: statistics with counts
// for every group (hour, day, station-day, period, station-period), and the
// matched pairs they come from. RFC 4180, one header row, an empty field for
// a missing value, floats in the shortest digits that read back to the same
// 32-bit value.
#include <iterator>
#include <vector>

#include "core/text_sink.h"
#include "core/settings.h"
#include "obs/sites.h"
#include "reports/combine.h"
#include "stats/period_stats.h"
#include "stats/store.h"

namespace vz {

// The pairs CSV's column for each paired array of the store, in the store's
// order (stats/store.h): what combine reads back. The wind is read as its
// components, which the speed and direction columns derive from.
inline constexpr const char* kPairsValueColumns[] = {
    "obs_u", "obs_v", "obs_temperature", "obs_relative_humidity",
    "prd_u", "prd_v", "prd_temperature", "prd_relative_humidity"};
static_assert(std::size(kPairsValueColumns) == kPairedArrays,
              "every paired array needs its column in the pairs CSV");
// The pairs CSV's columns of the mixing ratio, observed and predicted: read
// back by combine when a file has them (files of earlier runs may not).
inline constexpr const char* kPairsMixingColumns[] = {"obs_mixing_ratio", "prd_mixing_ratio"};
// The pairs CSV's columns of the time and the station.
inline constexpr const char* kPairsTimeColumn = "time";
inline constexpr const char* kPairsStationColumn = "station";
// The pairs CSV's column of the station's role (input, independent or empty).
inline constexpr const char* kPairsRoleColumn = "role";

// The header row, then per variable of each group: the hour rows (every hour
// that has a stamp, as the hourly report lists them), the day rows (every day
// of the period), the station-day rows (every station and day with an
// observation), the period rows and the station-period rows (every station
// with an observation).
void write_stats_csv(const General& general, const StatFields& st, const SiteFields& sites,
                     const PeriodStats& period, TextSink& out);

// The header row, then one row per station and hour (day, hour, station
// order) that has an observed wind, temperature or humidity: its time,
// position and the observed and predicted speed, direction, temperature and
// humidity, each derived as the statistics derive it (an observed speed below
// `calm`, --calm, 0 for none, has no observed direction), and the mixing
// ratio (empty when the store has none); at its end the
// stored grid-relative u and v (m/s), observed then predicted (obs_u, obs_v,
// prd_u, prd_v), from which every pool can be recomputed exactly.
// With roles ([0..nsite-1], stats/period_stats.h), each row names its
// station's; without, the role column is empty.
void write_pairs_csv(const General& general, const StatFields& st, const SiteFields& sites,
                     TextSink& out, const std::vector<StationRole>& roles = {},
                     float calm = 0.0f);

// combine's statistics: the columns of write_stats_csv with the label (run)
// first, and with several labels the sample (common or own) last; the
// intervals of the groups that have them (--bootstrap), as a run's.
void write_combined_csv(const std::vector<CombinedLabel>& labels, bool with_sample,
                        TextSink& out);

}  // namespace vz
