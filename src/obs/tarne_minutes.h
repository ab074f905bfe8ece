#pragma once
// TARNE files a data line at hh:mm under hour hh. Hourly reports are often
// taken a few minutes before the full hour (the METAR at hh:51-hh:59) and are
// meant for hour hh + 1: written as they were taken, they land an hour early
// and the statistics still look plausible. The reader counts the lines of the
// period by their minutes; a warning when most of them are 30 or more.
#include <cstdint>
#include <string_view>

#include "core/warnings.h"

namespace vz {

// The kind of the warning (limited apart).
inline constexpr std::string_view kWarnLateMinutes = "minutes in TARNE times";

// The data lines of the period, and those whose time HHMM has minutes of 30
// or more.
struct MinuteTally {
  long in_period = 0;
  long late = 0;
  int32_t first_late = 0;  // the HHMM of the first of them
  void count(int32_t hhmm) {
    ++in_period;
    if (hhmm < 0 || hhmm % 100 < 30) return;
    if (late++ == 0) first_late = hhmm;
  }
};

// The warning when more than half of the period's data lines of `file` (the
// file's name) carry minutes of 30 or more.
void warn_late_minutes(Warnings& warnings, const MinuteTally& tally, std::string_view file);

}  // namespace vz
