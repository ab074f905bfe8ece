/*
 * Projects between latitude/longitude and a plane in metres, and writes surface fields to a NetCDF
 * file one time record after another. project and positions are inverses on the same plane, so an
 * offset found with the first can be fed to the second. A Writer goes through create, any number
 * of time calls, then close. create defines the whole layout and keeps the grid, options,
 * positions and variable ids; time relies on these and on a running record index.
 */
#include "wrf_writer/wrf_writer.h"

#include <netcdf.h>

#include <cmath>
#include <cstring>

namespace vz::wrf_writer {

namespace {
constexpr double kR = 6370000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

// Brings a longitude or a difference of longitudes into -180 to 180; both ends stay as they are.
double wrap(double d) {
  while (d > 180.0) d -= 360.0;
  while (d < -180.0) d += 360.0;
  return d;
}

// Lambert conformal conic on the sphere (Snyder's formulas), the pole of the
// true latitudes' hemisphere.
struct Lambert {
  double n, f, rho0, h;
  explicit Lambert(const Grid& g) {
    // Multiplying by h mirrors a southern grid to the north, so one set of formulas serves both
    // hemispheres.
    h = g.truelat1 >= 0 ? 1.0 : -1.0;
    const double p1 = h * g.truelat1 * kRad, p2 = h * g.truelat2 * kRad;
    // n is the cone constant. With equal true latitudes the general quotient would be 0 / 0, so
    // its limit, the sine, is used. For 33 and 45 degrees n is about 0.630.
    n = std::fabs(p1 - p2) < 1e-9
            ? std::sin(p1)
            : std::log(std::cos(p1) / std::cos(p2)) /
                  std::log(std::tan(kPi / 4 + p2 / 2) / std::tan(kPi / 4 + p1 / 2));
    f = std::cos(p1) * std::pow(std::tan(kPi / 4 + p1 / 2), n) / n;
    rho0 = 0.0;  // the plane's origin at the pole
  }
  // Distance in metres from the pole to the parallel lat, measured on the plane.
  double rho(double lat) const { return kR * f / std::pow(std::tan(kPi / 4 + h * lat * kRad / 2), n); }
};
}  // namespace

void project(const Grid& g, double lat, double lon, double& x, double& y) {
  // Wrapping keeps points across the date line close: longitude 179 with stand_lon -179 differs by
  // 358, which becomes -2.
  const double dl = wrap(lon - g.stand_lon) * kRad;
  if (g.map_proj == 1) {
    const Lambert l(g);
    const double r = l.rho(lat), th = l.n * dl;
    x = r * std::sin(th);
    // The pole is the origin, so on the standard longitude a northern point has y = -r and a
    // southern one y = r.
    y = -l.h * r * std::cos(th);
  } else if (g.map_proj == 2) {
    const double h = g.truelat1 >= 0 ? 1.0 : -1.0;
    // Makes the scale true at truelat1; with a true latitude of 90 degrees k is 2.
    const double k = 1.0 + std::sin(h * g.truelat1 * kRad);
    const double r = kR * k * std::tan(kPi / 4 - h * lat * kRad / 2);
    x = r * std::sin(dl);
    y = -h * r * std::cos(dl);
  } else {
    // Every other map_proj value is treated as Mercator, whose origin is the equator at stand_lon,
    // not a pole.
    const double c = std::cos(g.truelat1 * kRad);
    x = kR * c * dl;
    y = kR * c * std::log(std::tan(kPi / 4 + lat * kRad / 2));
  }
}

void positions(const Grid& g, double x0, double y0, std::vector<float>& lat,
               std::vector<float>& lon) {
  lat.assign(std::size_t(g.nx) * std::size_t(g.ny), 0.0f);
  lon = lat;
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i) {
      // x0, y0 is the centre of the first mass point, not a grid corner, since i and j start at 0
      // here.
      const double x = x0 + i * double(g.dx), y = y0 + j * double(g.dx);
      double la = 0, lo = 0;
      if (g.map_proj == 1) {
        const Lambert l(g);
        const double r = std::hypot(x, y);
        // Undoes x = r sin(th), y = -h r cos(th) from project; the angle is then divided by n to
        // give the longitude difference.
        const double th = std::atan2(x, -l.h * y);
        la = l.h * (2 * std::atan(std::pow(kR * l.f / r, 1 / l.n)) - kPi / 2) / kRad;
        lo = g.stand_lon + th / l.n / kRad;
      } else if (g.map_proj == 2) {
        const double h = g.truelat1 >= 0 ? 1.0 : -1.0;
        const double k = 1.0 + std::sin(h * g.truelat1 * kRad);
        const double r = std::hypot(x, y);
        la = h * (kPi / 2 - 2 * std::atan(r / (kR * k))) / kRad;
        lo = g.stand_lon + std::atan2(x, -h * y) / kRad;
      } else {
        const double c = std::cos(g.truelat1 * kRad);
        la = (2 * std::atan(std::exp(y / (kR * c))) - kPi / 2) / kRad;
        lo = g.stand_lon + x / (kR * c) / kRad;
      }
      const std::size_t p = std::size_t(j) * std::size_t(g.nx) + std::size_t(i);
      lat[p] = float(la);
      lon[p] = float(wrap(lo));
    }
}

