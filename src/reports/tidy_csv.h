#pragma once
// The tidy CSV files for R, pandas and spreadsheets: statistics with counts
// for every group (hour, day, station-day, period, station-period), and the
// matched pairs they come from. RFC 4180, one header row, an empty field for
// a missing value, floats in the shortest digits that read back to the same
// 32-bit value.
#include <vector>

#include "core/text_sink.h"
#include "core/settings.h"
#include "obs/sites.h"
#include "stats/period_stats.h"
#include "stats/store.h"

namespace vz {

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
// humidity, each derived as the statistics derive it.
// With roles ([0..nsite-1], stats/period_stats.h), each row names its
// station's; without, the role column is empty.
void write_pairs_csv(const General& general, const StatFields& st, const SiteFields& sites,
                     TextSink& out, const std::vector<StationRole>& roles = {});

}  // namespace vz
