#include "obs/ascii_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/free_reader.h"
#include "obs/grid_position.h"
#include "obs/local_time.h"
#include "obs/plausibility.h"
#include "obs/wind.h"

namespace vz {

namespace {

constexpr int32_t kMarker = 999999;
constexpr std::size_t kLineWidth = 200;
constexpr std::size_t kVarLineWidth = 40;
constexpr int64_t kScanListBound = 100000;

const char* const kVarNames[kObsVarCount] = {"WINDSPEED", "WIND_DIRECTION", "TEMPERATURE",
                                             "MIX_RATIO", "DEWPOINT",       "REL_HUMIDITY",
                                             "STN_PRES"};
// The units each variable allows; a cell's position is its unit code, and an
// empty units text takes the first empty cell.
const char* const kUnitCells[kObsVarCount][4] = {
    {"m/s", "knots", "mph", "km/hr"}, {"deg", "", "", ""}, {"C", "F", "K", ""},
    {"g/g", "kg/kg", "g/kg", ""},     {"C", "F", "K", ""}, {"%", "fraction", "", ""},
    {"Pa", "mb", "in", ""}};

// The first n characters of s (all of a shorter s).
std::string_view cut(std::string_view s, std::size_t n) {
  return s.substr(0, std::min(n, s.size()));
}

// "what at line N" for a read-failure diagnostic.
std::string at_line(std::string_view what, long line_number) {
  std::string n = fmt_int(line_number, 20);
  std::string s(what);
  s += " at line ";
  s += n.substr(n.find_first_not_of(' '));
  return s;
}

// A list-directed read from the file goes on to the next lines.
bool next_file_line(void* file, std::string_view& line) {
  TextFile* f = static_cast<TextFile*>(file);
  if (f->next(line) != TextFile::Status::ok) return false;
  line = cut(line, kLineWidth);
  return true;
}

// The text from the first non-blank character after the line's first blank,
// as a value of 20 characters; all blanks when there is none.
std::string units_text(std::string_view line) {
  std::size_t p = line.find(' ');
  if (p != std::string_view::npos) p = line.find_first_not_of(' ', p);
  if (p == std::string_view::npos) return std::string(20, ' ');
  return fixed_text(line.substr(p), 20);
}

// The variable a name stands for, -1 for a name the reader does not know.
int variable_of(std::string_view name) {
  for (int k = 0; k < kObsVarCount; ++k)
    if (same_text(name, kVarNames[k])) return k;
  return -1;
}

// The unit code of a units text for a variable, 0 when it is not allowed.
int unit_code(int var, std::string_view units) {
  for (int j = 0; j < 4; ++j)
    if (same_text(units, kUnitCells[var][j])) return j + 1;
  return 0;
}

void apply_dependencies(Console& con, ObsSection& section) {
  auto& f = section.ifound;
  if (f[kWindSpeed] == 0 && f[kWindDirection] == 0) con.write({"WINDS WILL NOT BE PROCESSED"});
  if (f[kWindSpeed] != 0 && f[kWindDirection] == 0) {
    f[kWindSpeed] = 0;
    con.write({"Wind speed requires direction"});
    con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kWindDirection] != 0 && f[kWindSpeed] == 0) {
    f[kWindDirection] = 0;
    con.write({"Wind direction requires speed"});
    con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kTemperature] == 0) con.write({"TEMPERATURE WILL NOT BE PROCESSED"});
  if (f[kMixRatio] == 0 && f[kDewpoint] == 0 && f[kRelHumidity] == 0)
    con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  if (f[kRelHumidity] == 0 && f[kDewpoint] != 0 && f[kStnPres] == 0) {
    f[kDewpoint] = 0;
    con.write({"Dewpoint requires station pressure"});
    con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  }
}

float speed_ms(float v, int32_t code) {
  switch (code) {
    case 2: return v * 0.5144444f;
    case 3: return v * 0.44704f;
    case 4: return v * 0.2777778f;
    default: return v;
  }
}

