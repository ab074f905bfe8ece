#include "obs/isd_readers.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/line_pipeline.h"
#include "core/missing.h"
#include "core/numbers.h"
#include "core/parallel.h"
#include "obs/row_reports.h"
#include "obs/table_readers.h"
#include "obs/tarne_section.h"

namespace vz {

namespace {

// The fields of the mandatory part that are read, by their columns (1-based).
enum Field : int {
  kUsaf = 0,
  kWban,
  kDate,
  kTime,
  kLatitude,
  kLongitude,
  kReportType,
  kDirection,
  kDirectionQuality,
  kTypeCode,
  kSpeed,
  kSpeedQuality,
  kTemperature,
  kTemperatureQuality,
  kDewPoint,
  kDewPointQuality,
  kFieldCount
};

struct Span {
  std::size_t first, width;
  const char* name;  // for messages
};

constexpr Span kSpans[kFieldCount] = {
    {5, 6, "USAF (columns 5-10)"},
    {11, 5, "WBAN (columns 11-15)"},
    {16, 8, "date (columns 16-23)"},
    {24, 4, "time (columns 24-27)"},
    {29, 6, "latitude (columns 29-34)"},
    {35, 7, "longitude (columns 35-41)"},
    {42, 5, "report type (columns 42-46)"},
    {61, 3, "wind direction (columns 61-63)"},
    {64, 1, "wind direction quality (column 64)"},
    {65, 1, "wind type code (column 65)"},
    {66, 4, "wind speed (columns 66-69)"},
    {70, 1, "wind speed quality (column 70)"},
    {88, 5, "temperature (columns 88-92)"},
    {93, 1, "temperature quality (column 93)"},
    {94, 5, "dew point (columns 94-98)"},
    {99, 1, "dew point quality (column 99)"}};

// The quantities whose values a quality code can leave out: their bits of
// RowLine::left_out (the order of kRowQuantities), which the collector counts
// and warns about at each file's end.
enum Checked : unsigned {
  kCheckedSpeed = 0,
  kCheckedDirection = 1,
  kCheckedTemperature = 2,
  kCheckedDewPoint = 3,
  kCheckedStationPressure = 5,
};

// The names of the MA1 group's fields for messages, after the mandatory part's.
const char* const kMa1Names[5] = {
    "MA1 group (after ADD)", "MA1 altimeter setting", "MA1 altimeter setting quality",
    "MA1 station pressure", "MA1 station pressure quality"};

const char* const kWhat = "ISD observation file";
const char* const kLiteWhat = "ISD-Lite observation file";

// An ISD quality code: 2, 3, 6 and 7 mark a value that failed a check.
bool failed_quality(char c) { return c == '2' || c == '3' || c == '6' || c == '7'; }
bool quality_code(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z'); }

}  // namespace

IsdMa1 read_isd_ma1(std::string_view line) {
  IsdMa1 m;
  if (line.size() <= 105) return m;
  std::string_view add = line.substr(105);
  if (add.substr(0, 3) != "ADD") return m;
  add.remove_prefix(3);
  // The additional data end where the remarks, the element quality data or
  // the original values begin (an MA1 after them is not the group). One
  // pass over the text: every record is searched.
  const auto section_at = [](std::string_view t, std::size_t k) {
    return (t[k] == 'R' && t[k + 1] == 'E' && t[k + 2] == 'M') ||
           (t[k] == 'E' && t[k + 1] == 'Q' && t[k + 2] == 'D') ||
           (t[k] == 'Q' && t[k + 1] == 'N' && t[k + 2] == 'N');
  };
  std::size_t at = 0;
  for (;; ++at) {
    if (at + 3 > add.size() || section_at(add, at)) return m;
    if (add[at] == 'M' && add[at + 1] == 'A' && add[at + 2] == '1') break;
  }
  std::string_view g = add.substr(at + 3);
  // The group's 12 characters, not what a section after it holds.
  for (std::size_t k = 0; k + 3 <= std::min<std::size_t>(g.size(), 12); ++k)
    if (section_at(g, k)) {
      g = g.substr(0, k);
      break;
    }
  const auto malformed = [&](int field, const char* why) {
    m.read = IsdMa1::Read::malformed;
    m.field = field;
    m.why = why;
    return m;
  };
  if (g.size() < 12) return malformed(0, "the group ends before its 12 characters");
  int32_t raw[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const std::string_view digits = g.substr(std::size_t(6 * k), 5);
    for (char c : digits) {
      if (!is_digit(c)) return malformed(1 + 2 * k, "not a number");
      raw[k] = raw[k] * 10 + (c - '0');
    }
    if (!quality_code(g[std::size_t(6 * k + 5)])) return malformed(2 + 2 * k, "not a quality code");
  }
  m.read = IsdMa1::Read::ok;
  if (raw[0] != 99999 && !failed_quality(g[5])) m.altimeter_hpa = float(raw[0]) / 10.0f;
  if (raw[1] != 99999) {
    if (failed_quality(g[11]))
      m.station_failed = true;
    else
      m.station_hpa = float(raw[1]) / 10.0f;
  }
  return m;
}

namespace {

struct IsdParser {
  using Result = RowLine;
  std::shared_ptr<const std::vector<std::string>> columns;  // the fields' names, for messages
  RowRules rules;

