#pragma once
// The demonstration's WRF output file: the CALMET file's level-1 fields on
// the same grid (its cells' centres as the mass points), and a control file
// that evaluates it with the TARNE observations.
#include <functional>
#include <string>

namespace vz::demo {

struct WrfDemo {
  int nx, ny;  // cells of the CALMET grid, the mass points of the WRF file
  float dx;    // metres
  float x0, y0;  // south-west corner of the CALMET grid on its Lambert plane, metres
  float clat, clon, tlat1, tlat2;
  int32_t first_stamp;  // the CALMET file's first hour, local YYYYJJJHH
  int hours;            // how many it holds
  int itzon;            // hours added to UTC for local standard time
  std::string period;   // the control file's period and time-zone lines
  // The CALMET hour's level-1 values at cell (i, j), 1-based, of the local stamp.
  std::function<void(int i, int j, int32_t stamp, float& u, float& v, float& t, int& irh)> cell;
};

// The demonstration's surface pressure at cell (i, j), 1-based, Pa: the WRF
// file's PSFC, and through the density the CALMET file's.
float surface_pressure_pa(int i, int j);

// Writes dir/wrf_demo.nc (NetCDF-3 classic) and dir/demo_wrf.inp; exits on failure.
void write_wrf_demo(const std::string& dir, const WrfDemo& demo);

}  // namespace vz::demo