float temperature_k(float v, int32_t code) {
  switch (code) {
    case 1: return v + 273.15f;
    case 2: return (v - 32.0f) * 5.0f * 0.11111111f + 273.15f;
    default: return v;
  }
}

float humidity_percent(float v, int32_t code) { return code == 2 ? v * 100.0f : v; }

[[noreturn]] void no_sites_found(Console& con) {
  con.write({"No OBS sites found, STOPPING"});
  stop_plain();
}

// The file read line by line, with everything both passes keep from line to
// line. The values of a data line persist, even from one pass to the next: a
// null value in the file keeps the one of the line before.
struct ObsLines {
  ObsLines(Console& c, Warnings& w, const General& g, const Domain& d, StatFields& st,
           TextFile& f)
      : con(c), warnings(w), general(g), domain(d), stat(st), file(f), place(d) {}
  Console& con;
  Warnings& warnings;
  const General& general;
  const Domain& domain;
  StatFields& stat;
  TextFile& file;
  ObsSection section;
  bool have_section = false;  // a header has been met in this pass

  int32_t first_value = 0;  // the marker or the year, read on its own first
  int32_t year = 0, month = 0, day = 0, hhmm = 0;  // UTC date and time of the data line
  std::string name = std::string(15, ' ');
  float lat = 0.0f, lon = 0.0f;  // degrees north and east
  std::vector<float> values;     // the section's values 1..nval at [0..nval-1]

  int64_t last_stamp = 0;                  // local stamp of the last line in the period
  int32_t hour_index = 0, day_index = 0;   // store indices of last_stamp

  // For the warning about a file without data in the period, counted per pass.
  long data_lines = 0;       // data lines read
  long lines_in_period = 0;  // of them, those inside the period
  int64_t first_stamp = 0;   // local stamp of the first data line
  BoundsTally bounds;        // filling pass: values outside physical bounds

  NameIndex requested;  // the listed stations, when general lists them
  GridPlacement place;  // the grid position of a latitude and longitude
  GridPos pos{0.0f, 0.0f};  // where the current line's station lies on the grid
  const float degrees_per_radian = deg_per_rad();

  void read_data(std::string_view line) {
    float elevation = 0.0f;  // read past: nothing uses it
    int32_t flag = 0;        // read past: nothing uses the flags
    FreeReader r(line);
    bool ok = r.read(year) && r.read(month) && r.read(day) && r.read(hhmm) &&
              r.read_text(name, 15) && r.read(lat) && r.read(lon) && r.read(elevation);
    for (int32_t k = 0; ok && k < section.nval; ++k)
      ok = r.read(values[std::size_t(k)]) && r.read(flag);
    if (!ok) fail_io(file.name(), at_line("read observation data line", file.line_number()));
  }

  // Advances to the next line that the pass uses; false when the pass ends
  // (end of file, or a line after the period).
  bool next_line_in_use(bool filling) {
    const General& g = general;
    std::string_view raw;
    for (;;) {
      TextFile::Status status = file.next(raw);
      if (status == TextFile::Status::eof) return false;
      if (status != TextFile::Status::ok) fail_io(file.name(), "read observation line");
      const std::string_view line = cut(raw, kLineWidth);
      {
        FreeReader r(line);
        if (!r.read(first_value))
          fail_io(file.name(), at_line("read first value", file.line_number()));
      }
      if (first_value == kMarker) {
        header(con, file, section);
        have_section = true;
        const std::size_t n = std::size_t(std::max<int32_t>(section.nval, 0));
        if (values.size() < n) values.resize(n, 0.0f);
        continue;
      }
      if (!have_section) {
        con.write({"Data line before the first section header, line",
                   int32_t(file.line_number())});
        stop_plain();
      }
      read_data(line);

      const ObsTime t = obs_local_time(year, month, day, hhmm / 100, g.itzon);
      if (++data_lines == 1) first_stamp = t.stamp;
      if (t.stamp < g.ibegdat) continue;
      if (t.stamp > g.ienddat) return false;
      ++lines_in_period;
      if (t.stamp != last_stamp) {
        last_stamp = t.stamp;
        day_index = t.day - g.ibegday + 1;
        hour_index = t.hour + 1;
        con.write({filling ? "Found OBS day/hour:" : "Prefound OBS day/hour:", t.day, t.hour,
                   day_index, hour_index});
      }

      if (stations_listed(g) && requested.find(name) == 0) continue;
      pos = place.at(lat, lon);
      // A listed station is kept wherever it lies; without a list the box decides.
      if (!stations_listed(g) && !inside_box(g, pos)) continue;
      return true;
    }
  }