  // The text of field f; false with the row unread when the record ends before it.
  static bool text(std::string_view line, Field f, RowLine& r, std::string_view& out) {
    const Span& s = kSpans[f];
    if (line.size() < s.first - 1 + s.width)
      return unread_field(r, f, "the record ends before it");
    out = line.substr(s.first - 1, s.width);
    return true;
  }
  // A whole number of field f: an optional sign, then digits filling the field.
  static bool number(std::string_view line, Field f, RowLine& r, int32_t& out) {
    std::string_view t;
    if (!text(line, f, r, t)) return false;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
      negative = t.front() == '-';
      t.remove_prefix(1);
    }
    if (t.empty()) return unread_field(r, f, "not a number");
    int32_t v = 0;
    for (char c : t) {
      if (!is_digit(c)) return unread_field(r, f, "not a number");
      v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
  }
  // The quality code of field f: a digit or a capital letter.
  static bool quality(std::string_view line, Field f, RowLine& r, char& out) {
    std::string_view t;
    if (!text(line, f, r, t)) return false;
    if (!quality_code(t[0])) return unread_field(r, f, "not a quality code");
    out = t[0];
    return true;
  }
  // A value in tenths, missing at the missing mark, left out by a failed quality code.
  static bool tenths(std::string_view line, Field f, Field qf, int32_t missing_mark, RowLine& r,
                     RowLine& l, unsigned checked, float& out) {
    int32_t raw = 0;
    char q = '9';
    if (!number(line, f, r, raw) || !quality(line, qf, r, q)) return false;
    out = kMissing;
    if (raw == missing_mark) return true;
    if (failed_quality(q)) {
      l.left_out |= uint8_t(1u << checked);
      return true;
    }
    out = float(raw) / 10.0f;
    return true;
  }

