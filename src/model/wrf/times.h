#pragma once
// The output times of a WRF file (its Times variable) as the run's hours, and
// the relative humidity of WRF's own post-processing from its surface fields.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// One output time of a file.
struct WrfTime {
  std::size_t index = 0;  // its place along the Time dimension
  int32_t stamp = 0;      // local standard time YYYYJJJHH
};

// The output times of a file as read from Times (each text of 19 characters).
struct WrfHours {
  std::vector<WrfTime> hours;  // the whole hours, in time order
  int64_t skipped = 0;         // times not on a whole hour, not used
  std::string first_skipped;   // the first of them as the file gives it
};

// Reads UTC texts "YYYY-MM-DD_HH:MM:SS" into local hours (itzon hours added
// to UTC), whole hours only; false with why set (naming the text) when one
// does not read as a time, or when two give the same hour (why names it).
bool wrf_hours(const std::vector<std::string_view>& texts, int32_t itzon, WrfHours& out,
               std::string& why);

// Relative humidity in percent from the mixing ratio q2 (kg/kg), the surface
// pressure psfc (Pa) and the temperature t2 (K), all in double: 100 w / ws
// capped to 0..100, ws = 0.622 es / (p - es) with p in hPa and es the DS472
// reader's saturation pressure at t2 in C (6.1078 * 10^(7.5 c / (c + 237.5))).
// A value that is no number stays so.
double wrf_humidity(double q2, double psfc, double t2);

}  // namespace vz
