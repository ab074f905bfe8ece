// wrf_bench_case: writes the case of the WRF sampling benchmark into a folder:
// a year of hourly WRF output on a Lambert conformal grid (NetCDF 64-bit
// offset, the variables a wrfout file has for the run and no others), CSV
// observations of the stations once a day, and the control file.
//
//   wrf_bench_case FOLDER [hours=8760] [nx=200] [ny=200] [stations=500]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/format.h"
#include "wrf_writer/wrf_writer.h"

namespace ww = vz::wrf_writer;

namespace {

// Builds a self-contained benchmark folder: a NetCDF model file, a CSV file of station
// observations and the control file that names both. The grid's latitudes and longitudes are
// computed once, given to the model writer, and used again to place each station exactly on a grid
// point. Hours are counted from the start of 2009, and the model and observation times come from
// the same conversion, which keeps the two in step. The control file's period is derived from the
// hour count, so it ends at the last model hour.
bool arg_int(std::string_view arg, std::string_view key, int& v) {
  if (arg.substr(0, key.size()) != key || arg.size() <= key.size() + 1 || arg[key.size()] != '=')
    return false;
  // atoi gives 0 for text that is not a number, so the test for a positive value refuses "nx=abc"
  // as well as "nx=0".
  v = std::atoi(std::string(arg.substr(key.size() + 1)).c_str());
  return v > 0;
}

// The hour counts from 0 and the day from 1: hour 36 is day 2, hour 12, giving 2009-01-02, the
// separator, then 12:00.
std::string utc_text(int hour_of_year, char date_time) {
  const int day = hour_of_year / 24 + 1, hour = hour_of_year % 24;
  const int md = vz::caldate(2009, day);
  return "2009-" + vz::fmt_int(md / 100, 2, 2) + "-" + vz::fmt_int(md % 100, 2, 2) + date_time +
         vz::fmt_int(hour, 2, 2) + ":00";
}

// A number in fixed form without its leading blanks.
std::string fixed(float v, int d) {
  // The 14-column field comes padded on the left; the blanks are cut so that they do not end up
  // inside a CSV field.
  const std::string s = vz::fmt_fixed(v, 14, d);
  return s.substr(s.find_first_not_of(' '));
}

// Pads the label to 20 columns so that the value starts in column 21; a longer label would be cut.
std::string line(const std::string& label, const std::string& value) {
  std::string l = label;
  l.resize(20, ' ');
  return l + value + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: wrf_bench_case FOLDER [hours=8760] [nx=200] [ny=200] [stations=500]\n",
               stderr);
    return 1;
  }
  const std::string dir = argv[1];
  int hours = 8760, nx = 200, ny = 200, stations = 500;
  for (int a = 2; a < argc; ++a) {
    const std::string_view arg(argv[a]);
    if (!arg_int(arg, "hours", hours) && !arg_int(arg, "nx", nx) && !arg_int(arg, "ny", ny) &&
        !arg_int(arg, "stations", stations)) {
      std::fprintf(stderr, "wrf_bench_case: not an option: %s\n", argv[a]);
      return 1;
    }
  }
  // 2009 is not a leap year: 365 x 24 = 8760.
  if (hours > 8760) hours = 8760;  // the period stays in 2009
  // Makes the case folder and its out folder together, before the first file is created; the
  // control file sends its results to out.
  std::filesystem::create_directories(dir + "/out");

  ww::Grid g;
  g.nx = nx;
  g.ny = ny;
  g.dx = g.dy = 4000.0f;
  // Over western Europe, where the stations' time zone is UTC's.
  g.truelat1 = 45.0f;
  g.truelat2 = 55.0f;
  g.stand_lon = g.cen_lon = 5.0f;
  g.cen_lat = 50.0f;
  double x0 = 0, y0 = 0;
  // Projects the grid's centre, then steps back half the grid's width and height to its first
  // point: for 200 points at 4000 m, 0.5 x 199 x 4000 = 398,000 m each way.
  ww::project(g, g.cen_lat, g.cen_lon, x0, y0);
  x0 -= 0.5 * (nx - 1) * double(g.dx);
  y0 -= 0.5 * (ny - 1) * double(g.dx);
  std::vector<float> lat, lon;
  ww::positions(g, x0, y0, lat, lon);
  ww::Options o;
  // Five fields of 40,000 floats over 8760 hours come to about 7 GB, beyond the 32-bit offsets of
  // the classic format.
  o.kind = ww::Kind::offset64;
  o.positions_with_time = false;
  ww::Writer w;
  const std::string model = dir + "/wrfout_bench.nc";
  if (!w.create(model, g, lat, lon, o)) {
    std::fprintf(stderr, "wrf_bench_case: cannot create %s\n", model.c_str());
    return 1;
  }
  const std::size_t n = std::size_t(nx) * std::size_t(ny);
  ww::Fields f;
  // The list holds pointers so that the fields themselves are resized, not copies; the buffers are
  // then reused for each hour.
  for (std::vector<float>* v : {&f.u10, &f.v10, &f.t2, &f.q2, &f.psfc}) v->resize(n);
  for (int h = 0; h < hours; ++h) {
    // Runs from -12 at midnight to 11 at 23 h, then drops back: a sawtooth, not a sine.
    const float diurnal = float(h % 24) - 12.0f;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // x varies fastest; the station loop finds its latitude and longitude with the same
        // formula.
        const std::size_t p = std::size_t(j) * std::size_t(nx) + std::size_t(i);
        f.u10[p] = 2.0f + 0.01f * float(i) + 0.1f * diurnal;
        f.v10[p] = -1.0f + 0.02f * float(j) - 0.05f * diurnal;
        // At j = 0 the first hour is 285 - 3.6 = 281.4 K; the last term adds 0.005 K a day, 1.82 K
        // by day 365.
        f.t2[p] = 285.0f + 0.3f * diurnal - 0.01f * float(j) + 0.005f * float(h / 24);
        f.q2[p] = 0.006f + 0.00001f * float(i);
        f.psfc[p] = 98000.0f + 2.0f * float(j);
      }
    // The added seconds complete WRF's 19-character time, as in 2009-01-01_00:00:00.
    if (!w.time(utc_text(h, '_') + ":00", f)) {
      std::fprintf(stderr, "wrf_bench_case: cannot write %s\n", model.c_str());
      return 1;
    }
  }
  if (!w.close()) return 1;

  // Stations over the inner part of the grid, each reporting at noon UTC.
  std::ofstream obs(dir + "/obs.csv", std::ios::binary);
  obs << "station,time,latitude,longitude,wind_speed[m/s],wind_direction[deg],temperature[C],"
         "relative_humidity[%]\n";
  // The smallest square layout that holds the stations: 500 give 23 columns, filled row by row.
  const int columns = int(std::ceil(std::sqrt(double(stations))));
  // Whole days only: a part day at the end gets no observations.
  for (int d = 0; d < hours / 24; ++d)
    for (int s = 0; s < stations; ++s) {
      // Multiplying before the integer division keeps the spacing even: with nx = 200 and 23
      // columns, the last station column is at 10 + 22 x 180 / 23 = 182.
      const int ci = 10 + (s % columns) * (nx - 20) / columns;
      const int cj = 10 + (s / columns) * (ny - 20) / columns;
      const std::size_t p = std::size_t(cj) * std::size_t(nx) + std::size_t(ci);
      // The values are made from the station and day numbers, so a rerun gives the same file.
      // Directions stay within 180 to 349 degrees: station 5 on the first day has 180 + 185 % 170
      // = 195.
      obs << "B" << vz::fmt_int(s, 4, 4) << "," << utc_text(d * 24 + 12, 'T') << "Z,"
          << fixed(lat[p], 4) << "," << fixed(lon[p], 4) << ","
          << fixed(3.0f + 0.1f * float(s % 7), 1) << ","
          << vz::int_text(180 + (s * 37 + d) % 170) << ","
          << fixed(12.0f + 0.1f * float(s % 13), 1) << ","
          << vz::int_text(40 + (s + d) % 50) << "\n";
    }
  // Based on the last hour rather than the count: 24 hours end on day 1 at 23, 25 hours on day 2
  // at 0.
  const int last_day = (hours - 1) / 24 + 1, md = vz::caldate(2009, last_day);
  // Time zone 0 makes the local begin and end times the same as the UTC times in the model file.
  std::ofstream c(dir + "/bench_wrf.inp", std::ios::binary);
  c << line("Run note", "WRF sampling benchmark") << line("Hourly stats", "out/hourly.csv")
    << line("Daily summary", "out/daily.csv") << line("Station stats", "out/station.csv")
    << line("Pairs file", "None") << line("Obs format", "CSV") << line("CSV files", "    1")
    << line("CSV file", "obs.csv") << line("Begin (local)", "2009 1 1 0")
    << line("End (local)", "2009 " + std::to_string(md / 100) + " " + std::to_string(md % 100) +
                               " " + std::to_string((hours - 1) % 24))
    << line("Time zone", "0") << line("Stations", "0") << "wrfout_bench.nc\n";
  std::printf("WRF benchmark case written to %s\n", dir.c_str());
  return 0;
}
