#pragma once
// Small WRF files for the tests of the WRF source: a grid whose mass points'
// XLAT/XLONG come from the writer's own textbook projection, and fields that
// are simple functions of the mass point and the hour.
#include <string>
#include <vector>

#include "wrf_writer/wrf_writer.h"

namespace wtest {

namespace ww = vz::wrf_writer;

// The grid's mass point (1, 1) on the textbook plane, metres: the grid lies
// around the centre's place.
inline void corner_of(const ww::Grid& g, double& x0, double& y0) {
  ww::project(g, g.cen_lat, g.cen_lon, x0, y0);
  x0 -= 0.5 * (g.nx - 1) * double(g.dx);
  y0 -= 0.5 * (g.ny - 1) * double(g.dx);
}

// Fields of an hour n: U10 = i + n, V10 = j - n, T2 = 280 + i / 2 + j / 4 + n,
// Q2 = 0.001 * (1 + i / 10), PSFC = 95000 + 10 j.
inline ww::Fields fields_of(const ww::Grid& g, int n) {
  ww::Fields f;
  for (int j = 1; j <= g.ny; ++j)
    for (int i = 1; i <= g.nx; ++i) {
      f.u10.push_back(float(i + n));
      f.v10.push_back(float(j - n));
      f.t2.push_back(280.0f + 0.5f * float(i) + 0.25f * float(j) + float(n));
      f.q2.push_back(0.001f * (1.0f + 0.1f * float(i)));
      f.psfc.push_back(95000.0f + 10.0f * float(j));
    }
  return f;
}

// Writes path with the given UTC times (hour n of the list gets fields_of(n)).
inline void write_wrf(const std::string& path, const ww::Grid& g,
                      const std::vector<std::string>& times,
                      const ww::Options& options = ww::Options()) {
  double x0 = 0, y0 = 0;
  corner_of(g, x0, y0);
  std::vector<float> lat, lon;
  ww::positions(g, x0, y0, lat, lon);
  ww::Writer w;
  if (!w.create(path, g, lat, lon, options)) throw std::runtime_error("cannot create " + path);
  for (std::size_t n = 0; n < times.size(); ++n)
    if (!w.time(times[n], fields_of(g, int(n)))) throw std::runtime_error("cannot write " + path);
  if (!w.close()) throw std::runtime_error("cannot close " + path);
}

}  // namespace wtest
