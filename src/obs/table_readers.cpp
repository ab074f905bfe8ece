/*
 * Turns rows of three kinds of delimited tables into station reports through one parser.
 * read_tables hands ingest_row_files a TableParser and a callback; the callback runs
 * read_table_header, which maps header names to column positions and unit codes, and
 * TableParser::read then uses that map on the rows. The header must therefore be read before any
 * row. Both steps split their text with split_csv, whose fields are views into the line or a
 * scratch string, so they last only until the next split.
 */
#include "obs/table_readers.h"

#include <array>
#include <memory>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/calendar.h"
#include "core/numbers.h"
#include "obs/row_reports.h"
#include "obs/tarne_section.h"

namespace vz {

namespace {

// The columns a table is read by.
enum Column : int {
  // The order matters: the name and unit tables below are indexed by it, columns from kLatitude on
  // are read as numbers, and those from kSpeed on carry a unit and a bit in left_out.
  kStation = 0,
  kTime,
  kLatitude,
  kLongitude,
  kSpeed,
  kDirection,
  kTemperatureC,
  kDewPoint,
  kHumidity,
  kPressure,
  kColumnCount
};

// Our CSV's names, and the units each value column allows: a unit's
// position is TARNE's unit code (tarne_section.h) for the same quantity.
const char* const kCsvNames[kColumnCount] = {
    "station",     "time",      "latitude",          "longitude",       "wind_speed",
    "wind_direction", "temperature", "dew_point", "relative_humidity", "station_pressure"};
// Rows with fewer than four units are filled up with null pointers, which end the search in
// read_table_header; the pressure row is full and ends at the bound of 4.
const char* const kCsvUnits[kColumnCount][4] = {
    {}, {}, {}, {}, {"m/s", "knots", "mph", "km/hr"}, {"deg"}, {"C", "F", "K"}, {"C", "F", "K"},
    {"%", "fraction"}, {"hPa", "mb", "Pa", "inHg"}};
// The ASOS download's names, and their units as codes of the same tables.
const char* const kAsosNames[kColumnCount] = {"station", "valid", "lat",  "lon",  "sknt",
                                              "drct",    "tmpf",  "dwpf", "relh", ""};
// A code is the position in kCsvUnits plus one: 2 is knots for the speed and F for the
// temperatures, 1 is % for the humidity. The pressure has no name in this table, so its 0 is not
// used.
constexpr int32_t kAsosUnits[kColumnCount] = {0, 0, 0, 0, 2, 1, 2, 2, 1, 0};
// GHCNh's names (matched whatever their case), its units, and its time,
// given in five columns.
const char* const kGhcnhNames[kColumnCount] = {
    "station_id",  "",           "latitude",              "longitude",         "wind_speed",
    "wind_direction", "temperature", "dew_point_temperature", "relative_humidity",
    "station_level_pressure"};
constexpr int32_t kGhcnhUnits[kColumnCount] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
// In the order of TableParser::clock, which clock_time reads by position.
const char* const kGhcnhClock[5] = {"year", "month", "day", "hour", "minute"};
constexpr std::string_view kQualitySuffix = "_quality_code";

enum class Table { csv, asos, ghcnh };

// A station pressure in the units of code (kCsvUnits' order: 1 hPa, 2 mb,
// 3 Pa, 4 inHg) in hPa.
float pressure_hpa(float v, int32_t code) {
  // Codes 1 and 2 are the same size and fall to the default. 101325 Pa gives 1013.25 hPa, and
  // 29.92 inHg about 1013.2 hPa.
  switch (code) {
    case 3: return v * 0.01f;
    case 4: return v * 33.863886f;
    default: return v;
  }
}

// Changes only the ASCII letters, whatever the locale; other bytes stay as they are.
std::string lower_case(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return l;
}

// A GHCNh value is kept with no quality code or one of the ISD pass codes.
bool passes(std::string_view code) {
  return code.empty() || code == "0" || code == "1" || code == "4" || code == "5" || code == "9";
}

// How the rows of one file read: the columns found in its header.
struct TableParser {
  using Result = RowLine;
  std::shared_ptr<const std::vector<std::string>> columns;  // the header's names
  RowRules rules;
  Table table = Table::csv;
  // The zeros set here would name the first column; read_table_header replaces them by -1 for what
  // the header lacks, which value relies on.
  std::array<int, kColumnCount> at{};       // column of each, -1 when absent
  std::array<int32_t, kColumnCount> unit{};  // its unit code
  std::array<int, kColumnCount> quality{};   // GHCNh: column of its quality code, -1 for none
  std::array<int, 5> clock{};                // GHCNh: columns of year, month, day, hour, minute
  std::size_t needed = 0;                    // fields a row must have
  // Kept between rows so that their memory is used again; fields may point into scratch.
  std::vector<std::string_view> fields;
  std::string scratch;

