/*
 * Turns the global attributes and the corner mass point of a WRF file into the Domain on which the
 * run places its sites, and refuses files whose grid it cannot take. grid_wrf does the set-up and
 * keeps the raw attributes beside the Domain for report_wrf_grid. check_wrf_placement then
 * projects the file's own positions back onto that Domain, and check_same_wrf_grid compares the
 * Domain of a later file with the run's, so both need a Domain that grid_wrf has completed. The
 * code after each test relies on refuse_file not returning.
 */
#include "model/wrf/grid.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/format.h"
#include "core/tidy_text.h"
#include "model/grid.h"
#include "model/grid_projection.h"
#include "model/projection.h"
#include "model/wrf/netcdf_file.h"

namespace vz {

namespace {

std::string float_text(float v) {
  std::string s;
  put_shortest(s, v);
  return s;
}

// grid_wrf yields only the first three; a value without a case gives an empty name, not a null
// pointer.
const char* projection_name(MapProjection p) {
  switch (p) {
    case MapProjection::lambert: return "Lambert conformal";
    case MapProjection::polar_stereographic: return "polar stereographic";
    case MapProjection::mercator: return "Mercator";
    case MapProjection::utm: return "UTM";
  }
  return "";
}

// A staggered size attribute must be one more than the mass points' dimension.
int32_t mass_points(const NetcdfFile& f, const char* dim, const char* attribute) {
  const std::size_t length = f.dimension(dim);
  const double staggered = f.number_attribute(attribute);
  // The upper bound of 2^27 also makes the cast to int32_t at the end lossless.
  if (length < 2 || length > std::size_t(kMaxWrfGridPoints))
    f.refuse_file(std::string("the dimension ") + dim + " is " + int_text(int64_t(length)) +
                  ", not a grid the run can take");
  // Compared in double, so that a large size is not rounded; the narrowing to float serves the
  // message only. A west_east of 99 needs a WEST-EAST_GRID_DIMENSION of 100.
  if (staggered != double(length) + 1.0)
    f.refuse_file(std::string("the dimension ") + dim + " is " + int_text(int64_t(length)) +
                  ", but the attribute " + attribute + " is " + float_text(float(staggered)) +
                  " (it must be one more)");
  return int32_t(length);
}

// The latitude and longitude variables, with or without the Time dimension.
NetcdfFile::Variable position_variable(const NetcdfFile& f, const char* var) {
  return f.variable(var, {{"Time", "south_north", "west_east"}, {"south_north", "west_east"}});
}

// One field of mass points of XLAT or XLONG (the first time when they have one).
void read_positions(const NetcdfFile& f, const char* var, const WrfGridAttributes& a,
                    std::size_t rows, std::vector<float>& out) {
  // The layout that matched decides below how many start and count entries the read needs. Of a
  // only west_east is used; out gets rows * west_east values, west_east running fastest, from the
  // southernmost row on.
  const NetcdfFile::Variable v = position_variable(f, var);
  const std::size_t nx = std::size_t(a.west_east);
  if (v.dims.size() == 3) {
    // A Time dimension of length 0 has no index 0 to read, so this is refused here with its reason
    // rather than left to fail in the read.
    if (f.dimension("Time") == 0)
      f.refuse_file(std::string("no output time, so the variable ") + var +
                    " gives no position of the grid");
    f.read_floats(v, {0, 0, 0}, {1, rows, nx}, out);
  } else {
    f.read_floats(v, {0, 0}, {rows, nx}, out);
  }
}

}  // namespace

WrfGridSetup grid_wrf(const NetcdfFile& f) {
  WrfGridSetup s;
  WrfGridAttributes& a = s.att;
  const double map_proj = f.number_attribute("MAP_PROJ");
  // Exact comparison also refuses NaN and fractions such as 1.5, so the cast below loses nothing.
  if (map_proj != 1.0 && map_proj != 2.0 && map_proj != 3.0)
    f.refuse_file("MAP_PROJ is " + float_text(float(map_proj)) +
                  "; the run takes 1 (Lambert conformal), 2 (polar stereographic) and 3 (Mercator)");
  a.map_proj = int32_t(map_proj);
  a.truelat1 = float(f.number_attribute("TRUELAT1"));
  a.truelat2 = float(f.number_attribute("TRUELAT2"));
  a.stand_lon = float(f.number_attribute("STAND_LON"));
  a.cen_lat = float(f.number_attribute("CEN_LAT"));
  a.cen_lon = float(f.number_attribute("CEN_LON"));
  a.dx = float(f.number_attribute("DX"));
  a.dy = float(f.number_attribute("DY"));
  a.west_east = mass_points(f, "west_east", "WEST-EAST_GRID_DIMENSION");
  a.south_north = mass_points(f, "south_north", "SOUTH-NORTH_GRID_DIMENSION");
  // Each dimension alone may be as large as 2^27, so the product can reach 2^54 and is formed in
  // 64 bits.
  if (int64_t(a.west_east) * int64_t(a.south_north) > kMaxWrfGridPoints)
    f.refuse_file("the grid of " + int_text(a.west_east) + " x " + int_text(a.south_north) +
                  " mass points is too large");
  if (!(a.dx > 0.0f) || !std::isfinite(a.dx))
    f.refuse_file("DX is " + float_text(a.dx) + "; it must be a positive spacing in metres");
  // dx is known to be finite here, so a NaN in DY counts as different and is refused as well.
  if (a.dy != a.dx)
    f.refuse_file("DY is " + float_text(a.dy) + " and DX " + float_text(a.dx) +
                  "; the run takes grids of square cells only");
  // The negated <= refuses NaN too, for which the comparison is false; the tests of DX and of the
  // corner are written the same way.
  for (float lat : {a.truelat1, a.truelat2})
    if (!(std::fabs(lat) <= 90.0f))
      f.refuse_file("TRUELAT1 or TRUELAT2 is not a latitude: " + float_text(lat));
  if (a.map_proj == 3 && !(std::fabs(a.truelat1) < 90.0f))
    f.refuse_file("TRUELAT1 of a Mercator grid is " + float_text(a.truelat1) +
                  "; it must lie between the poles");
  if (a.map_proj == 2 && a.truelat1 == 0.0f)
    f.refuse_file("TRUELAT1 of a polar stereographic grid is 0; it picks the pole");

  std::vector<float> corner;
  // One row is enough here, as its first value is mass point (1, 1). The whole field is read only
  // by check_wrf_placement.
  read_positions(f, "XLAT", a, 1, corner);
  a.corner_lat = corner[0];
  read_positions(f, "XLONG", a, 1, corner);
  a.corner_lon = corner[0];
  if (!(std::fabs(a.corner_lat) <= 90.0f) || !(std::fabs(a.corner_lon) <= 360.0f))
    f.refuse_file("the corner mass point's XLAT/XLONG " + float_text(a.corner_lat) + "/" +
                  float_text(a.corner_lon) + " is not a latitude and longitude");

  Domain& d = s.domain;
  d.grid_file = f.name();
  d.nx = a.west_east;
  d.ny = a.south_north;
  d.nz = 1;
  d.projection = a.map_proj == 1   ? MapProjection::lambert
                 : a.map_proj == 2 ? MapProjection::polar_stereographic
                                   : MapProjection::mercator;
  d.clat = a.cen_lat;
  // The projection's central meridian is STAND_LON; CEN_LON takes no part in the set-up and is
  // only reported.
  d.clon = a.stand_lon;
  d.tlat1 = a.truelat1;
  d.tlat2 = a.truelat2;
  // Both units are kept: deltax in kilometres, spacing_m in metres.
  d.deltax = a.dx * 0.001f;
  d.spacing_m = a.dx;
  if (d.projection == MapProjection::lambert) {
    d.cone_factor = cone_factor(d.tlat1, d.tlat2);
    float x = 0.0f, y = 0.0f;
    LambertConformal(d.clat, d.clon, d.tlat1, d.tlat2).to_plane(a.corner_lon, a.corner_lat, x, y);
    // The origin is the outer corner of cell (1, 1), half a cell south-west of its mass point.
    // With DX 3000 m, deltax is 3; a corner mass point at x = -148.5 km gives x0mm5 = -150 and
    // x0_m = -150000.
    d.x0mm5 = x - 0.5f * d.deltax;
    d.y0mm5 = y - 0.5f * d.deltax;
    d.x0_m = d.x0mm5 * 1000.0f;
    d.y0_m = d.y0mm5 * 1000.0f;
  } else {
    d.cone_factor = d.projection == MapProjection::polar_stereographic ? 1.0f : 0.0f;
    // GridProjection is built from d, so the projection, latitudes, meridian, spacing and cone
    // factor are set before this line, while the origin is what it helps to find.
    const ProjectedPoint p = GridProjection(d).forward(a.corner_lat, a.corner_lon);
    // Here the metres come first and the kilometres are derived from them, the reverse of the
    // Lambert branch. The half cell is taken off in double, so that rounding to float happens
    // once.
    d.x0_m = float(p.x - 0.5 * double(a.dx));
    d.y0_m = float(p.y - 0.5 * double(a.dx));
    d.x0mm5 = d.x0_m * 0.001f;
    d.y0mm5 = d.y0_m * 0.001f;
  }
  // South-west corner of the last cell, not the far edge of the grid: with x0mm5 = -150, nx = 100
  // and deltax = 3 this is -150 + 99 * 3 = 147.
  d.xfmm5 = d.x0mm5 + float(d.nx - 1) * d.deltax;
  d.yfmm5 = d.y0mm5 + float(d.ny - 1) * d.deltax;
  return s;
}

void check_wrf_placement(const NetcdfFile& f, const Domain& d) {
  // Only the dimensions are filled in, since read_positions needs nothing else of the attributes.
  WrfGridAttributes a;
  a.west_east = d.nx;
  a.south_north = d.ny;
  const std::size_t rows = std::size_t(d.ny);
  std::vector<float> lat, lon;
  read_positions(f, "XLAT", a, rows, lat);
  read_positions(f, "XLONG", a, rows, lon);
  const GridProjection projection(d);
  // The mass point farthest from its own place, to name in a refusal.
  float worst = 0.0f;
  int32_t worst_i = 0, worst_j = 0;
  for (int32_t j = 1; j <= d.ny; ++j)
    for (int32_t i = 1; i <= d.nx; ++i) {
      // Row by row from the south, as the file stores it: with nx = 100, mass point (3, 2) is
      // element 102.
      const std::size_t p = std::size_t(j - 1) * std::size_t(d.nx) + std::size_t(i - 1);
      const GridPoint g = projection.grid_point(lat[p], lon[p]);
      const float off = std::hypot(g.ri - (float(i) + 0.5f), g.rj - (float(j) + 0.5f));
      // Negated so that a NaN distance, from a bad XLAT/XLONG or a point without a projection,
      // enters the branch. It is stored as infinity, because a NaN kept in worst would make each
      // later comparison false.
      if (!(off <= worst)) {
        worst = std::isnan(off) ? INFINITY : off;
        worst_i = i;
        worst_j = j;
        if (std::isinf(worst)) break;
      }
    }
  // At a DX of 3000 m the tolerance is 150 m. Past this line worst is above zero, so worst_i and
  // worst_j have been set and the index below starts at 0 or more.
  if (worst <= 0.05f) return;
  const std::size_t p = std::size_t(worst_j - 1) * std::size_t(d.nx) + std::size_t(worst_i - 1);
  f.refuse_file("the grid of its attributes (MAP_PROJ, TRUELAT1, TRUELAT2, STAND_LON, DX and the "
                "corner mass point) places the mass point (" + int_text(worst_i) + ", " +
                int_text(worst_j) + ") of XLAT/XLONG " + float_text(lat[p]) + "/" +
                float_text(lon[p]) + " " + (std::isinf(worst) ? std::string("nowhere") :
                float_text(worst) + " cells from its own place") +
                " (at most 0.05 is taken): the variables XLAT and XLONG do not fit the attributes");
}

void check_same_wrf_grid(const NetcdfFile& f, const Domain& run, const WrfGridSetup& here) {
  const Domain& d = here.domain;
  const auto differs = [&](const char* what, const std::string& mine, const std::string& first) {
    f.refuse_file("its grid is not that of the first model file " + run.grid_file + ": its " +
                  what + " is " + mine + ", the first file's " + first);
  };
  // Size and projection come first, as the numbers compared below mean the same thing only within
  // one projection.
  if (d.nx != run.nx || d.ny != run.ny)
    differs("grid (west_east x south_north)", int_text(d.nx) + " x " + int_text(d.ny),
            int_text(run.nx) + " x " + int_text(run.ny));
  if (d.projection != run.projection)
    differs("map projection (MAP_PROJ)", projection_name(d.projection),
            projection_name(run.projection));
  const auto compare = [&](const char* what, float mine, float first) {
    // Compared as stored: the same model run gives the same bits.
    if (mine != first) differs(what, float_text(mine), float_text(first));
  };
  compare("grid spacing (DX, m)", d.spacing_m, run.spacing_m);
  compare("first true latitude (TRUELAT1)", d.tlat1, run.tlat1);
  compare("second true latitude (TRUELAT2)", d.tlat2, run.tlat2);
  compare("central meridian (STAND_LON)", d.clon, run.clon);
  compare("centre latitude (CEN_LAT)", d.clat, run.clat);
  // The corner is derived by the same arithmetic in grid_wrf for both files, so equal inputs give
  // equal results and no tolerance is needed.
  compare("x of the south-west corner from XLAT/XLONG (km)", d.x0mm5, run.x0mm5);
  compare("y of the south-west corner from XLAT/XLONG (km)", d.y0mm5, run.y0mm5);
}

// Takes the whole set-up rather than the Domain, because CEN_LON, DY and the corner's XLAT/XLONG
// are kept only in the attributes.
void report_wrf_grid(Console& con, const WrfGridSetup& s) {
  const WrfGridAttributes& a = s.att;
  const Domain& d = s.domain;
  con.write({"WRF grid attributes "});
  con.write({"MAP_PROJ:", a.map_proj, projection_name(d.projection)});
  con.write({"TRUELAT1, TRUELAT2:", a.truelat1, a.truelat2});
  con.write({"STAND_LON:", a.stand_lon});
  con.write({"CEN_LAT, CEN_LON:", a.cen_lat, a.cen_lon});
  con.write({"DX, DY:", a.dx, a.dy});
  con.write({"west_east, south_north:", a.west_east, a.south_north});
  con.write({"XLAT, XLONG of mass point (1,1):", a.corner_lat, a.corner_lon});

  write_grid_parameters(con, d, "WRF");
}

}  // namespace vz
