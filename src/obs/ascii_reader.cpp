#include "obs/ascii_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "obs/grid_position.h"
#include "obs/local_time.h"
#include "obs/sites.h"
#include "obs/wind.h"
#include "stats/store.h"
#include "core/fields.h"
#include "core/free_reader.h"
#include "core/format.h"
#include "core/console.h"
#include "core/text_file.h"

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

std::string_view cut(std::string_view s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

void empty_line(Run& run) { run.con.write(std::initializer_list<Item>{}); }

// "what at line N" for a read-failure diagnostic.
std::string at_line(std::string_view what, long lineno) {
  std::string n = fmt_int(lineno, 20);
  std::string s(what);
  s += " at line ";
  s += n.substr(n.find_first_not_of(' '));
  return s;
}

// A list-directed read from the file goes on to the next lines.
bool next_file_line(void* ctx, std::string_view& line) {
  TextFile* f = static_cast<TextFile*>(ctx);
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

int var_of(std::string_view name) {
  for (int k = 0; k < kObsVarCount; ++k)
    if (same_text(name, kVarNames[k])) return k;
  return -1;
}

int unit_code(int var, std::string_view units) {
  for (int j = 0; j < 4; ++j)
    if (same_text(units, kUnitCells[var][j])) return j + 1;
  return 0;
}

void apply_dependencies(Run& run, ObsSection& sec) {
  auto& f = sec.ifound;
  if (f[kWindSpeed] == 0 && f[kWindDirection] == 0) run.con.write({"WINDS WILL NOT BE PROCESSED"});
  if (f[kWindSpeed] != 0 && f[kWindDirection] == 0) {
    f[kWindSpeed] = 0;
    run.con.write({"Wind speed requires direction"});
    run.con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kWindDirection] != 0 && f[kWindSpeed] == 0) {
    f[kWindDirection] = 0;
    run.con.write({"Wind direction requires speed"});
    run.con.write({"WINDS WILL NOT BE PROCESSED"});
  }
  if (f[kTemperature] == 0) run.con.write({"TEMPERATURE WILL NOT BE PROCESSED"});
  if (f[kMixRatio] == 0 && f[kDewpoint] == 0 && f[kRelHumidity] == 0)
    run.con.write({"HUMIDITY WILL NOT BE PROCESSED"});
  if (f[kRelHumidity] == 0 && f[kDewpoint] != 0 && f[kStnPres] == 0) {
    f[kDewpoint] = 0;
    run.con.write({"Dewpoint requires station pressure"});
    run.con.write({"HUMIDITY WILL NOT BE PROCESSED"});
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

// Everything one pass keeps from line to line. The values of a data line
// persist: a null value in the file keeps the one of the line before.
struct Reader {
  Reader(Run& r, TextFile& file) : run(r), f(file), place(r.domain) {}
  Run& run;
  TextFile& f;
  ObsSection sec;
  bool have_section = false;

  int32_t itest = 0, year = 0, month = 0, day = 0, hhmm = 0;
  std::string name = std::string(15, ' ');
  float lat = 0.0f, lon = 0.0f, elev = 0.0f;
  std::vector<float> val;
  std::vector<int32_t> flag;

  int64_t prev_stamp = 0;
  int32_t ihr = 0, iday = 0;  // hour and day index of prev_stamp

  NameIndex requested;
  GridPlacement place;
  GridPos pos{0.0f, 0.0f};

  void read_data(std::string_view line) {
    FreeReader r(line);
    bool ok = r.read(year) && r.read(month) && r.read(day) && r.read(hhmm) &&
              r.read_text(name, 15) && r.read(lat) && r.read(lon) && r.read(elev);
    for (int32_t k = 0; ok && k < sec.nval; ++k)
      ok = r.read(val[std::size_t(k)]) && r.read(flag[std::size_t(k)]);
    if (!ok) fail_io(f.name(), at_line("read observation data line", f.line_number()));
  }

  // Advances to the next line that the pass uses; false when the pass ends
  // (end of file, or a line after the period).
  bool next_used(bool filling) {
    const General& g = run.general;
    std::string_view raw;
    for (;;) {
      TextFile::Status st = f.next(raw);
      if (st == TextFile::Status::eof) return false;
      if (st != TextFile::Status::ok) fail_io(f.name(), "read observation line");
      const std::string_view line = cut(raw, kLineWidth);
      {
        FreeReader r(line);
        if (!r.read(itest)) fail_io(f.name(), at_line("read first value", f.line_number()));
      }
      if (itest == kMarker) {
        header(run, f, sec);
        have_section = true;
        const std::size_t n = std::size_t(std::max<int32_t>(sec.nval, 0));
        if (val.size() < n) {
          val.resize(n, 0.0f);
          flag.resize(n, 0);
        }
        continue;
      }
      if (!have_section) {
        run.con.write({"Data line before the first section header, line",
                       int32_t(f.line_number())});
        stop_plain();
      }
      read_data(line);

      const ObsTime t = obs_local_time(year, month, day, hhmm / 100, g.itzon);
      if (t.stamp < g.ibegdat) continue;
      if (t.stamp > g.ienddat) return false;
      if (t.stamp != prev_stamp) {
        prev_stamp = t.stamp;
        iday = t.day - g.ibegday + 1;
        ihr = t.hour + 1;
        run.con.write({filling ? "Found OBS day/hour:" : "Prefound OBS day/hour:", t.day, t.hour,
                       iday, ihr});
      }

      if (g.ninsite > 0) {
        if (requested.find(name) == 0) continue;
        pos = place.at(lat, lon);
      } else {
        pos = place.at(lat, lon);
        const bool inside = float(g.ibeg) <= pos.ri && pos.ri <= float(g.iend) &&
                            float(g.jbeg) <= pos.rj && pos.rj <= float(g.jend);
        if (!inside) continue;
      }
      return true;
    }
  }

  void store(int site, float dpr) {
    float spd = kMissing, dir = kMissing, tk = kMissing, rh = kMissing;
    const auto& col = sec.ifound;
    if (col[kWindSpeed] != 0 && col[kWindDirection] != 0) {
      const float s = val[std::size_t(col[kWindSpeed] - 1)];
      const float d = val[std::size_t(col[kWindDirection] - 1)];
      if (s != kMissing && d != kMissing) {
        spd = speed_ms(s, sec.vunits[kWindSpeed]);
        dir = d;
      }
    }
    if (col[kTemperature] != 0) {
      const float v = val[std::size_t(col[kTemperature] - 1)];
      if (v != kMissing) tk = temperature_k(v, sec.vunits[kTemperature]);
    }
    if (col[kRelHumidity] != 0) {
      const float v = val[std::size_t(col[kRelHumidity] - 1)];
      if (v != kMissing) rh = humidity_percent(v, sec.vunits[kRelHumidity]);
    }
    float u = kMissing, v = kMissing;
    if (spd != kMissing && dir != kMissing) {
      const float angle = grid_direction(dir, lon, run.domain) / dpr;
      u = -spd * std::sin(angle);
      v = -spd * std::cos(angle);
    }
    StatFields& st = run.stat;
    // The period's stamps keep both indices in range; a Run whose records
    // disagree with each other must still not write outside the store.
    if (ihr < 1 || ihr > st.uobs.size2() || iday < 1 || iday > st.uobs.size3()) return;
    st.uobs(site, ihr, iday) = u;
    st.vobs(site, ihr, iday) = v;
    st.tobs(site, ihr, iday) = tk;
    st.qobs(site, ihr, iday) = rh;
  }
};

}  // namespace

void header(Run& run, TextFile& obsfile, ObsSection& sec) {
  sec.ifound.fill(0);
  sec.vunits.fill(0);
  const std::string_view count_line = cut(obsfile.require("section variable count"), kLineWidth);
  FreeReader cr(count_line, next_file_line, &obsfile);
  if (!cr.read(sec.nval))
    fail_io(obsfile.name(), at_line("read section variable count", obsfile.line_number()));
  empty_line(run);
  run.con.write({"New OBS file section found"});
  run.con.write({"Number of variables on file: ", sec.nval});

  std::string name(20, ' ');
  for (int32_t n = 1; n <= sec.nval; ++n) {
    const std::string_view line = cut(obsfile.require("section variable line"), kVarLineWidth);
    FreeReader vr(line);
    if (!vr.read_text(name, 20))
      fail_io(obsfile.name(), at_line("read variable name", obsfile.line_number()));
    const std::string units = units_text(line);
    const int k = var_of(name);
    if (k < 0) continue;
    sec.ifound[std::size_t(k)] = n;
    const int code = unit_code(k, units);
    if (code == 0) {
      run.con.write({"Units not allowed"});
      run.con.write({"Parameter: ", name});
      run.con.write({"    Units: ", units});
      stop_plain();
    }
    sec.vunits[std::size_t(k)] = code;
    run.con.write({"Found Parameter: ", name});
    run.con.write({"          Units: ", units});
  }
  apply_dependencies(run, sec);
}

void readasc(Run& run, TextFile& obsfile, int initial_capacity) {
  General& g = run.general;
  Reader rd(run, obsfile);
  if (g.ninsite > 0) rd.requested = index_names(run.sites.insite, g.ninsite);

  // Counting pass: distinct names of the used lines.
  int64_t capacity = std::clamp(initial_capacity, 1, 1 << 29);
  int32_t count = 0;
  for (bool again = true; again;) {
    again = false;
    NameIndex scan;
    count = 0;
    rd.prev_stamp = 0;
    rd.have_section = false;
    while (rd.next_used(false)) {
      if (scan.find(rd.name) != 0) continue;
      ++count;
      if (count <= capacity) {
        scan.add(rd.name, count);
        run.con.write({"****PREFOUND:", count, " ", rd.name});
        continue;
      }
      capacity *= 2;
      run.con.write({"Increasing internal site list sizes ", int32_t(capacity)});
      if (capacity > kScanListBound) {
        run.con.write({"Internal site list exceeded bounds "});
        stop_plain();
      }
      obsfile.rewind();
      again = true;
      break;
    }
  }

  if (count == 0) {
    run.con.write({"No OBS sites found, STOPPING"});
    stop_plain();
  }
  run.con.write({"Station Scan found ", count, " stations "});
  alloc_site(run.sites, count);
  alloc_stat(run.stat, count, g.mxhr, g.nday, kMissing);
  const int32_t dimension = count;
  g.nsite = 0;
  obsfile.rewind();

  // Filling pass. The previous stamp carries over from the counting pass.
  SiteFields& s = run.sites;
  NameIndex known;
  const float dpr = deg_per_rad();
  rd.have_section = false;
  while (rd.next_used(true)) {
    int site = known.find(rd.name);
    if (site == 0) {
      g.nsite += 1;
      if (g.nsite > dimension) {
        run.con.write({"Number of sites exceeds internal dimensions"});
        run.con.write({"Sites read: ", g.nsite});
        run.con.write({"Dimension: ", dimension});
        stop_plain();
      }
      site = g.nsite;
      s.namsit(site) = fixed_text(rd.name, 15);
      s.ri(site) = rd.pos.ri;
      s.rj(site) = rd.pos.rj;
      s.rk(site) = 1.0f;
      s.xlatlist(site) = rd.lat;
      s.ylonlist(site) = rd.lon;
      known.add(rd.name, site);
      run.con.write({"****FOUND:", site, " ", s.namsit(site)});
    }
    rd.store(site, dpr);
  }
  if (g.nsite == 0) {
    run.con.write({"No OBS sites found, STOPPING"});
    stop_plain();
  }
}

}  // namespace vz
