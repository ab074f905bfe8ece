#pragma once
// The statistics pass: the pairs file when requested, then for every day the
// hourly family, the daily family and the daily family of every site.
#include <cstdint>
#include <string_view>

#include "core/text_sink.h"
#include "core/settings.h"
#include "stats/pairs_file.h"
#include "stats/period_stats.h"
#include "stats/store.h"

namespace vz {

// Reads the paired values and stamps of `st` for general's nsite, mxhr and
// nday, and sets its hourly, daily and station records. `pairs` receives the
// pairs file when `outvector` is true (and it is not null); `sites`, the note,
// version and level are read for that file only. `period`, when not null,
// receives the period, station-period and hour-of-day statistics (evaluated
// after the daily families, from the same paired values).
void stats(const General& general, StatFields& st, const PairSites& sites, bool outvector,
           TextSink* pairs, std::string_view note, float progver, int32_t proglev,
           PeriodStats* period = nullptr);

}  // namespace vz
