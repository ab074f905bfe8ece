#include "core/tidy_text.h"

#include <charconv>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"

namespace vz {

void put_shortest(std::string& out, float v) {
  if (std::isnan(v)) {
    out.append("nan");
    return;
  }
  if (std::isinf(v)) {
    out.append(v < 0 ? "-inf" : "inf");
    return;
  }
  // The smallest float needs 45 digits after the point in plain notation;
  // the largest 39 before it.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

void put_decimals(std::string& out, float v, int d) {
  std::string padded;
  put_fixed(padded, v, 64, d);  // wider than any float with its decimals
  const std::size_t first = padded.find_first_not_of(' ');
  if (d <= 0 && !padded.empty() && padded.back() == '.') padded.pop_back();
  out.append(padded, first == std::string::npos ? padded.size() : first);
}

void put_csv_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void put_iso_hour(std::string& out, int32_t year, int32_t day, int32_t hour, int32_t itzon) {
  const int32_t month_day = caldate(year, day);
  put_int(out, year, 4, 4);
  out.push_back('-');
  put_int(out, month_day / 100, 2, 2);
  out.push_back('-');
  put_int(out, month_day % 100, 2, 2);
  out.push_back('T');
  put_int(out, hour, 2, 2);
  out.append(":00");
  out.push_back(itzon < 0 ? '-' : '+');
  const int64_t hours = itzon < 0 ? -int64_t(itzon) : int64_t(itzon);
  const std::string digits = int_text(hours);
  if (digits.size() < 2) out.push_back('0');
  out.append(digits);
  out.append(":00");
}

void put_utc_hour(std::string& out, int32_t year, int32_t day, int32_t hour, int32_t itzon) {
  // UTC is local time less the offset.
  // The period's days count on past the year's end (day 367 of 2008 is
  // 1 January 2009): shifting by the offset alone leaves them there.
  while (day > days_in_year(year) && year < 9999) day -= days_in_year(year++);
  const LocalTime utc = shift_to_local(year, day, hour, -itzon);
  const int32_t month_day = caldate(utc.year, utc.day);
  put_int(out, utc.year, 4, 4);
  out.push_back('-');
  put_int(out, month_day / 100, 2, 2);
  out.push_back('-');
  put_int(out, month_day % 100, 2, 2);
  out.push_back(' ');
  put_int(out, utc.hour, 2, 2);
  out.append(":00:00");
}

}  // namespace vz