  bool read(std::string_view line, RowLine& l);
  bool read_fields(std::string_view line, RowLine& l);
};

bool IsdParser::read(std::string_view line, RowLine& l) {
  if (trimmed(line).empty()) return true;  // skipped
  if (read_fields(line, l)) {
    l.kind = RowLine::Kind::report;
    rules.derive(l);
  }
  return true;
}

bool IsdParser::read_fields(std::string_view line, RowLine& l) {
  RowLine& r = l;
  std::string_view usaf, wban, type;
  if (!text(line, kUsaf, r, usaf) || !text(line, kWban, r, wban)) return false;
  char id[12];
  std::copy(usaf.begin(), usaf.end(), id);
  id[6] = '-';
  std::copy(wban.begin(), wban.end(), id + 7);
  set_station(r, std::string_view(id, 12));

  int32_t date = 0, hhmm = 0, lat = 0, lon = 0;
  if (!number(line, kDate, r, date) || !number(line, kTime, r, hhmm)) return false;
  r.year = date / 10000;
  r.month = date / 100 % 100;
  r.day = date % 100;
  if (!valid_monthday(r.year, r.month, r.day)) return unread_field(r, kDate, "not a valid date");
  if (hhmm / 100 > 23 || hhmm % 100 > 59) return unread_field(r, kTime, "not a valid time");
  r.minutes = hhmm / 100 * 60 + hhmm % 100;
  if (!number(line, kLatitude, r, lat) || !number(line, kLongitude, r, lon)) return false;
  if (lat == 99999) return unread_field(r, kLatitude, "missing");
  if (lon == 999999) return unread_field(r, kLongitude, "missing");
  r.lat = float(lat) / 1000.0f;
  r.lon = float(lon) / 1000.0f;

  // The day's and month's summaries carry no hourly values.
  if (!text(line, kReportType, r, type)) return false;
  const std::string_view kind = trimmed(type);
  if (kind == "SOD" || kind == "SOM") {
    r.kind = RowLine::Kind::skipped;
    return false;
  }

  RowValues& out = r.values;
  int32_t direction = 0;
  char direction_q = '9', code = '9';
  if (!number(line, kDirection, r, direction) || !quality(line, kDirectionQuality, r, direction_q))
    return false;
  std::string_view code_text;
  if (!text(line, kTypeCode, r, code_text)) return false;
  code = code_text[0];
  if (direction != 999) {
    if (failed_quality(direction_q))
      l.left_out |= uint8_t(1u << kCheckedDirection);
    else
      out.direction = float(direction);
  }
  if (!tenths(line, kSpeed, kSpeedQuality, 9999, r, l, kCheckedSpeed, out.speed)) return false;
  // A calm is stored as a speed of 0; a variable direction leaves the wind missing.
  if (code == 'C' && !(l.left_out & (1u << kCheckedSpeed))) out.speed = 0.0f;
  if (code == 'V') out.direction = kMissing;

  float tc = kMissing, td = kMissing;
  if (!tenths(line, kTemperature, kTemperatureQuality, 9999, r, l, kCheckedTemperature, tc) ||
      !tenths(line, kDewPoint, kDewPointQuality, 9999, r, l, kCheckedDewPoint, td))
    return false;
  if (tc != kMissing) out.kelvin = temperature_k(tc, 1);
  out.humidity = humidity_or_dewpoint(kMissing, tc, td);
  l.dew_c = td;

  const IsdMa1 ma1 = read_isd_ma1(line);
  if (ma1.read == IsdMa1::Read::malformed) return unread_field(r, kFieldCount + ma1.field, ma1.why);
  l.station_hpa = ma1.station_hpa;
  if (ma1.station_failed) l.left_out |= uint8_t(1u << kCheckedStationPressure);
  return true;
}

// ISD-Lite: blank-separated whole numbers; the fields read, in their order.
enum LiteField : int {
  kLiteYear = 0,
  kLiteMonth,
  kLiteDay,
  kLiteHour,
  kLiteTemperature,
  kLiteDewPoint,
  kLitePressure,
  kLiteDirection,
  kLiteSpeed,
  kLiteFieldCount
};
const char* const kLiteNames[kLiteFieldCount] = {
    "year (field 1)",        "month (field 2)",         "day (field 3)",
    "hour (field 4)",        "temperature (field 5)",   "dew point (field 6)",
    "sea-level pressure (field 7)", "wind direction (field 8)", "wind speed (field 9)"};
constexpr int32_t kLiteMissing = -9999;

// A station's position from the station list.
struct Position {
  float lat, lon;
};

// How the lines of one ISD-Lite file read: its station is the file's.
// Each file's station, by the file's place among the files.
struct LiteStation {
  std::string id;  // USAF-WBAN
  Position at;
};

// How the lines of the ISD-Lite files read: each file's station is its own.
struct LiteParser {
  using Result = RowLine;
  std::shared_ptr<const std::vector<std::string>> columns;  // the fields' names, for messages
  RowRules rules;
  const std::vector<LiteStation>* stations;  // made before the reading, then only read
  std::string_view id;                       // the station of the file being read
  Position at{0, 0};

