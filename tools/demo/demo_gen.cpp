// Writes a small, plausible evaluation case into a folder: a CALMET file of
// 40 x 30 x 3 cells of 4 km over two July days, a dozen stations with diurnal
// temperature and humidity and turning winds (a few missing values and
// calms), as a TARNE file, as DS472 reports with a station file, as our CSV
// and as an ASOS download, and one control file for each format. The same model fields are also written in the
// newer CALMET layout (dataset version 2.1) with a control file of its own,
// whose reports are those of the TARNE run. Larger cases of the same kind
// (more days, stations or cells) serve the benchmarks.
// The same observations also as a GHCNh table, ISD records and ISD-Lite files
// (write_ghcnh, write_isd), each with its control file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "demo_wrf.h"
#include "core/calendar.h"
#include "core/format.h"
#include "core/numbers.h"
#include "core/tidy_text.h"
#include "model/projection.h"
#include "obs/humidity.h"
#include "obs/tarne_section.h"

namespace cw = vz::calmet_writer;
using vz::fmt_fixed;
using vz::fmt_int;

namespace {

// The size of the case; the defaults are the demonstration.
struct Size {
  int nx = 40, ny = 30, nz = 3;
  int days = 2;
  int stations = 12;
};
Size g_size;
constexpr float kDx = 4000.0f;
float x0_m() { return -kDx * float(g_size.nx / 2); }
float y0_m() { return -kDx * float(g_size.ny / 2); }
constexpr float kClat = 40.0f, kClon = -97.0f, kT1 = 33.0f, kT2 = 45.0f;
constexpr int kYear = 2008, kDay0 = 183;  // 1 July 2008
constexpr int kItzon = -5;
constexpr float kPi = 3.14159265f;

// Days of warming by day dd of the period (0 the first): 0.8 K a day up to
// day 35, then cooling as fast back to day 70's value of day 0, and so on,
// so that a case of any length stays inside the physical bounds while the
// cases of up to five weeks (the demonstration, the benchmarks) keep their values.
int warming_days(int dd) {
  constexpr int kTurn = 35;
  if (dd <= kTurn) return dd;
  const int phase = dd % (2 * kTurn);
  return phase <= kTurn ? phase : 2 * kTurn - phase;
}

// Smooth model fields over grid index coordinates (gi, gj), local hour h of day dd.
float wind_dir(float gi, float gj, int h) {
  return 225.0f + 40.0f * std::sin(2 * kPi * h / 24.0f) + 0.8f * gi - 0.5f * gj;
}
float wind_speed(float gi, float gj, int h, int k) {
  return (3.0f + 2.0f * std::sin(2 * kPi * (h - 8) / 24.0f) + 0.04f * gj + 0.02f * gi) *
         (1.0f + 0.25f * (k - 1));
}
float temperature(float gi, float gj, int h, int k, int dd) {
  return 295.5f + 7.0f * std::sin(2 * kPi * (h - 9) / 24.0f) - 0.06f * gj + 0.03f * gi -
         0.7f * (k - 1) + 0.8f * float(warming_days(dd));
}
float humidity(float gi, float gj, int h) {
  return 62.0f - 22.0f * std::sin(2 * kPi * (h - 9) / 24.0f) + 0.3f * gj - 0.1f * gi;
}

// Deterministic noise in [-1, 1].
float noise(int a, int b, int c) {
  uint32_t x = uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u ^ uint32_t(c) * 83492791u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return float(x % 20001u) / 10000.0f - 1.0f;
}

struct Station {
  std::string id;
  float lat, lon;
  float ri = 0, rj = 0;
};

std::string station_id(int n) {
  if (g_size.stations <= 99) return "DM" + fmt_int(n, 2, 2);
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string id = "D";
  for (int p = 36 * 36; p >= 1; p /= 36) id.push_back(digits[(n / p) % 36]);
  return id;
}

// Stations on a lattice over the inner part of the grid.
std::vector<Station> stations() {
  std::vector<Station> s;
  int ncol = 1;
  while (ncol * ncol * 3 < g_size.stations * 4) ++ncol;  // about 4 columns for 3 rows
  int nrow = (g_size.stations + ncol - 1) / ncol;
  float lat_span = 0.6f * float(g_size.ny) * 4.0f / 111.0f;
  float lon_span = 0.6f * float(g_size.nx) * 4.0f / 85.0f;
  for (int n = 1; n <= g_size.stations; ++n) {
    int r = (n - 1) / ncol, c = (n - 1) % ncol;
    float la = kClat - lat_span / 2 + lat_span * (float(r) + 0.5f) / float(nrow);
    float lo = kClon - lon_span / 2 + lon_span * (float(c) + 0.5f) / float(ncol);
    s.push_back({station_id(n), std::round(la * 100.0f) / 100.0f,
                 std::round(lo * 100.0f) / 100.0f});
  }
  for (Station& st : s) {
    float x, y;
    vz::lcpgeo(kClat, kClon, kT1, kT2, x, y, st.lon, st.lat);
    st.ri = (x - x0_m() * 0.001f) / (kDx * 0.001f) + 1.0f;
    st.rj = (y - y0_m() * 0.001f) / (kDx * 0.001f) + 1.0f;
  }
  return s;
}

// The local hours written: one before the period to one after it.
int first_hour() { return -1; }
int last_hour() { return 24 * g_size.days; }
void day_hour(int n, int& day, int& hr) {
  int k = n + 24;  // n may be -1
  day = kDay0 + k / 24 - 1;
  hr = k % 24;
}

// newer: dataset version 2.1, written as a model run without precipitation
// stations writes it: no RMM and no IPCODE records.
void write_model(const std::string& path, bool newer) {
  cw::Header h;
  if (newer) h.dataver = "2.1";
  // Two hours before the period and one after it, as model runs usually have.
  const int32_t first_stamp = vz::make_stamp(kYear, kDay0 - 1, 22);
  cw::set_run_period(h, first_stamp, 24 * g_size.days + 3);
  h.nx = g_size.nx;
  h.ny = g_size.ny;
  h.nz = g_size.nz;
  h.dgrid = kDx;
  h.xorgr = x0_m();
  h.yorgr = y0_m();
  h.nssta = 12;
  h.nusta = 1;
  h.clat = kClat;
  h.clon = kClon;
  h.tlat1 = kT1;
  h.tlat2 = kT2;
  h.comments = {"Demonstration case for VUZAduda: analytic fields, two July days"};
  h.zface.clear();
  for (int k = 0; k <= g_size.nz; ++k) h.zface.push_back(k == 0 ? 0.0f : 20.0f * float(k * k));
  if (newer) {
    h.axtz = "UTC-0500";  // kItzon
    h.rmm = false;
    h.ipcode = false;
  }
  cw::Writer w;
  if (!w.open(path)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  w.header(h);
  int32_t stamp = first_stamp;
  for (int n = 0; n < 24 * g_size.days + 3; ++n, stamp = cw::next_hour(stamp)) {
    int day = vz::stamp_day(stamp), hr = vz::stamp_hour(stamp);
    int dd = day - kDay0;
    cw::Hour hour;
    hour.stamp = stamp;
    const int nx = g_size.nx, ny = g_size.ny, nz = g_size.nz;
    std::size_t n2 = std::size_t(nx) * std::size_t(ny);
    hour.u.resize(n2 * nz);
    hour.v.resize(n2 * nz);
    hour.t.resize(n2 * nz);
    hour.irh.resize(n2);
    hour.tempk.resize(n2);
    hour.rho.resize(n2);
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
          std::size_t p = std::size_t(i - 1) + std::size_t(nx) * (j - 1) + n2 * (k - 1);
          float d = wind_dir(float(i), float(j), hr) / 57.29578f;
          float s = wind_speed(float(i), float(j), hr, k);
          hour.u[p] = -s * std::sin(d);
          hour.v[p] = -s * std::cos(d);
          hour.t[p] = temperature(float(i), float(j), hr, k, dd);
          if (k == 1) {
            float rh = humidity(float(i), float(j), hr);
            hour.irh[p] = int32_t(std::lround(std::fmin(100.0f, std::fmax(5.0f, rh))));
            // The surface temperature and the density that give the WRF
            // file's surface pressure.
            hour.tempk[p] = hour.t[p];
            hour.rho[p] = float(double(vz::demo::surface_pressure_pa(i, j)) /
                                (287.04 * double(hour.t[p])));
          }
        }
    w.hour(hour);
  }
  if (!w.close()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// What a station observed at a local hour; -999 where it has nothing.
struct Obs {
  float speed, dir_true, temp_k, rh;
  bool present;
};

Obs observe(const Station& st, int sn, int day, int hr) {
  float gi = st.ri - 0.5f, gj = st.rj - 0.5f;
  int dd = day - kDay0;
  Obs o{};
  o.present = !(sn == 9 && day == kDay0 + 1 && hr >= 10 && hr <= 13);  // an outage
  float cone = vz::cone_factor(kT1, kT2);
  o.speed = std::fmax(0.0f, wind_speed(gi, gj, hr, 1) * (1.0f + 0.15f * noise(sn, hr, 1)) +
                                0.6f * noise(sn, day, hr));
  float dir = wind_dir(gi, gj, hr) + (st.lon - kClon) * cone + 25.0f * noise(sn, hr, day + 7);
  o.dir_true = std::fmod(dir + 720.0f, 360.0f);
  if (o.dir_true < 0.5f) o.dir_true = 360.0f;
  if (sn == 5 && hr >= 1 && hr <= 5) o.speed = 0.0f;  // a calm night
  o.temp_k = temperature(gi, gj, hr, 1, dd) + 1.4f * noise(sn, hr, day + 3) + 0.3f;
  o.rh = std::fmin(100.0f, std::fmax(5.0f, humidity(gi, gj, hr) + 7.0f * noise(sn, day, hr + 11)));
  if (sn == 7 && hr % 6 == 0) o.temp_k = -999.0f;  // a flaky thermometer
  if (sn == 11 && day == kDay0 + 1) o.rh = -999.0f;
  return o;
}

// A fixed-width number without its leading blanks, for the comma-separated files.
std::string trimmed_text(const std::string& s) { return s.substr(s.find_first_not_of(' ')); }

struct UtcTime {
  int year, month, day, hour;
};
UtcTime to_utc(int day, int hr) {
  vz::LocalTime t = vz::shift_to_local(kYear, day, hr, -kItzon);
  int md = vz::caldate(t.year, t.day);
  return {t.year, md / 100, md % 100, t.hour};
}

std::string tarne_section(bool metric) {
  std::string s = "999999  section header\n";
  if (metric) {
    s += "4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\nREL_HUMIDITY %\n";
  } else {
    s += "5\nWINDSPEED knots\nWIND_DIRECTION deg\nTEMPERATURE F\nREL_HUMIDITY fraction\n"
         "STN_PRES mb\n";
  }
  return s;
}

// The header of a CSV table holding the values of a TARNE section, in its units.
std::string csv_header(bool metric) {
  return metric ? "station,time,latitude,longitude,wind_speed[m/s],wind_direction[deg],"
                  "temperature[C],relative_humidity[%]\n"
                : "station,time,latitude,longitude,wind_speed[knots],wind_direction[deg],"
                  "temperature[F],relative_humidity[fraction],station_pressure[mb]\n";
}

// The TARNE file, and the same values as our CSV: one table for each of its
// sections (the units change with the second day), values written alike, so
// that both give the same reports.
void write_tarne(const std::string& path, const std::string& dir, const std::vector<Station>& st) {
  std::ofstream f(path, std::ios::binary);
  std::ofstream csv1(dir + "/obs_csv_1.csv", std::ios::binary);
  std::ofstream csv2(dir + "/obs_csv_2.csv", std::ios::binary);
  csv1 << csv_header(true);
  csv2 << csv_header(false);
  f << tarne_section(true);
  bool metric = true;
  // One hour before the period to one after it, in time order.
  for (int n = first_hour(); n <= last_hour(); ++n) {
    int day, hr;
    day_hour(n, day, hr);
    if (metric && day == kDay0 + 1) {
      metric = false;
      f << tarne_section(false);
    }
    UtcTime u = to_utc(day, hr);
    for (std::size_t k = 0; k < st.size(); ++k) {
      int sn = int(k) + 1;
      Obs o = observe(st[k], sn, day, hr);
      if (!o.present) continue;
      std::string line = fmt_int(u.year, 4) + " " + fmt_int(u.month, 2) + " " + fmt_int(u.day, 2) +
                         " " + fmt_int(u.hour * 100, 4, 4) + " " + st[k].id + " " +
                         fmt_fixed(st[k].lat, 8, 4) + " " + fmt_fixed(st[k].lon, 9, 4) + " " +
                         fmt_fixed(300.0f + 10.0f * float(sn % 50), 6, 1);
      std::string row = st[k].id + "," + fmt_int(u.year, 4) + "-" + fmt_int(u.month, 2, 2) + "-" +
                        fmt_int(u.day, 2, 2) + "T" + fmt_int(u.hour, 2, 2) + ":00Z," +
                        trimmed_text(fmt_fixed(st[k].lat, 8, 4)) + "," +
                        trimmed_text(fmt_fixed(st[k].lon, 9, 4));
      auto value = [&](float v, int w, int d) {
        const std::string text = v == -999.0f ? std::string("-999") : fmt_fixed(v, w, d);
        line += " " + text + " 0";
        row += "," + (v == -999.0f ? std::string("NA") : trimmed_text(text));
      };
      if (metric) {
        value(o.speed, 6, 2);
        value(o.dir_true, 6, 1);
        value(o.temp_k == -999.0f ? -999.0f : o.temp_k - 273.15f, 7, 2);
        value(o.rh, 7, 1);
      } else {
        value(o.speed / 0.5144444f, 6, 2);
        value(o.dir_true, 6, 1);
        value(o.temp_k == -999.0f ? -999.0f : (o.temp_k - 273.15f) * 1.8f + 32.0f, 7, 2);
        value(o.rh == -999.0f ? -999.0f : o.rh * 0.01f, 7, 3);
        value(1002.0f + 3.0f * noise(sn, hr, 5), 7, 1);
      }
      f << line << "\n";
      (metric ? csv1 : csv2) << row << "\n";
    }
  }
}

// The same observations as the Mesonet's ASOS download gives them: the
// report of each hour at hh:55 of the hour before, in F and knots, whole
// percent; M where a value is missing.
void write_asos(const std::string& path, const std::vector<Station>& st) {
  std::ofstream f(path, std::ios::binary);
  f << "station,valid,lon,lat,tmpf,dwpf,relh,drct,sknt,p01i,alti\n";
  for (int n = first_hour(); n <= last_hour(); ++n) {
    int day, hr, before_day, before_hr;
    day_hour(n, day, hr);
    day_hour(n - 1, before_day, before_hr);
    const UtcTime u = to_utc(before_day, before_hr);
    for (std::size_t k = 0; k < st.size(); ++k) {
      const int sn = int(k) + 1;
      const Obs o = observe(st[k], sn, day, hr);
      if (!o.present) continue;
      const auto value = [](float v, int d) {
        return v == -999.0f ? std::string("M") : trimmed_text(fmt_fixed(v, 9, d));
      };
      const float tmpf = o.temp_k == -999.0f ? -999.0f : (o.temp_k - 273.15f) * 1.8f + 32.0f;
      f << st[k].id << "," << fmt_int(u.year, 4) << "-" << fmt_int(u.month, 2, 2) << "-"
        << fmt_int(u.day, 2, 2) << " " << fmt_int(u.hour, 2, 2) << ":55,"
        << trimmed_text(fmt_fixed(st[k].lon, 9, 4)) << "," << trimmed_text(fmt_fixed(st[k].lat, 8, 4))
        << "," << value(tmpf, 2) << ",M," << value(o.rh, 2) << ","
        << (o.speed == 0.0f ? std::string("0.00") : value(o.dir_true, 2)) << ","
        << value(o.speed / 0.5144444f, 2) << ",0.00,29.92\n";
    }
  }
}

std::string ds472_name(int month, int day) {
  return "ds472_" + fmt_int(month, 2, 2) + fmt_int(day, 2, 2) + ".txt";
}

std::string ds472_station_line(const Station& s) {
  std::string l(80, ' ');
  auto put = [&](int col, const std::string& t) { l.replace(std::size_t(col - 1), t.size(), t); };
  put(1, s.id);
  put(6, "DEMO STATION " + s.id.substr(2));
  put(56, s.lat < 0 ? "S" : "N");
  put(57, fmt_fixed(std::fabs(s.lat), 7, 4));
  put(65, s.lon < 0 ? "W" : "E");
  // Without a decimal point: the last four digits are decimals.
  put(66, fmt_int(std::lround(std::fabs(s.lon) * 10000.0f), 8));
  while (!l.empty() && l.back() == ' ') l.pop_back();
  return l;
}

int fahrenheit(float k) { return int(std::lround((k - 273.15f) * 1.8f + 32.0f)); }

int dew_point_f(float k, float rh) {
  float t = k - 273.15f;
  float es = 6.1078f * std::pow(10.0f, 7.5f * t / (t + 237.5f));
  float l = std::log10(rh * 0.01f * es / 6.1078f);
  float td = 237.5f * l / (7.5f - l);
  return int(std::lround(td * 1.8f + 32.0f));
}

void write_ds472(const std::string& dir, const std::vector<Station>& st) {
  std::ofstream lib(dir + "/stations.txt", std::ios::binary);
  for (const Station& s : st) lib << ds472_station_line(s) << "\n";
  // Stations the run does not ask for, one of them far off the grid.
  lib << ds472_station_line({"XOUT", 45.5f, -93.0f}) << "\n";
  lib << ds472_station_line({"DM99", 40.0f, -97.0f}) << "\n";

  // One report file per UTC day.
  std::ofstream f;
  std::string open_name;
  for (int n = first_hour(); n <= last_hour(); ++n) {
    int day, hr;
    day_hour(n, day, hr);
    UtcTime u = to_utc(day, hr);
    std::string name = ds472_name(u.month, u.day);
    if (name != open_name) {
      f.close();
      f.open(dir + "/" + name, std::ios::binary);
      open_name = name;
    }
    for (std::size_t k = 0; k < st.size(); ++k) {
      int sn = int(k) + 1;
      Obs o = observe(st[k], sn, day, hr);
      if (!o.present) continue;
      std::string l(150, ' ');
      auto put = [&](int col, const std::string& t) { l.replace(std::size_t(col - 1), t.size(), t); };
      put(1, fmt_int(u.year, 4));
      put(5, fmt_int(u.month, 2, 2));
      put(7, fmt_int(u.day, 2, 2));
      put(9, fmt_int(u.hour, 2, 2));
      put(11, st[k].id);
      int tf = o.temp_k == -999.0f ? 999 : fahrenheit(o.temp_k);
      int df = (o.temp_k == -999.0f || o.rh == -999.0f) ? 999 : dew_point_f(o.temp_k, o.rh);
      put(36, fmt_int(tf, 3));
      put(39, fmt_int(df, 3));
      int kn = int(std::lround(o.speed / 0.5144444f));
      int dir = kn == 0 ? 0 : int(std::lround(o.dir_true / 10.0f)) * 10;
      if (dir == 0 && kn != 0) dir = 360;
      put(57, fmt_int(dir, 3));
      put(60, fmt_int(kn, 3));
      put(146, fmt_int(1013 + sn, 5));
      f << l << "\n";
    }
  }
}

std::string cline(const std::string& label, const std::string& value) {
  std::string l = label;
  l.resize(20, ' ');
  return l + value + "\n";
}

void write_controls(const std::string& dir) {
  // The demonstration names its stations; larger cases take the whole grid.
  const bool listed = g_size.stations <= 12;
  std::vector<Station> st = stations();
  std::string period = cline("Begin (local)", "2008 7 1 0");
  int end_md = vz::caldate(kYear, kDay0 + g_size.days - 1);
  period += cline("End (local)", "2008 " + std::to_string(end_md / 100) + " " +
                                     std::to_string(end_md % 100) + " 23");
  period += cline("Time zone", std::to_string(kItzon));

  std::ofstream t(dir + "/demo_tarne.inp", std::ios::binary);
  t << cline("Run note", "VUZAduda demo, TARNE observations") << cline("Hourly stats", "out/tarne_hourly.csv")
    << cline("Daily summary", "out/tarne_daily.csv") << cline("Station stats", "out/tarne_station.csv")
    << cline("Pairs file", "out/tarne_pairs.csv") << cline("Obs format", "TARNE")
    << cline("Obs file", "obs_tarne.txt") << period << cline("Stations", "0") << "calmet_demo.dat\n";

  // The same run on the newer-layout file: the same note, reports of their own.
  std::ofstream t21(dir + "/demo_tarne_v21.inp", std::ios::binary);
  t21 << cline("Run note", "VUZAduda demo, TARNE observations")
      << cline("Hourly stats", "out/tarne_v21_hourly.csv")
      << cline("Daily summary", "out/tarne_v21_daily.csv")
      << cline("Station stats", "out/tarne_v21_station.csv")
      << cline("Pairs file", "out/tarne_v21_pairs.csv") << cline("Obs format", "TARNE")
      << cline("Obs file", "obs_tarne.txt") << period << cline("Stations", "0")
      << "calmet_demo_v21.dat\n";

  // The same observations in the row formats: our CSV (the TARNE run's
  // reports, to the byte) and an ASOS download.
  std::ofstream c(dir + "/demo_csv.inp", std::ios::binary);
  c << cline("Run note", "VUZAduda demo, TARNE observations") << cline("Hourly stats", "out/csv_hourly.csv")
    << cline("Daily summary", "out/csv_daily.csv") << cline("Station stats", "out/csv_station.csv")
    << cline("Pairs file", "out/csv_pairs.csv") << cline("Obs format", "CSV")
    << cline("CSV files", "    2") << cline("CSV file", "obs_csv_1.csv")
    << cline("CSV file", "obs_csv_2.csv") << period << cline("Stations", "0") << "calmet_demo.dat\n";
  std::ofstream a(dir + "/demo_asos.inp", std::ios::binary);
  a << cline("Run note", "VUZAduda demo, ASOS observations") << cline("Hourly stats", "out/asos_hourly.csv")
    << cline("Daily summary", "out/asos_daily.csv") << cline("Station stats", "out/asos_station.csv")
    << cline("Pairs file", "out/asos_pairs.csv") << cline("Obs format", "ASOS")
    << cline("ASOS files", "    1") << cline("ASOS file", "obs_asos.csv") << period
    << cline("Stations", "0") << "calmet_demo.dat\n";

  std::vector<std::string> reports;
  for (int n = first_hour(); n <= last_hour(); ++n) {
    int day, hr;
    day_hour(n, day, hr);
    UtcTime u = to_utc(day, hr);
    std::string name = ds472_name(u.month, u.day);
    if (reports.empty() || reports.back() != name) reports.push_back(name);
  }
  std::ofstream d(dir + "/demo_ds472.inp", std::ios::binary);
  d << cline("Run note", "VUZAduda demo, DS472 reports") << cline("Hourly stats", "out/ds472_hourly.csv")
    << cline("Daily summary", "out/ds472_daily.csv") << cline("Station stats", "out/ds472_station.csv")
    << cline("Pairs file", "None") << cline("Obs format", "DS472")
    << cline("Station file", "stations.txt") << cline("DS472 files", std::to_string(reports.size()));
  for (const std::string& r : reports) d << cline("DS472 file", r);
  d << period;
  if (listed) {
    d << cline("Stations", std::to_string(st.size() + 1));
    for (const Station& s : st) d << cline("Station", s.id);
    d << cline("Station", "XOUT");
  } else {
    d << cline("Stations", "0");
  }
  d << "calmet_demo.dat\n";
}

// The WRF file of the model file's level-1 fields, hour for hour.
void write_wrf(const std::string& dir) {
  vz::demo::WrfDemo d;
  d.nx = g_size.nx;
  d.ny = g_size.ny;
  d.dx = kDx;
  d.x0 = x0_m();
  d.y0 = y0_m();
  d.clat = kClat;
  d.clon = kClon;
  d.tlat1 = kT1;
  d.tlat2 = kT2;
  d.first_stamp = vz::make_stamp(kYear, kDay0 - 1, 22);
  d.hours = 24 * g_size.days + 3;
  d.itzon = kItzon;
  const int end_md = vz::caldate(kYear, kDay0 + g_size.days - 1);
  d.period = cline("Begin (local)", "2008 7 1 0") +
             cline("End (local)", "2008 " + std::to_string(end_md / 100) + " " +
                                      std::to_string(end_md % 100) + " 23") +
             cline("Time zone", std::to_string(kItzon));
  d.cell = [](int i, int j, int32_t stamp, float& u, float& v, float& t, int& irh) {
    const int hr = vz::stamp_hour(stamp), dd = vz::stamp_day(stamp) - kDay0;
    const float dir = wind_dir(float(i), float(j), hr) / 57.29578f;
    const float s = wind_speed(float(i), float(j), hr, 1);
    u = -s * std::sin(dir);
    v = -s * std::cos(dir);
    t = temperature(float(i), float(j), hr, 1, dd);
    irh = int(std::lround(std::fmin(100.0f, std::fmax(5.0f, humidity(float(i), float(j), hr)))));
  };
  vz::demo::write_wrf_demo(dir, d);
}

// The value a TARNE reader takes from a value the TARNE file writes as
// fmt_fixed(v, w, d), converted from the section's unit code to the store's
// unit by conversion (as write_tarne writes it; -999 stays missing).
float tarne_value(float v, int w, int d, int code, float (*conversion)(float, int32_t)) {
  if (v == -999.0f) return -999.0f;
  float read = 0;
  vz::parse_real(trimmed_text(fmt_fixed(v, w, d)), 0, read);
  return conversion(read, code);
}

// A float in the fewest digits that read back to it; empty where it is missing.
std::string shortest_or_empty(float v) {
  std::string t;
  if (v != -999.0f) vz::put_shortest(t, v);
  return t;
}

// The same observations as the TARNE file, as a GHCNh .psv table: each value
// the one the TARNE reader takes from the TARNE file, in GHCNh's units (m/s,
// C, %, hPa) written in the fewest digits that read back to it, with the
// five columns GHCNh gives beside each value. A TARNE temperature in F made
// K is written as K - 273.15, which reads back to the same K.
void write_ghcnh(const std::string& path, const std::vector<Station>& st) {
  std::ofstream f(path, std::ios::binary);
  const char* const values[6] = {"temperature", "dew_point_temperature", "station_level_pressure",
                                 "wind_direction", "wind_speed", "relative_humidity"};
  f << "Station_ID|Station_name|Year|Month|Day|Hour|Minute|Latitude|Longitude|Elevation";
  for (const char* v : values)
    f << "|" << v << "|" << v << "_Measurement_Code|" << v << "_Quality_Code|" << v
      << "_Report_Type|" << v << "_Source_Code|" << v << "_Source_Station_ID";
  f << "\n";
  for (int n = first_hour(); n <= last_hour(); ++n) {
    int day, hr;
    day_hour(n, day, hr);
    const bool metric = day < kDay0 + 1;  // the TARNE file's first section
    const UtcTime u = to_utc(day, hr);
    for (std::size_t k = 0; k < st.size(); ++k) {
      const int sn = int(k) + 1;
      const Obs o = observe(st[k], sn, day, hr);
      if (!o.present) continue;
      float speed, direction, kelvin, rh, pressure = -999.0f;
      if (metric) {
        speed = tarne_value(o.speed, 6, 2, 1, vz::speed_ms);
        kelvin = tarne_value(o.temp_k == -999.0f ? -999.0f : o.temp_k - 273.15f, 7, 2, 1,
                             vz::temperature_k);
        rh = tarne_value(o.rh, 7, 1, 1, vz::humidity_percent);
      } else {
        speed = tarne_value(o.speed / 0.5144444f, 6, 2, 2, vz::speed_ms);
        kelvin = tarne_value(o.temp_k == -999.0f ? -999.0f : (o.temp_k - 273.15f) * 1.8f + 32.0f,
                             7, 2, 2, vz::temperature_k);
        rh = tarne_value(o.rh == -999.0f ? -999.0f : o.rh * 0.01f, 7, 3, 2, vz::humidity_percent);
        pressure = tarne_value(1002.0f + 3.0f * noise(sn, hr, 5), 7, 1, 1,
                               [](float v, int32_t) { return v; });
      }
      direction = tarne_value(o.dir_true, 6, 1, 1, [](float v, int32_t) { return v; });
      const float celsius = kelvin == -999.0f ? -999.0f : kelvin - 273.15f;
      // A dew point beside the humidity, which the reader does not use then.
      const float dew = kelvin == -999.0f || rh == -999.0f
                            ? -999.0f
                            : std::round(float(dew_point_f(o.temp_k, o.rh) - 32) / 1.8f * 10.0f) / 10.0f;
      const float row[6] = {celsius, dew, pressure, direction, speed, rh};
      f << st[k].id << "|DEMO STATION " << st[k].id.substr(2) << "|" << u.year << "|" << u.month
        << "|" << u.day << "|" << u.hour << "|0|" << trimmed_text(fmt_fixed(st[k].lat, 8, 4))
        << "|" << trimmed_text(fmt_fixed(st[k].lon, 9, 4)) << "|" << 300 + 10 * (sn % 50);
      for (float v : row) {
        if (v == -999.0f)
          f << "||||||";
        else
          f << "|" << shortest_or_empty(v) << "||1|FM-15|313|" << st[k].id;
      }
      f << "\n";
    }
  }
}

// The ISD station of a demo station: USAF 72nnnn, WBAN 99999 (none).
std::string isd_id(int sn) { return "72" + fmt_int(sn, 4, 4) + "-99999"; }

// A demo observation in ISD's tenths: what the ISD and ISD-Lite files and
// their TARNE twin hold. -9999 where missing.
struct Tenths {
  int speed, direction, temperature, dew_point;  // m/s x 10, degrees, C x 10
  bool calm;
};
Tenths tenths_of(const Obs& o) {
  Tenths t{};
  t.speed = int(std::lround(o.speed * 10.0f));
  t.calm = t.speed == 0;
  t.direction = t.calm ? -9999 : int(std::lround(o.dir_true));
  if (t.direction == 0) t.direction = 360;
  t.temperature = o.temp_k == -999.0f ? -9999 : int(std::lround((o.temp_k - 273.15f) * 10.0f));
  t.dew_point = o.temp_k == -999.0f || o.rh == -999.0f
                    ? -9999
                    : int(std::lround((float(dew_point_f(o.temp_k, o.rh)) - 32.0f) / 1.8f * 10.0f));
  return t;
}

std::string signed_digits(int v, int width) {
  return (v < 0 ? "-" : "+") + fmt_int(v < 0 ? -v : v, width - 1, width - 1);
}

// The same observations as ISD records (each hour's report at hh-1:51 UTC, as
// the hourly METAR, with an MA1 group and a remark after the mandatory
// part), as ISD-Lite files (one a station, named USAF-WBAN-YEAR, with the
// isd-history.csv station list), and as a TARNE twin holding the values both
// give (tenths; the humidity from the dew point), whose reports they give.
// Returns the ISD-Lite file names.
std::vector<std::string> write_isd(const std::string& dir, const std::vector<Station>& st) {
  std::ofstream isd(dir + "/obs_isd.txt", std::ios::binary);
  std::ofstream twin(dir + "/obs_tarne_isd.txt", std::ios::binary);
  std::ofstream history(dir + "/isd-history.csv", std::ios::binary);
  twin << "999999  section header\n4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\n"
          "REL_HUMIDITY %\n";
  history << "\"USAF\",\"WBAN\",\"STATION NAME\",\"CTRY\",\"STATE\",\"ICAO\",\"LAT\",\"LON\","
             "\"ELEV(M)\",\"BEGIN\",\"END\"\n";
  std::vector<std::string> lite_names;
  std::vector<std::ofstream> lite;
  for (std::size_t k = 0; k < st.size(); ++k) {
    const int sn = int(k) + 1;
    const std::string id = isd_id(sn);
    const auto degrees = [](float v, int w) {
      return (v < 0 ? "-" : "+") + fmt_int(std::lround(std::fabs(v) * 1000.0f) / 1000, w - 4, w - 4) + "." +
             fmt_int(std::lround(std::fabs(v) * 1000.0f) % 1000, 3, 3);
    };
    history << "\"" << id.substr(0, 6) << "\",\"" << id.substr(7) << "\",\"DEMO STATION "
            << st[k].id.substr(2) << "\",\"US\",\"KS\",\"\",\"" << degrees(st[k].lat, 6) << "\",\""
            << degrees(st[k].lon, 7) << "\",\"+0300.0\",\"20000101\",\"20251231\"\n";
    lite_names.push_back(id + "-" + std::to_string(kYear));
    lite.emplace_back(dir + "/" + lite_names.back(), std::ios::binary);
  }
  for (int n = first_hour(); n <= last_hour(); ++n) {
    int day, hr, before_day, before_hr;
    day_hour(n, day, hr);
    day_hour(n - 1, before_day, before_hr);
    const UtcTime u = to_utc(day, hr), b = to_utc(before_day, before_hr);
    for (std::size_t k = 0; k < st.size(); ++k) {
      const int sn = int(k) + 1;
      const Obs o = observe(st[k], sn, day, hr);
      if (!o.present) continue;
      const Tenths t = tenths_of(o);
      const std::string id = isd_id(sn);
      const int lat = int(std::lround(st[k].lat * 1000.0f)), lon = int(std::lround(st[k].lon * 1000.0f));
      const bool t_missing = t.temperature == -9999, td_missing = t.dew_point == -9999;
      std::string l = "0153" + id.substr(0, 6) + id.substr(7) + fmt_int(b.year, 4) +
                      fmt_int(b.month, 2, 2) + fmt_int(b.day, 2, 2) + fmt_int(b.hour, 2, 2) + "51" +
                      "4" + signed_digits(lat, 6) + signed_digits(lon, 7) + "FM-15" +
                      signed_digits(300 + 10 * (sn % 50), 5) + "99999" + "V020" +
                      (t.calm ? std::string("999") : fmt_int(t.direction, 3, 3)) + "1" +
                      (t.calm ? "C" : "N") + fmt_int(t.speed, 4, 4) + "1" + "22000" + "1" + "9" +
                      "N" + "016093" + "1" + "9" + "9" +
                      (t_missing ? std::string("+9999") : signed_digits(t.temperature, 5)) +
                      (t_missing ? "9" : "1") +
                      (td_missing ? std::string("+9999") : signed_digits(t.dew_point, 5)) +
                      (td_missing ? "9" : "1") + "99999" + "9";
      const int pressure = int(std::lround((1002.0f + 3.0f * noise(sn, hr, 5)) * 10.0f));
      isd << l << "ADDMA1" << fmt_int(pressure + 110, 5, 5) << "1" << fmt_int(pressure, 5, 5) << "1"
          << "REMMET040METAR DEMO " << st[k].id << " " << fmt_int(b.hour, 2, 2) << "51Z AUTO\n";
      const auto lite_value = [](int v) { return fmt_int(v, 6); };
      lite[k] << fmt_int(u.year, 4) << fmt_int(u.month, 3) << fmt_int(u.day, 3) << fmt_int(u.hour, 3)
              << lite_value(t.temperature) << lite_value(t.dew_point) << lite_value(pressure + 110)
              << lite_value(t.direction) << lite_value(t.speed) << lite_value(-9999)
              << lite_value(0) << lite_value(-9999) << "\n";
      // The twin: a calm with a direction whose sine and cosine are negative,
      // so that u and v are +0 as the ISD readers store a calm.
      std::string humidity = "-999";
      if (!t_missing && !td_missing) {
        humidity.clear();
        vz::put_shortest(humidity, vz::dewpoint_humidity(float(t.temperature) / 10.0f,
                                                         float(t.dew_point) / 10.0f));
      }
      twin << fmt_int(u.year, 4) << " " << fmt_int(u.month, 2) << " " << fmt_int(u.day, 2) << " "
           << fmt_int(u.hour * 100, 4, 4) << " " << id << " "
           << trimmed_text(fmt_fixed(float(lat) / 1000.0f, 8, 3)) << " "
           << trimmed_text(fmt_fixed(float(lon) / 1000.0f, 9, 3)) << " 300.0 "
           << trimmed_text(fmt_fixed(float(t.speed) / 10.0f, 7, 1)) << " 0 "
           << (t.calm ? 225 : t.direction) << " 0 "
           << (t_missing ? std::string("-999") : trimmed_text(fmt_fixed(float(t.temperature) / 10.0f, 7, 1)))
           << " 0 " << humidity << " 0\n";
    }
  }
  return lite_names;
}

// The control files of the GHCNh, ISD and ISD-Lite cases and of the ISD
// files' TARNE twin.
void write_row_controls(const std::string& dir, const std::vector<std::string>& lite_names) {
  std::string period = cline("Begin (local)", "2008 7 1 0");
  const int end_md = vz::caldate(kYear, kDay0 + g_size.days - 1);
  period += cline("End (local)", "2008 " + std::to_string(end_md / 100) + " " +
                                     std::to_string(end_md % 100) + " 23");
  period += cline("Time zone", std::to_string(kItzon));
  const auto reports = [](const std::string& note, const std::string& name) {
    return cline("Run note", note) + cline("Hourly stats", "out/" + name + "_hourly.csv") +
           cline("Daily summary", "out/" + name + "_daily.csv") +
           cline("Station stats", "out/" + name + "_station.csv") +
           cline("Pairs file", "out/" + name + "_pairs.csv");
  };
  const std::string tail = period + cline("Stations", "0") + "calmet_demo.dat\n";
  std::ofstream(dir + "/demo_ghcnh.inp", std::ios::binary)
      << reports("VUZAduda demo, TARNE observations", "ghcnh") << cline("Obs format", "GHCNH")
      << cline("GHCNH files", "    1") << cline("GHCNH file", "obs_ghcnh.psv") << tail;
  std::ofstream(dir + "/demo_tarne_isd.inp", std::ios::binary)
      << reports("VUZAduda demo, ISD observations", "tarne_isd") << cline("Obs format", "TARNE")
      << cline("Obs file", "obs_tarne_isd.txt") << tail;
  std::ofstream(dir + "/demo_isd.inp", std::ios::binary)
      << reports("VUZAduda demo, ISD observations", "isd") << cline("Obs format", "ISD")
      << cline("ISD files", "    1") << cline("ISD file", "obs_isd.txt") << tail;
  std::ofstream lite(dir + "/demo_isdlt.inp", std::ios::binary);
  lite << reports("VUZAduda demo, ISD observations", "isdlt") << cline("Obs format", "ISDLT")
       << cline("Station list", "isd-history.csv")
       << cline("ISDLT files", fmt_int(int(lite_names.size()), 5));
  for (const std::string& name : lite_names) lite << cline("ISDLT file", name);
  lite << tail;
}

int arg_int(const char* s) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!end || *end || v <= 0 || v > 100000) {
    std::fprintf(stderr, "not a positive count: %s\n", s);
    std::exit(1);
  }
  return int(v);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: vz_demo <folder> [--days N] [--stations N] [--grid NX NY NZ]\n"
      "  without options: the demonstration case (2 days, 12 stations, 40 x 30 x 3 cells)\n";
  const char* help =
      "usage: vz_demo <folder> [--days N] [--stations N] [--grid NX NY NZ]\n"
      "Writes an evaluation case into <folder> (made when missing, with out/ for the\n"
      "reports): the model in both CALMET layouts (calmet_demo.dat, 2.0, and\n"
      "calmet_demo_v21.dat, 2.1), the same observations in each format it writes, and a\n"
      "control file for each (demo_*.inp; run VUZAduda in <folder>). The model has smooth\n"
      "fields with a diurnal cycle; the observations are the model at the stations with\n"
      "noise, a few missing values and calms. Lambert conformal grid of 4 km cells around\n"
      "40 N 97 W, time zone -5, the period from 1 July 2008 0:00 local time.\n"
      "  --days N          days of the period (1 to 150) [2]; the model files run from two\n"
      "                    hours before it to one hour after it. Temperatures rise 0.8 K a\n"
      "                    day for five weeks, then fall back as fast, and so on.\n"
      "  --stations N      stations on a lattice over the inner part of the grid [12],\n"
      "                    named DM01.. (D001.. beyond 99); the DS472 control file lists\n"
      "                    them when there are 12 or fewer (and XOUT, off the grid), the\n"
      "                    other control files take the whole grid\n"
      "  --grid NX NY NZ   model cells along x and y (8 or more) and levels [40 30 3]\n"
      "  without options: the demonstration case (2 days, 12 stations, 40 x 30 x 3 cells)\n";
  // Nothing is written under a name that starts with '-': it is an option
  // mistyped, not a folder (./-name writes there).
  std::string dir;
  for (int a = 1; a < argc; ++a) {
    std::string opt = argv[a];
    if (opt == "-h" || opt == "--help") {
      std::fputs(help, stdout);
      return 0;
    }
    if (opt.empty() || opt[0] != '-') {
      if (!dir.empty()) {
        std::fprintf(stderr, "vz_demo: more than one folder named: %s and %s\n%s", dir.c_str(),
                     opt.c_str(), usage);
        return 1;
      }
      dir = opt;
    } else if (opt == "--days" && a + 1 < argc) {
      g_size.days = arg_int(argv[++a]);
    } else if (opt == "--stations" && a + 1 < argc) {
      g_size.stations = arg_int(argv[++a]);
    } else if (opt == "--grid" && a + 3 < argc) {
      g_size.nx = arg_int(argv[++a]);
      g_size.ny = arg_int(argv[++a]);
      g_size.nz = arg_int(argv[++a]);
    } else {
      std::fprintf(stderr, "vz_demo: unknown option or missing value: %s\n%s", opt.c_str(), usage);
      return 1;
    }
  }
  if (dir.empty()) {
    std::fputs(usage, stderr);
    return 1;
  }
  if (g_size.days > 150 || g_size.nx < 8 || g_size.ny < 8) {
    std::fprintf(stderr, "at most 150 days (the period stays in one year), grids of 8 x 8 or more\n");
    return 1;
  }
  std::filesystem::create_directories(dir + "/out");
  std::vector<Station> st = stations();
  write_model(dir + "/calmet_demo.dat", false);
  write_model(dir + "/calmet_demo_v21.dat", true);
  write_tarne(dir + "/obs_tarne.txt", dir, st);
  write_asos(dir + "/obs_asos.csv", st);
  write_ds472(dir, st);
  write_controls(dir);
  write_wrf(dir);
  write_ghcnh(dir + "/obs_ghcnh.psv", st);
  write_row_controls(dir, write_isd(dir, st));
  std::printf("Demo case written to %s\n", dir.c_str());
  return 0;
}