  // The current line's values, converted, at the site's hour of the store:
  // all four are written, missing where the line lacks them.
  void store_values(int site) {
    float speed = kMissing, direction = kMissing, kelvin = kMissing, humidity = kMissing;
    const auto& column = section.ifound;
    const auto when = [this] {
      return utc_text(year, month, day, hhmm) + ", line " + int_text(file.line_number()) +
             " of " + file.name();
    };
    if (column[kWindSpeed] != 0 && column[kWindDirection] != 0) {
      const float s = values[std::size_t(column[kWindSpeed] - 1)];
      const float d = values[std::size_t(column[kWindDirection] - 1)];
      if (s != kMissing)
        bounds.check(site, Observed::speed, speed_ms(s, section.vunits[kWindSpeed]), when);
      if (d != kMissing) bounds.check(site, Observed::direction, d, when);
      if (s != kMissing && d != kMissing) {
        speed = speed_ms(s, section.vunits[kWindSpeed]);
        direction = d;
      }
    }
    if (column[kTemperature] != 0) {
      const float v = values[std::size_t(column[kTemperature] - 1)];
      if (v != kMissing) {
        kelvin = temperature_k(v, section.vunits[kTemperature]);
        bounds.check(site, Observed::temperature, kelvin, when);
      }
    }
    if (column[kRelHumidity] != 0) {
      const float v = values[std::size_t(column[kRelHumidity] - 1)];
      if (v != kMissing) {
        humidity = humidity_percent(v, section.vunits[kRelHumidity]);
        bounds.check(site, Observed::humidity, humidity, when);
      }
    }
    float u = kMissing, v = kMissing;
    if (speed != kMissing && direction != kMissing) {
      const float angle = grid_direction(direction, lat, lon, domain) / degrees_per_radian;
      u = -speed * std::sin(angle);
      v = -speed * std::cos(angle);
    }
    if (!store_has(stat, site, hour_index, day_index)) return;
    stat.uobs(site, hour_index, day_index) = u;
    stat.vobs(site, hour_index, day_index) = v;
    stat.tobs(site, hour_index, day_index) = kelvin;
    stat.qobs(site, hour_index, day_index) = humidity;
  }
};

// The counting pass: the distinct names of the lines in use. Whenever they
// outgrow the site list, the list doubles and the pass starts again from the
// top of the file.
int32_t count_sites(ObsLines& lines, int initial_capacity) {
  int64_t capacity = std::clamp(initial_capacity, 1, 1 << 29);
  for (;;) {
    NameIndex seen;
    int32_t count = 0;
    bool overflowed = false;
    lines.last_stamp = 0;
    lines.data_lines = lines.lines_in_period = 0;
    lines.have_section = false;
    while (lines.next_line_in_use(false)) {
      if (seen.find(lines.name) != 0) continue;
      ++count;
      if (count > capacity) {
        overflowed = true;
        break;
      }
      seen.add(lines.name, count);
      lines.con.write({"****PREFOUND:", count, " ", lines.name});
    }
    if (!overflowed) return count;
    capacity *= 2;
    lines.con.write({"Increasing internal site list sizes ", int32_t(capacity)});
    if (capacity > kScanListBound) {
      lines.con.write({"Internal site list exceeded bounds "});
      stop_plain();
    }
    lines.file.rewind();
  }
}