  bool missing(std::string_view t) const {
    if (t.empty()) return true;
    if (table == Table::asos) return t == "M" || t == "T";  // T, a trace, is no value here
    return t == "NA" || t == "NaN";
  }
  // The value of column c: kMissing when the table lacks it or the row leaves it out.
  bool value(RowLine& r, int c, float& v) const {
    // An absent column, an empty field and a missing mark all give true with kMissing, so the
    // caller tells them from a number by the value alone.
    v = kMissing;
    if (at[c] < 0) return true;
    const std::string_view t = trimmed(fields[std::size_t(at[c])]);
    if (missing(t)) return true;
    if (!parse_real(t, 0, v)) return unread_field(r, at[c], "not a number");
    // The number is parsed before its code is looked at, so text that is no number is reported
    // even where the code would have dropped the value.
    if (quality[c] >= 0 && !passes(trimmed(fields[std::size_t(quality[c])]))) {
      v = kMissing;
      // Bits count from kSpeed: wind speed is bit 0 and temperature bit 2, so a temperature left
      // out adds 4.
      r.left_out |= uint8_t(1u << unsigned(c - kSpeed));
    }
    return true;
  }
  // GHCNh's time, from its five columns.
  bool clock_time(RowLine& r) const {
    int32_t v[5];
    for (int k = 0; k < 5; ++k)
      if (!parse_int(trimmed(fields[std::size_t(clock[k])]), v[k]))
        return unread_field(r, clock[k], "not a whole number");
    // A bad date is reported at the day column, since year, month and day are judged together.
    if (!valid_monthday(v[0], v[1], v[2])) return unread_field(r, clock[2], "not a valid date");
    if (v[3] < 0 || v[3] > 23) return unread_field(r, clock[3], "not an hour 0-23");
    if (v[4] < 0 || v[4] > 59) return unread_field(r, clock[4], "not a minute 0-59");
    r.year = v[0], r.month = v[1], r.day = v[2];
    // Minutes since midnight: 13:45 gives 13 * 60 + 45 = 825.
    r.minutes = v[3] * 60 + v[4];
    return true;
  }
  bool read(std::string_view line, RowLine& r);
};

// Returns true on every path: a row that cannot be used is noted in r through unread_field, and
// only a row that reaches the end becomes a report.
bool TableParser::read(std::string_view line, RowLine& r) {
  if (trimmed(line).empty()) return true;  // skipped
  if (!split_csv(line, table == Table::ghcnh ? '|' : ',', fields, scratch)) {
    // split_csv adds the unfinished field before it gives up, so the last index is the field with
    // the open quote.
    unread_field(r, int(fields.size()) - 1, "a quote left open");
    return true;
  }
  // The indexing below has no bounds checks of its own; this test keeps each mapped column within
  // the row. A row may still be shorter than the header if it lacks only columns nobody reads.
  if (fields.size() < needed) {
    unread_field(r, int(fields.size()), "missing (the row has fewer fields than the header)");
    return true;
  }
  const std::string_view id = trimmed(fields[std::size_t(at[kStation])]);
  // The comma operator drops unread_field's result so that the row still returns true; the returns
  // below do the same.
  if (missing(id)) return unread_field(r, at[kStation], "no station id"), true;
  set_station(r, id);
  const char* why = "";
  if (table == Table::ghcnh) {
    if (!clock_time(r)) return true;
  } else if (!read_iso_time(trimmed(fields[std::size_t(at[kTime])]), table == Table::csv,
                            r.year, r.month, r.day, r.minutes, why)) {
    return unread_field(r, at[kTime], why), true;
  }
  float v[kColumnCount];
  // The first field that does not read ends the row, so one bad number discards its other values
  // too.
  for (int c = kLatitude; c < kColumnCount; ++c)
    if (!value(r, c, v[c])) return true;
  // Unlike the weather values, the position may not be left out: without it the row gives no
  // report.
  if (v[kLatitude] == kMissing) return unread_field(r, at[kLatitude], "missing"), true;
  if (v[kLongitude] == kMissing) return unread_field(r, at[kLongitude], "missing"), true;
  r.lat = v[kLatitude];
  r.lon = v[kLongitude];
  RowValues& out = r.values;
  if (v[kSpeed] != kMissing) out.speed = speed_ms(v[kSpeed], unit[kSpeed]);
  // Direction has a single unit, so it is copied unconverted, kMissing included.
  out.direction = v[kDirection];
  if (v[kTemperatureC] != kMissing)
    out.kelvin = temperature_k(v[kTemperatureC], unit[kTemperatureC]);
  // Humidity, temperature and dew point are brought to percent and Celsius first, with kMissing
  // kept out of the conversions, which would turn it into an ordinary looking number.
  float own = kMissing;
  if (v[kHumidity] != kMissing) own = humidity_percent(v[kHumidity], unit[kHumidity]);
  const float tc = v[kTemperatureC] == kMissing ? kMissing : temperature_c(v[kTemperatureC], unit[kTemperatureC]);
  const float td = v[kDewPoint] == kMissing ? kMissing : temperature_c(v[kDewPoint], unit[kDewPoint]);
  out.humidity = humidity_or_dewpoint(own, tc, td);
  r.dew_c = td;
  if (v[kPressure] != kMissing) r.station_hpa = pressure_hpa(v[kPressure], unit[kPressure]);
  // Set only once position and values are in place, and before the rules work on the finished row.
  r.kind = RowLine::Kind::report;
  rules.derive(r);
  return true;
}

const char* const* known_names(Table table) {
  return table == Table::csv ? kCsvNames : table == Table::asos ? kAsosNames : kGhcnhNames;
}

// Sets the parser for a file's rows from its header line; a header the run
// cannot take is refused, naming the file and the column.
void read_table_header(TableParser& p, const std::string& what, TextFile& f,
                       std::string_view header) {
  const Table table = p.table;
  p.needed = 0;
  // Clears what an earlier header may have left, so that no column of one file is used for the
  // rows of another.
  p.at.fill(-1);
  p.quality.fill(-1);
  p.clock.fill(-1);
  p.unit.fill(0);
  std::vector<std::string_view> fields;
  std::string scratch;
  const std::string where = "the " + what + " " + f.name() + ", line 1";
  // A UTF-8 byte order mark would otherwise stick to the first name and keep it from matching.
  if (header.size() >= 3 && header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
  if (!split_csv(header, table == Table::ghcnh ? '|' : ',', fields, scratch))
    refuse(where + ": a quote left open");
  auto names = std::make_shared<std::vector<std::string>>();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string_view name = trimmed(fields[k]);
    names->emplace_back(name);
    std::string_view base = name, unit;
    const std::size_t open = name.find('[');
    if (table == Table::csv && open != std::string_view::npos) {
      if (name.back() != ']') refuse(where + ": the column " + std::string(name) + " has no closing ]");
      base = name.substr(0, open);
      // For temperature[C], open is 11 and the size 14, so the unit is the 14 - 11 - 2 = 1
      // character from position 12: C.
      unit = name.substr(open + 1, name.size() - open - 2);
    }
    if (table == Table::ghcnh) {
      const std::string l = lower_case(name);
      for (int j = 0; j < 5; ++j)
        if (l == kGhcnhClock[j]) p.clock[j] = int(k);
    }
    const char* const* known = known_names(table);
    // Only GHCNh names are folded to lower case; CSV names are matched exactly without their unit,
    // ASOS names exactly as they stand.
    const std::string matched = table == Table::ghcnh ? lower_case(name) : std::string(base);
    for (int c = 0; c < kColumnCount; ++c) {
      // An empty known name means the table has no such column; without this test a blank header
      // field would match it.
      if (known[c][0] == '\0') continue;
      if (table == Table::ghcnh && matched == known[c] + std::string(kQualitySuffix)) {
        p.quality[c] = int(k);
        continue;
      }
      // A column that matches no known name is passed over, so a table may carry others.
      if (matched != known[c]) continue;
      if (p.at[c] >= 0) refuse(where + ": the column " + std::string(base) + " is named twice");
      p.at[c] = int(k);
      if (table == Table::asos) {
        p.unit[c] = kAsosUnits[c];
      } else if (table == Table::ghcnh) {
        p.unit[c] = kGhcnhUnits[c];
      } else if (c >= kSpeed) {
        // A silent unit is how Fahrenheit becomes Celsius.
        std::string allowed;
        for (int j = 0; j < 4 && kCsvUnits[c][j] != nullptr; ++j) {
          // Stores the position plus one, so knots gives 2 and 0 is left to mean that no unit
          // matched. The loop runs on after a match because the messages below need the whole
          // list.
          if (unit == kCsvUnits[c][j]) p.unit[c] = j + 1;
          allowed += std::string(j == 0 ? "" : ", ") + kCsvUnits[c][j];
        }
        if (open == std::string_view::npos)
          refuse(where + ": the column " + std::string(name) +
                 " has no unit in brackets (one of " + allowed + ")");
        if (p.unit[c] == 0)
          refuse(where + ": the column " + std::string(name) + " has a unit other than " +
                 allowed);
      }
    }
  }
  // Station, time, latitude and longitude are required and the values optional; GHCNh's time is
  // checked through its five clock columns instead.
  for (int c = kStation; c <= kLongitude; ++c) {
    if (table == Table::ghcnh && c == kTime) continue;
    if (p.at[c] < 0) refuse(where + ": no column " + std::string(known_names(table)[c]));
  }
  for (int k = 0; table == Table::ghcnh && k < 5; ++k)
    if (p.clock[k] < 0) refuse(where + ": no column " + std::string(kGhcnhClock[k]));
  // An absent column is -1 and adds 0. If the furthest column used is at 7, a row needs 8 fields.
  for (int c = 0; c < kColumnCount; ++c) {
    p.needed = std::max(p.needed, std::size_t(p.at[c] + 1));
    p.needed = std::max(p.needed, std::size_t(p.quality[c] + 1));
  }
  for (int k = 0; k < 5; ++k) p.needed = std::max(p.needed, std::size_t(p.clock[k] + 1));
  p.columns = std::move(names);
}

void read_tables(Table table, Console& con, Warnings& warnings, General& general,
                 const Domain& domain, SiteFields& sites, StatFields& stat,
                 const std::vector<TextFile*>& files) {
  const std::string what = table == Table::csv    ? "CSV observation file"
                           : table == Table::asos ? "ASOS observation file"
                                                  : "GHCNh observation file";
  const NameIndex requested = requested_names(general, sites);
  const RowRules rules = row_rules(general, domain, requested);
  // The parser starts with no columns and is of use only after the callback has fitted it to a
  // header.
  ingest_row_files(con, warnings, general, sites, stat, files, what, true,
                   TableParser{nullptr, rules, table, {}, {}, {}, {}, 0, {}, {}},
                   [&](TextFile& f, std::string_view header, TableParser& parser) {
                     read_table_header(parser, what, f, header);
                   });
}

}  // namespace

bool split_csv(std::string_view line, char sep, std::vector<std::string_view>& fields,
               std::string& scratch) {
  fields.clear();
  scratch.clear();
  scratch.reserve(line.size());  // never moves: the views into it stay valid
  std::size_t p = 0;
  for (;;) {
    // A quote opens a quoted field only as its first character; later in a field it is ordinary
    // text.
    if (p < line.size() && line[p] == '"') {
      const std::size_t begin = scratch.size();
      bool doubled = false;
      std::size_t q = p + 1, start = q;
      for (;;) {
        const std::size_t close = line.find('"', q);
        if (close == std::string_view::npos) {
          // The rest of the line is still added, so that the caller can tell which field was left
          // open.
          fields.push_back(line.substr(start));
          return false;
        }
        if (close + 1 < line.size() && line[close + 1] == '"') {
          doubled = true;
          // Copies up to and including the first quote of the pair and skips the second: "a""b"
          // puts a" here and b at the closing quote, giving a"b. Dropping one quote of each pair
          // keeps scratch within the reserved length.
          scratch.append(line.substr(q, close + 1 - q));
          q = close + 2;
          continue;
        }
        if (doubled) {
          scratch.append(line.substr(q, close - q));
          // Starts at begin because scratch may already hold earlier fields of the same line.
          fields.push_back(std::string_view(scratch).substr(begin));
        } else {
          fields.push_back(line.substr(start, close - start));
        }
        p = close + 1;
        break;
      }
      // Text after the closing quote, up to the separator, is not part of the field.
      const std::size_t next = line.find(sep, p);
      if (next == std::string_view::npos) return true;
      p = next + 1;
      continue;
    }
    const std::size_t next = line.find(sep, p);
    // A separator at the end leaves p at the line's size and adds an empty last field: a,b, gives
    // three fields. An empty line gives one.
    if (next == std::string_view::npos) {
      fields.push_back(line.substr(p));
      return true;
    }
    fields.push_back(line.substr(p, next - p));
    p = next + 1;
  }
}

void readcsvobs(Console& con, Warnings& warnings, General& general, const Domain& domain,
                SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files) {
  read_tables(Table::csv, con, warnings, general, domain, sites, stat, files);
}

void readasos(Console& con, Warnings& warnings, General& general, const Domain& domain,
              SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files) {
  read_tables(Table::asos, con, warnings, general, domain, sites, stat, files);
}

void readghcnh(Console& con, Warnings& warnings, General& general, const Domain& domain,
               SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files) {
  read_tables(Table::ghcnh, con, warnings, general, domain, sites, stat, files);
}

}  // namespace vz
