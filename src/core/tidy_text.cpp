/*
 * Appends floats, CSV fields and hour stamps to a caller's string in fixed text forms, and parses
 * such text back. The put_ functions keep what the string already holds, so a line can be built
 * piece by piece. On failure read_shortest and read_iso_hour leave their outputs as they were,
 * while split_csv_line may leave some fields filled.
 */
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
  // Without a precision argument to_chars picks the shortest digits that read back to v. The
  // longest result, a sign, "0." and 45 digits, is 48 characters, so buf cannot run out and r.ec
  // needs no test.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

void put_decimals(std::string& out, float v, int d) {
  std::string padded;
  put_fixed(padded, v, 64, d);  // wider than any float with its decimals
  const std::size_t first = padded.find_first_not_of(' ');
  if (d <= 0 && !padded.empty() && padded.back() == '.') padded.pop_back();
  // Text of blanks only gives npos, which append would answer with an exception; the size is
  // passed instead and adds nothing.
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
  // Month and day come packed as month * 100 + day, 701 for 1 July, and are split below by / and
  // %.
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
  // Widened before the sign is dropped, since the most negative int32_t has no positive
  // counterpart in 32 bits.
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
  // The date is taken from the result because the shift can cross midnight: 22:00 at -05:00 is
  // 03:00 of the next day.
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

bool read_shortest(std::string_view text, float& v) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  float value = 0.0f;
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  // Text left over, as in 1.5x, fails just as a value out of range does.
  if (r.ec != std::errc() || r.ptr != last) return false;
  v = value;
  return true;
}

namespace {

// Exactly n digits at text[at..].
bool fixed_digits(std::string_view text, std::size_t at, std::size_t n, int32_t& out) {
  // The caller has checked the length, so text[k] stays in range; with at most four digits v
  // cannot overflow.
  int32_t v = 0;
  for (std::size_t k = at; k < at + n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    v = v * 10 + (text[k] - '0');
  }
  out = v;
  return true;
}

}  // namespace

bool read_iso_hour(std::string_view text, int32_t& year, int32_t& day, int32_t& hour,
                   int32_t& itzon) {
  // 2008-07-01T00:00-05:00
  if (text.size() != 22 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[14] != '0' || text[15] != '0' ||
      (text[16] != '+' && text[16] != '-') || text[19] != ':' || text[20] != '0' ||
      text[21] != '0')
    return false;
  int32_t y, m, d, h, z;
  if (!fixed_digits(text, 0, 4, y) || !fixed_digits(text, 5, 2, m) ||
      !fixed_digits(text, 8, 2, d) || !fixed_digits(text, 11, 2, h) ||
      !fixed_digits(text, 17, 2, z))
    return false;
  if (h > 23 || !valid_monthday(y, m, d)) return false;
  year = y;
  day = juldate(y, m * 100 + d);
  hour = h;
  itzon = text[16] == '-' ? -z : z;
  return true;
}

bool split_csv_line(std::string_view line, std::vector<std::string_view>& fields,
                    std::string& unquoted) {
  fields.clear();
  if (line.find('"') == std::string_view::npos) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t comma = line.find(',', at);
      // The last field runs to the end, so an empty line gives one empty field and "a," gives two.
      if (comma == std::string_view::npos) {
        fields.push_back(line.substr(at));
        return true;
      }
      fields.push_back(line.substr(at, comma - at));
      at = comma + 1;
    }
  }
  // Unquoted text is never longer than the line: the views into it stay valid.
  unquoted.clear();
  unquoted.reserve(line.size());
  std::size_t at = 0;
  for (;;) {
    if (at < line.size() && line[at] == '"') {
      // Quoted fields share this buffer one after another, so begin marks where this one starts.
      // For "a""b" the loop adds a, one quote and b, and the field views those three characters.
      const std::size_t begin = unquoted.size();
      std::size_t k = at + 1;
      for (;;) {
        if (k >= line.size()) return false;  // the quote does not close
        if (line[k] == '"') {
          if (k + 1 < line.size() && line[k + 1] == '"') {
            unquoted.push_back('"');
            k += 2;
            continue;
          }
          break;
        }
        unquoted.push_back(line[k++]);
      }
      fields.push_back(std::string_view(unquoted).substr(begin, unquoted.size() - begin));
      at = k + 1;
      if (at == line.size()) return true;
      if (line[at] != ',') return false;  // text after the closing quote
      // After a trailing comma, at equals the line's size, and the next round adds the empty last
      // field.
      ++at;
      continue;
    }
    const std::size_t comma = line.find(',', at);
    const std::string_view field =
        line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    // A quote may only open a field: a"b is refused.
    if (field.find('"') != std::string_view::npos) return false;
    fields.push_back(field);
    if (comma == std::string_view::npos) return true;
    at = comma + 1;
  }
}

}  // namespace vz