// A file that is empty, or whose lines all lie outside the period, gives no
// observation at all: most often a wrong file, period or time zone.
void warn_no_data(const ObsLines& lines) {
  const General& g = lines.general;
  const std::string file = "the observation file " + lines.file.name();
  if (lines.file.line_number() == 0) {
    lines.warnings.warn(kWarnNoData, file + " is empty");
  } else if (lines.data_lines == 0) {
    lines.warnings.warn(kWarnNoData, file + " has no data line");
  } else if (lines.lines_in_period == 0) {
    lines.warnings.warn(kWarnNoData,
                        file + " has no data line inside the period (" + int_text(g.ibegdat) +
                            " to " + int_text(g.ienddat) +
                            ", local standard time); its first data line is at local " +
                            int_text(lines.first_stamp) + " with the time zone " +
                            int_text(g.itzon));
  }
}

// Listed stations that no line of the period names.
void warn_unseen_listed(const ObsLines& lines, const NameIndex& seen, const SiteFields& sites) {
  NameIndex warned;
  for (int i = 1; i <= listed_count(lines.general); ++i) {
    const std::string& name = sites.insite[std::size_t(i - 1)];
    if (seen.find(name) != 0 || warned.find(name) != 0) continue;
    warned.add(name, i);
    lines.warnings.warn(kWarnListed, "the listed station " +
                                         name.substr(0, std::size_t(istrln(name))) +
                                         " has no line in the period in " + lines.file.name() +
                                         " (station names match case-sensitively)");
  }
}

}  // namespace

void header(Console& con, TextFile& obsfile, ObsSection& section) {
  section.ifound.fill(0);
  section.vunits.fill(0);
  const std::string_view count_line = cut(obsfile.require("section variable count"), kLineWidth);
  FreeReader count_reader(count_line, next_file_line, &obsfile);
  if (!count_reader.read(section.nval))
    fail_io(obsfile.name(), at_line("read section variable count", obsfile.line_number()));
  con.write(std::initializer_list<Item>{});
  con.write({"New OBS file section found"});
  con.write({"Number of variables on file: ", section.nval});

  std::string name(20, ' ');
  for (int32_t n = 1; n <= section.nval; ++n) {
    const std::string_view line = cut(obsfile.require("section variable line"), kVarLineWidth);
    FreeReader r(line);
    if (!r.read_text(name, 20))
      fail_io(obsfile.name(), at_line("read variable name", obsfile.line_number()));
    const std::string units = units_text(line);
    const int var = variable_of(name);
    if (var < 0) continue;
    section.ifound[std::size_t(var)] = n;
    const int code = unit_code(var, units);
    if (code == 0) {
      con.write({"Units not allowed"});
      con.write({"Parameter: ", name});
      con.write({"    Units: ", units});
      stop_plain();
    }
    section.vunits[std::size_t(var)] = code;
    con.write({"Found Parameter: ", name});
    con.write({"          Units: ", units});
  }
  apply_dependencies(con, section);
}

void readasc(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, TextFile& obsfile, int initial_capacity) {
  ObsLines lines(con, warnings, general, domain, stat, obsfile);
  lines.requested = requested_names(general, sites);

  const int32_t count = count_sites(lines, initial_capacity);
  warn_no_data(lines);
  if (count == 0) {
    warn_unseen_listed(lines, NameIndex(), sites);
    no_sites_found(con);
  }
  con.write({"Station Scan found ", count, " stations "});
  alloc_site(sites, count);
  alloc_stat(stat, count, general.mxhr, general.nday, kMissing);
  general.nsite = 0;
  obsfile.rewind();

  // The filling pass. The last stamp carries over from the counting pass.
  NameIndex known;
  lines.have_section = false;
  while (lines.next_line_in_use(true)) {
    int site = known.find(lines.name);
    if (site == 0) {
      site = append_site(con, general, sites, lines.name, lines.pos, lines.lat, lines.lon);
      known.add(lines.name, site);
      con.write({"****FOUND:", site, " ", sites.namsit(site)});
    }
    lines.store_values(site);
  }
  lines.bounds.report(sites, warnings,
                      "check the order and units of the variable lines of its section");
  warn_unseen_listed(lines, known, sites);
  if (general.nsite == 0) no_sites_found(con);
}

}  // namespace vz
