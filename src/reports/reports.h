#pragma once
// The three reports of a run: hourly statistics, daily summary, daily station report.
#include <cstdint>
#include <string_view>

#include "core/text_sink.h"
#include "core/settings.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// Writes the hourly report, then the daily summary, then the daily station
// report, each opened by the report header line. Reads general's period and
// counts, the store's stamps and statistics and the sites' names and
// positions; changes nothing.
void wrtfils(const General& general, const StatFields& st, const SiteFields& sites,
             TextSink& hourly, TextSink& daily, TextSink& station, std::string_view note,
             float progver, int32_t proglev);

}  // namespace vz