Writer::~Writer() {
  // close sets the id to -1, so a file closed by hand is not closed again here.
  if (ncid_ >= 0) nc_close(ncid_);
}

bool Writer::create(const std::string& path, const Grid& g, const std::vector<float>& lat,
                    const std::vector<float>& lon, const Options& o) {
  grid_ = g;
  options_ = o;
  lat_ = lat;
  lon_ = lon;
  const int mode = o.kind == Kind::classic    ? NC_CLOBBER
                   : o.kind == Kind::offset64 ? NC_CLOBBER | NC_64BIT_OFFSET
                                              : NC_CLOBBER | NC_NETCDF4;
  if (nc_create(path.c_str(), mode, &ncid_) != NC_NOERR) return false;
  // Without prefilling, values that are never written stay undefined, so each record has to be
  // written in full.
  nc_set_fill(ncid_, NC_NOFILL, nullptr);
  const auto keep = [&](const char* name) { return o.omit.count(name) == 0; };
  int time = -1, date = -1, we = -1, sn = -1;
  bool ok = nc_def_dim(ncid_, "Time", NC_UNLIMITED, &time) == NC_NOERR &&
            nc_def_dim(ncid_, "DateStrLen", std::size_t(o.date_length), &date) == NC_NOERR &&
            nc_def_dim(ncid_, keep("west_east") ? "west_east" : "west_east_x", std::size_t(g.nx),
                       &we) == NC_NOERR &&
            nc_def_dim(ncid_, "south_north", std::size_t(g.ny), &sn) == NC_NOERR;
  if (!ok) return false;
  const auto att_int = [&](const char* name, int v) {
    // An omitted name counts as success, otherwise it would stop the && chain below.
    if (!keep(name)) return true;
    const auto e = o.edit_attribute.find(name);
    if (e != o.edit_attribute.end())
      return nc_put_att_double(ncid_, NC_GLOBAL, name, NC_DOUBLE, 1, &e->second) == NC_NOERR;
    return nc_put_att_int(ncid_, NC_GLOBAL, name, NC_INT, 1, &v) == NC_NOERR;
  };
  const auto att_float = [&](const char* name, float v) {
    if (!keep(name)) return true;
    const auto e = o.edit_attribute.find(name);
    if (e != o.edit_attribute.end()) v = float(e->second);
    return nc_put_att_float(ncid_, NC_GLOBAL, name, NC_FLOAT, 1, &v) == NC_NOERR;
  };
  const char* title = " OUTPUT FROM WRF V4.5 MODEL";
  ok = nc_put_att_text(ncid_, NC_GLOBAL, "TITLE", std::strlen(title), title) == NC_NOERR &&
       att_int("WEST-EAST_GRID_DIMENSION", o.we_attribute ? o.we_attribute : g.nx + 1) &&
       att_int("SOUTH-NORTH_GRID_DIMENSION", o.sn_attribute ? o.sn_attribute : g.ny + 1) &&
       att_float("DX", g.dx) && att_float("DY", g.dy) && att_float("CEN_LAT", g.cen_lat) &&
       att_float("CEN_LON", g.cen_lon) && att_float("TRUELAT1", g.truelat1) &&
       att_float("TRUELAT2", g.truelat2) && att_float("STAND_LON", g.stand_lon) &&
       att_int("MAP_PROJ", g.map_proj);
  if (!ok) return false;
  const int surface[3] = {time, sn, we};
  // Records the id under the variable's name; an omitted variable gets no entry, by which later
  // writes know to skip it.
  const auto def = [&](const char* name, nc_type type, int ndims, const int* dims) {
    if (!keep(name)) return true;
    int id = -1;
    if (nc_def_var(ncid_, name, type, ndims, dims, &id) != NC_NOERR) return false;
    vars_[name] = id;
    return true;
  };
  const int times[2] = {time, date};
  // surface + 1 drops the leading Time dimension, leaving south_north and west_east.
  ok = def("Times", NC_CHAR, 2, times) &&
       def("XLAT", NC_FLOAT, o.positions_with_time ? 3 : 2, o.positions_with_time ? surface : surface + 1) &&
       def("XLONG", NC_FLOAT, o.positions_with_time ? 3 : 2, o.positions_with_time ? surface : surface + 1);
  for (const char* name : {"U10", "V10", "T2", "Q2", "PSFC"}) ok = ok && def(name, NC_FLOAT, 3, surface);
  if (!ok || nc_enddef(ncid_) != NC_NOERR) return false;
  // Positions without a time dimension are written once, after nc_enddef because classic files
  // take no data in define mode.
  if (!o.positions_with_time) {
    for (const char* name : {"XLAT", "XLONG"})
      if (vars_.count(name) &&
          nc_put_var_float(ncid_, vars_[name], (name[1] == 'L' && name[2] == 'A' ? lat_ : lon_).data()) !=
              NC_NOERR)
        return false;
  }
  return true;
}

