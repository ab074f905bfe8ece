#pragma once
// The local-standard-time stamp of an observation reported in UTC.
#include <cstdint>

namespace vz {

struct ObsTime {
  int32_t year, day, hour;  // local year, day of the year, hour 0-23
  // YYYYJJJHH, held wide so that any year a file may hold compares correctly
  // with the period's stamps.
  int64_t stamp;
};

// Date and UTC hour as the file gives them (month and day are not checked:
// the calendar's rules for odd values apply), shifted by itzon hours.
ObsTime obs_local_time(int32_t year, int32_t month, int32_t day, int32_t utc_hour, int32_t itzon);

}  // namespace vz
