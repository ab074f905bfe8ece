/*
 * Builds a WRF output file hour by hour from a cell callback, then the control file that names it.
 * The origin of the CALMET plane is first placed on the writer's plane, so that the cell centres
 * can be turned into latitudes and longitudes. Each hour refills one set of arrays, converts the
 * local stamp to UTC text and appends a record; a failed NetCDF step ends the program with status
 * 1.
 */
#include "demo_wrf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "core/calendar.h"
#include "core/format.h"
#include "wrf_writer/wrf_writer.h"

namespace vz::demo {

namespace {

// The mixing ratio that gives the relative humidity rh (percent) at t (K) and
// p (Pa) by the reader's rule (saturation over water as the DS472 reader has it).
double mixing_ratio(double rh, double t, double p) {
  // The formula takes Celsius and gives es in hPa, hence p / 100. At 273.15 K, 100000 Pa and rh
  // 100, es is 6.1078 and the result about 0.00382 kg/kg.
  const double c = t - 273.15;
  const double es = 6.1078 * std::pow(10.0, 7.5 * c / (c + 237.5));
  return rh / 100.0 * 0.622 * es / (p / 100.0 - es);
}

std::string cline(const std::string& label, const std::string& value) {
  std::string l = label;
  // Pads a short label and cuts a long one, so the value starts in column 21.
  l.resize(20, ' ');
  return l + value + "\n";
}

}  // namespace

float surface_pressure_pa(int i, int j) { return 96500.0f + 40.0f * float(i) - 25.0f * float(j); }

void write_wrf_demo(const std::string& dir, const WrfDemo& d) {
  wrf_writer::Grid g;
  g.map_proj = 1;
  g.truelat1 = d.tlat1;
  g.truelat2 = d.tlat2;
  g.stand_lon = d.clon;
  g.cen_lat = d.clat;
  g.cen_lon = d.clon;
  g.dx = g.dy = d.dx;
  g.nx = d.nx;
  g.ny = d.ny;
  // The plane of the CALMET grid has its origin at (clat, clon); the
  // writer's at the pole: the cell centres shifted by the origin's place.
  double ox = 0.0, oy = 0.0;
  wrf_writer::project(g, d.clat, d.clon, ox, oy);
  std::vector<float> lat, lon;
  // Half a cell leads from the south-west corner to the first cell centre, where positions starts
  // counting.
  wrf_writer::positions(g, ox + d.x0 + 0.5 * d.dx, oy + d.y0 + 0.5 * d.dx, lat, lon);

  const std::string path = dir + "/wrf_demo.nc";
  wrf_writer::Writer w;
  if (!w.create(path, g, lat, lon)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  const std::size_t n = std::size_t(d.nx) * std::size_t(d.ny);
  wrf_writer::Fields f;
  for (std::vector<float>* v : {&f.u10, &f.v10, &f.t2, &f.q2, &f.psfc}) v->resize(n);
  int32_t stamp = d.first_stamp;
  for (int h = 0; h < d.hours; ++h) {
    const int32_t year = stamp_year(stamp), day = stamp_day(stamp), hour = stamp_hour(stamp);
    for (int j = 1; j <= d.ny; ++j)
      for (int i = 1; i <= d.nx; ++i) {
        const std::size_t p = std::size_t(j - 1) * std::size_t(d.nx) + std::size_t(i - 1);
        int irh = 0;
        d.cell(i, j, stamp, f.u10[p], f.v10[p], f.t2[p], irh);
        f.psfc[p] = surface_pressure_pa(i, j);
        // Reads the temperature and pressure just stored for this cell, so it must come last.
        f.q2[p] = float(mixing_ratio(irh, f.t2[p], f.psfc[p]));
      }
    // itzon leads from UTC to local time, so its negative leads back: with -6, local hour 0 is 06
    // UTC.
    const LocalTime utc = shift_to_local(year, day, hour, -d.itzon);
    const int32_t md = caldate(utc.year, utc.day);
    const std::string text = fmt_int(utc.year, 4, 4) + "-" + fmt_int(md / 100, 2, 2) + "-" +
                             fmt_int(md % 100, 2, 2) + "_" + fmt_int(utc.hour, 2, 2) + ":00:00";
    if (!w.time(text, f)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    // Goes through the calendar because adding 1 to a stamp ending in hour 23 would not reach the
    // next day.
    const LocalTime next = shift_to_local(year, day, hour, 1);
    stamp = make_stamp(next.year, next.day, next.hour);
  }
  if (!w.close()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }

  std::ofstream c(dir + "/demo_wrf.inp", std::ios::binary);
  // d.period goes in as it is and must bring its own line ends.
  c << cline("Run note", "VUZAduda demo, TARNE observations") << cline("Hourly stats", "out/wrf_hourly.csv")
    << cline("Daily summary", "out/wrf_daily.csv") << cline("Station stats", "out/wrf_station.csv")
    << cline("Pairs file", "out/wrf_pairs.csv") << cline("Obs format", "TARNE")
    << cline("Obs file", "obs_tarne.txt") << d.period << cline("Stations", "0") << "wrf_demo.nc\n";
}

}  // namespace vz::demo
