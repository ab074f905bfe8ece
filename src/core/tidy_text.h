#pragma once
// Text conventions of the tidy outputs (the statistics and pairs CSV files and
// the summary page), which other programs read back: RFC 4180 fields, floats
// in the shortest digits that read back to the same value, and local times in
// ISO 8601 with their offset from UTC.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// The fewest decimal digits that read back to exactly v as a 32-bit float, in
// plain notation with a '.' (never an exponent): 290.15, 0.5, 3, -0.000125.
// Whatever the locale. Not a number and infinities are written nan, inf, -inf.
void put_shortest(std::string& out, float v);

// v rounded to d decimals as the reports round it (ties away from zero),
// without padding: 1.25 with 1 decimal is 1.3, 6 with none is 6 (no point);
// stars when it has more than 40 characters.
void put_decimals(std::string& out, float v, int d);

// One CSV field: the text as it is, or in double quotes with inner quotes
// doubled when it holds a comma, a double quote, a CR or a LF.
void put_csv_field(std::string& out, std::string_view text);

// Local standard time as YYYY-MM-DDTHH:MM and the offset of `itzon` hours
// from UTC as +HH:MM or -HH:MM (+00:00 for UTC): 2008-07-01T00:00-05:00.
// `day` is the day of the year (1 = 1 January) in the tool's calendar.
void put_iso_hour(std::string& out, int32_t year, int32_t day, int32_t hour, int32_t itzon);

// The same local hour in UTC as YYYY-MM-DD HH:MM:SS without an offset
// (2008-07-01 10:00:00 for 05:00 at -05:00): R before 4.3 drops the hour of a
// time with an offset, and reads this one as it is.
void put_utc_hour(std::string& out, int32_t year, int32_t day, int32_t hour, int32_t itzon);

// ---- reading the tidy outputs back (combine) ----

// A float as put_shortest writes it (or any decimal text std::from_chars
// takes, nan and inf too), read to the nearest 32-bit float: the shortest
// digits give back exactly the value written. False on other text.
bool read_shortest(std::string_view text, float& v);

// A time as put_iso_hour writes it: YYYY-MM-DDTHH:00 and an offset of whole
// hours. False unless every character is in place and the date is real in
// the tool's calendar; `day` is the day of the year.
bool read_iso_hour(std::string_view text, int32_t& year, int32_t& day, int32_t& hour,
                   int32_t& itzon);

// The fields of one CSV record (RFC 4180, the line without its line end):
// views into the line, or into `unquoted` for fields in double quotes (their
// inner quotes undoubled). False on a quote that does not close, or text
// after a closing quote.
bool split_csv_line(std::string_view line, std::vector<std::string_view>& fields,
                    std::string& unquoted);

}  // namespace vz
