/*
 * Turns the time texts of a WRF file into sorted local hours, and computes relative humidity from
 * surface values. wrf_hours parses each text strictly, sets aside times off the hour, shifts the
 * rest to local time, sorts them and refuses repeats. Its output is complete only when it returns
 * true.
 */
#include "model/wrf/times.h"

#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"

namespace vz {

namespace {

// The digits of text[at..at+n), false when one is not a digit.
bool digits(std::string_view text, std::size_t at, std::size_t n, int32_t& value) {
  // The caller must make sure that at + n lies within text; read_utc does so by testing the length
  // first.
  value = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  return true;
}

struct Utc {
  int32_t year, month, day, hour, minute, second;
};

bool read_utc(std::string_view t, Utc& u) {
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || (t[10] != '_' && t[10] != 'T') ||
      t[13] != ':' || t[16] != ':')
    return false;
  // The fields are parsed before the range tests use them. Second 60 is accepted as a leap second,
  // which wrf_hours then skips as off the hour.
  return digits(t, 0, 4, u.year) && digits(t, 5, 2, u.month) && digits(t, 8, 2, u.day) &&
         digits(t, 11, 2, u.hour) && digits(t, 14, 2, u.minute) && digits(t, 17, 2, u.second) &&
         u.year >= 1 && valid_monthday(u.year, u.month, u.day) && u.hour <= 23 && u.minute <= 59 &&
         u.second <= 60;
}

// A text for a message: what is not printable as "?".
std::string shown(std::string_view t) {
  std::string s;
  for (char c : t) s += (c >= ' ' && c <= '~') ? c : '?';
  return s;
}

}  // namespace

bool wrf_hours(const std::vector<std::string_view>& texts, int32_t itzon, WrfHours& out,
               std::string& why) {
  out = WrfHours();
  for (std::size_t n = 0; n < texts.size(); ++n) {
    Utc u{};
    if (!read_utc(texts[n], u)) {
      why = "the output time " + int_text(int64_t(n) + 1) + " of the variable Times, \"" +
            shown(texts[n]) + "\", is not a time YYYY-MM-DD_HH:MM:SS";
      return false;
    }
    if (u.minute != 0 || u.second != 0) {
      if (out.skipped++ == 0) out.first_skipped = std::string(texts[n]);
      continue;
    }
    // Month and day are packed as MMDD, so 5 March is 305.
    const int32_t day = juldate(u.year, u.month * 100 + u.day);
    // The shift can cross a day or a year: 2020-01-01 02 UTC with itzon -5 is hour 21 of day 365
    // of 2019, stamp 201936521.
    const LocalTime local = shift_to_local(u.year, day, u.hour, itzon);
    out.hours.push_back({n, make_stamp(local.year, local.day, local.hour)});
  }
  // Equal stamps keep their file order, so the message below names the earlier time first.
  std::stable_sort(out.hours.begin(), out.hours.end(),
                   [](const WrfTime& a, const WrfTime& b) { return a.stamp < b.stamp; });
  // After sorting, repeats are neighbours, so one pass finds them.
  for (std::size_t k = 1; k < out.hours.size(); ++k)
    if (out.hours[k].stamp == out.hours[k - 1].stamp) {
      why = "the output times " + int_text(int64_t(out.hours[k - 1].index) + 1) + " and " +
            int_text(int64_t(out.hours[k].index) + 1) + " of the variable Times give the same hour (" +
            shown(texts[out.hours[k].index]) + " UTC)";
      return false;
    }
  return true;
}

double wrf_humidity(double q2, double psfc, double t2) {
  const double c = t2 - 273.15;
  // For t2 293.15 K, c is 20 and es about 23.36 hPa; at 100000 Pa ws is about 0.0149, so a q2 of
  // 0.0075 gives roughly 50 percent.
  const double es = 6.1078 * std::pow(10.0, 7.5 * c / (c + 237.5));
  const double p = psfc / 100.0;
  const double ws = 0.622 * es / (p - es);
  const double rh = 100.0 * q2 / ws;
  // Must precede the clamp, where std::max(0.0, rh) would turn NaN into 0, a seemingly valid
  // humidity.
  if (std::isnan(rh)) return rh;
  return std::min(100.0, std::max(0.0, rh));
}

}  // namespace vz
