#pragma once
// Writes small WRF output files (wrfout, NetCDF) for tests, the demonstration
// and the benchmark: the global attributes of the grid, Times, XLAT and XLONG
// of the mass points and the surface fields U10, V10, T2, Q2 and PSFC, one
// output time after another, through the NetCDF C library.
//
// Faulty files for the refusals: Options::omit leaves out attributes,
// variables or dimensions by name, Options::edit_attribute writes another
// value, and Options::we_attribute / sn_attribute another staggered size.
//
// Example:
//   wrf_writer::Grid g;                       // 8 x 6 Lambert conformal
//   wrf_writer::Writer w;
//   w.create("wrfout.nc", g, lat, lon);       // lat, lon: nx * ny, i fastest
//   w.time("2008-07-01_05:00:00", fields);    // fields: five nx * ny arrays
//   w.close();
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vz::wrf_writer {

struct Grid {
  int map_proj = 1;
  float truelat1 = 33.0f, truelat2 = 45.0f, stand_lon = -97.0f;
  float cen_lat = 40.0f, cen_lon = -97.0f;
  float dx = 4000.0f, dy = 4000.0f;
  int nx = 8, ny = 6;  // mass points: the dimensions west_east and south_north
};

// One output time's fields, nx * ny each, i fastest.
struct Fields {
  std::vector<float> u10, v10, t2, q2, psfc;
};

enum class Kind { classic, offset64, netcdf4 };

struct Options {
  Kind kind = Kind::classic;
  bool positions_with_time = true;  // XLAT/XLONG (Time, south_north, west_east), as wrfout has them
  std::set<std::string> omit;       // attributes, variables or dimensions not written
  std::map<std::string, double> edit_attribute;  // numeric global attributes written with another value
  int we_attribute = 0, sn_attribute = 0;  // staggered sizes written instead of nx + 1, ny + 1 (0: those)
  int date_length = 19;                    // the dimension DateStrLen
};

class Writer {
 public:
  ~Writer();
  // Creates path with the grid's attributes and the positions of its mass points.
  bool create(const std::string& path, const Grid& grid, const std::vector<float>& lat,
              const std::vector<float>& lon, const Options& options = Options());
  // Appends an output time (UTC text "YYYY-MM-DD_HH:MM:SS") and its fields.
  bool time(const std::string& utc, const Fields& fields);
  bool close();

 private:
  int ncid_ = -1;
  Grid grid_;
  Options options_;
  std::vector<float> lat_, lon_;
  std::size_t ntimes_ = 0;
  std::map<std::string, int> vars_;
};

// Mass point positions for a grid from an inverse projection: lat and lon of
// (x0 + (i - 1) dx, y0 + (j - 1) dx) metres on the plane of the grid, double,
// on the 6370 km sphere (textbook formulas, independent of the reader's).
void positions(const Grid& grid, double x0, double y0, std::vector<float>& lat,
               std::vector<float>& lon);
// The forward projection of the same formulas, metres.
void project(const Grid& grid, double lat, double lon, double& x, double& y);

}  // namespace vz::wrf_writer
