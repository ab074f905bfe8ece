/*
 * Turns the minute counts of a period into at most one warning a call, with the counts and the
 * first late time in its text.
 */
#include "obs/tarne_minutes.h"

#include <string>

#include "core/format.h"

namespace vz {

void warn_late_minutes(Warnings& warnings, const MinuteTally& tally, std::string_view file) {
  // Exactly half stays silent: 5 late of 10 returns here, while 6 of 10 warns.
  if (tally.in_period == 0 || 2 * tally.late <= tally.in_period) return;
  // HHMM as a data line writes it, with its leading zeros.
  const int32_t first = tally.first_late;
  const std::string first_text = first < 10000 ? fmt_int(first, 4, 4) : int_text(first);
  warnings.warn(kWarnLateMinutes,
                int_text(tally.late) + " of the " + int_text(tally.in_period) +
                    " data lines of the period in " + std::string(file) +
                    " carry minutes of 30 or more (the first at " + first_text + "); a line at hh:mm is filed under hour hh, but hourly reports taken at hh:5x "
                    "are usually meant for hour hh+1: write their times as (hh+1)00");
}

}  // namespace vz
