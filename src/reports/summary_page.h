#pragma once
// The one-page summary of a run: a self-contained HTML file (inline SVG and
// CSS, no script, nothing loaded from elsewhere; readable offline and
// printable) with the period statistics and the daily ones against the
// published benchmarks, hourly time series, the diurnal profile, soccer
// plots, per-station period statistics and a map of the stations' biases.
// Every statistic shown carries its count of pairs.
#include <cstdint>
#include <string_view>

#include "core/text_sink.h"
#include "core/settings.h"
#include "model/domain.h"
#include "obs/sites.h"
#include "stats/period_stats.h"
#include "stats/store.h"

namespace vz {

// Hover titles per hour are left out beyond this many hours (62 days): the
// page would grow by megabytes.
inline constexpr int kHoverHoursAtMost = 62 * 24;

void write_summary_page(const General& general, const StatFields& st, const SiteFields& sites,
                        const PeriodStats& period, std::string_view note, float progver,
                        int32_t proglev, TextSink& out, const Domain* grid = nullptr);

}  // namespace vz