bool Writer::time(const std::string& utc, const Fields& f) {
  const std::size_t nx = std::size_t(grid_.nx), ny = std::size_t(grid_.ny);
  // One record at index ntimes_; writing past the last one extends the unlimited Time dimension.
  const std::size_t start[3] = {ntimes_, 0, 0}, count[3] = {1, ny, nx};
  const auto put = [&](const char* name, const std::vector<float>& v) {
    const auto it = vars_.find(name);
    // The library reads ny * nx floats from the bare pointer, so v must hold at least that many.
    return it == vars_.end() || nc_put_vara_float(ncid_, it->second, start, count, v.data()) == NC_NOERR;
  };
  std::string text = utc;
  // Fits the text to DateStrLen, padding with NULs or cutting, so that the count matches the
  // buffer.
  text.resize(std::size_t(options_.date_length), '\0');
  const std::size_t tstart[2] = {ntimes_, 0}, tcount[2] = {1, text.size()};
  bool ok = !vars_.count("Times") ||
            nc_put_vara_text(ncid_, vars_["Times"], tstart, tcount, text.data()) == NC_NOERR;
  if (options_.positions_with_time) ok = ok && put("XLAT", lat_) && put("XLONG", lon_);
  ok = ok && put("U10", f.u10) && put("V10", f.v10) && put("T2", f.t2) && put("Q2", f.q2) &&
       put("PSFC", f.psfc);
  // Advances after a failed write too, so the next call uses a new record.
  ++ntimes_;
  return ok;
}

bool Writer::close() {
  const int status = nc_close(ncid_);
  // Reset whatever the status, which keeps the destructor from closing the id a second time.
  ncid_ = -1;
  return status == NC_NOERR;
}

}  // namespace vz::wrf_writer