  void begin_file(std::size_t file) {
    id = (*stations)[file].id;
    at = (*stations)[file].at;
  }
  bool read(std::string_view line, RowLine& l);
};

bool LiteParser::read(std::string_view line, RowLine& l) {
  RowLine& r = l;
  int32_t v[kLiteFieldCount];
  std::size_t p = 0;
  for (int k = 0; k < kLiteFieldCount; ++k) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p == line.size()) {
      if (k == 0) return true;  // a blank line: skipped
      unread_field(r, k, "missing (the line ends before it)");
      return true;
    }
    const std::size_t begin = p;
    while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
    if (!parse_int(line.substr(begin, p - begin), v[k])) {
      unread_field(r, k, "not a whole number");
      return true;
    }
  }
  set_station(r, id);
  r.year = v[kLiteYear];
  r.month = v[kLiteMonth];
  r.day = v[kLiteDay];
  if (!valid_monthday(r.year, r.month, r.day)) {
    unread_field(r, kLiteDay, "not a valid date");
    return true;
  }
  if (v[kLiteHour] < 0 || v[kLiteHour] > 23) {
    unread_field(r, kLiteHour, "not an hour of the day (0-23)");
    return true;
  }
  r.minutes = v[kLiteHour] * 60;
  r.lat = at.lat;
  r.lon = at.lon;
  RowValues& out = r.values;
  if (v[kLiteDirection] != kLiteMissing) out.direction = float(v[kLiteDirection]);
  if (v[kLiteSpeed] != kLiteMissing) out.speed = float(v[kLiteSpeed]) / 10.0f;
  const float tc = v[kLiteTemperature] == kLiteMissing ? kMissing : float(v[kLiteTemperature]) / 10.0f;
  const float td = v[kLiteDewPoint] == kLiteMissing ? kMissing : float(v[kLiteDewPoint]) / 10.0f;
  if (tc != kMissing) out.kelvin = temperature_k(tc, 1);
  out.humidity = humidity_or_dewpoint(kMissing, tc, td);
  r.dew_c = td;  // its sea-level pressure is no station pressure
  r.kind = RowLine::Kind::report;
  rules.derive(r);
  return true;
}

// The positions of isd-history.csv by USAF-WBAN; stations without a
// position are left out.
std::unordered_map<std::string, Position> read_station_list(TextFile& f) {
  const std::string where = "the ISD station list " + f.name() + ", line ";
  std::string_view line;
  TextFile::Status st = f.next(line);
  if (st == TextFile::Status::error) fail_io(f.name(), "read the header line");
  if (st == TextFile::Status::eof) refuse("the ISD station list " + f.name() + " is empty");
  std::vector<std::string_view> fields;
  std::string scratch;
  if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  if (!split_csv(line, ',', fields, scratch)) refuse(where + "1: a quote left open");
  const char* const names[4] = {"USAF", "WBAN", "LAT", "LON"};
  int at[4] = {-1, -1, -1, -1};
  for (std::size_t k = 0; k < fields.size(); ++k)
    for (int c = 0; c < 4; ++c)
      if (at[c] < 0 && trimmed(fields[k]) == names[c]) at[c] = int(k);
  std::size_t needed = 0;
  for (int c = 0; c < 4; ++c) {
    if (at[c] < 0) refuse(where + "1: no column " + names[c]);
    needed = std::max(needed, std::size_t(at[c]) + 1);
  }
  std::unordered_map<std::string, Position> out;
  long number = 1;
  while ((st = f.next(line)) == TextFile::Status::ok) {
    ++number;
    if (trimmed(line).empty()) continue;
    const std::string here = where + int_text(number);
    if (!split_csv(line, ',', fields, scratch)) refuse(here + ": a quote left open");
    if (fields.size() < needed)
      refuse(here + ": missing fields (the row has fewer fields than the header)");
    const std::string_view lat = trimmed(fields[std::size_t(at[2])]);
    const std::string_view lon = trimmed(fields[std::size_t(at[3])]);
    if (lat.empty() || lon.empty()) continue;  // a station of no known position
    Position p{0, 0};
    if (!parse_real(lat, 0, p.lat)) refuse(here + ", field LAT: not a number");
    if (!parse_real(lon, 0, p.lon)) refuse(here + ", field LON: not a number");
    out.emplace(std::string(trimmed(fields[std::size_t(at[0])])) + "-" +
                    std::string(trimmed(fields[std::size_t(at[1])])),
                p);
  }
  if (st == TextFile::Status::error) fail_io(f.name(), "read the station list");
  f.close();
  return out;
}

// The USAF-WBAN a file's name starts with (725030-14732-2008.gz).
std::string station_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() < 12 || base[6] != '-' || (base.size() > 12 && base[12] != '-' && base[12] != '.'))
    refuse("the " + std::string(kLiteWhat) + " " + path +
           ": its name does not start with the station's USAF-WBAN (as 725030-14732-2008)");
  return base.substr(0, 12);
}

}  // namespace

void readisd(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files) {
  const NameIndex requested = requested_names(general, sites);
  auto fields = std::make_shared<std::vector<std::string>>();
  for (const Span& s : kSpans) fields->emplace_back(s.name);
  for (const char* name : kMa1Names) fields->emplace_back(name);
  // One parser for every file: line 1 is a record like the others.
  ingest_row_files(con, warnings, general, sites, stat, files, kWhat, false,
                   IsdParser{fields, row_rules(general, domain, requested)},
                   [](TextFile&, std::string_view, IsdParser&) {});
}

void readisdlite(Console& con, Warnings& warnings, General& general, const Domain& domain,
                 SiteFields& sites, StatFields& stat, TextFile& station_list,
                 const std::vector<TextFile*>& files) {
  const std::unordered_map<std::string, Position> positions = read_station_list(station_list);
  // A file is one station, known from its name before any is read.
  std::vector<LiteStation> stations;
  for (TextFile* f : files) {
    const std::string id = station_of(f->name());
    const auto found = positions.find(id);
    if (found == positions.end())
      refuse("the " + std::string(kLiteWhat) + " " + f->name() + ": its station " + id +
             " has no position in the station list " + station_list.name());
    stations.push_back({id, found->second});
  }
  const NameIndex requested = requested_names(general, sites);
  const auto fields =
      std::make_shared<const std::vector<std::string>>(kLiteNames, kLiteNames + kLiteFieldCount);
  ingest_row_files(con, warnings, general, sites, stat, files, kLiteWhat, false,
                   LiteParser{fields, row_rules(general, domain, requested), &stations, {}, {0, 0}},
                   [](TextFile&, std::string_view, LiteParser&) {}, true);
}

}  // namespace vz
