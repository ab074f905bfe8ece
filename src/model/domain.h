#pragma once
// The grid record: the model grid of the run and its map projection
// (Lambert conformal, or UTM), set up from the first model file.
#include <cstdint>
#include <string>

namespace vz {

// The plane a grid lies in. Every CALMET projection code but "UTM" is placed
// as Lambert conformal (a code other than "LCC" is warned about first); WRF
// grids are Lambert conformal, polar stereographic or Mercator (MAP_PROJ 1, 2, 3).
enum class MapProjection : uint8_t { lambert, utm, polar_stereographic, mercator };

struct Domain {
  int32_t nx = 0;   // grid cells west-east (columns); every file of the run has the same
  int32_t ny = 0;   // grid cells south-north (rows)
  int32_t nz = 0;   // vertical levels
  MapProjection projection = MapProjection::lambert;  // how stations are placed, winds turned
  float clat = 0;   // latitude of the projection origin, degrees north (Lambert grids)
  float clon = 0;   // central meridian of the projection, degrees east (Lambert, polar stereographic, Mercator)
  // First true latitude, degrees (Lambert grids; the one true latitude of
  // polar stereographic and Mercator grids, whose sign picks the pole of a
  // polar stereographic one).
  float tlat1 = 0;
  float tlat2 = 0;  // second true latitude, degrees (Lambert grids)
  int32_t utm_zone = 0;    // UTM zone 1..60 (UTM grids)
  bool utm_south = false;  // southern hemisphere: northings carry the 10,000 km false northing
  // South-west grid point in projection km (UTM: easting and northing with
  // their false origins). The names are historical: they have nothing to do
  // with any other model's grid.
  float x0mm5 = 0, y0mm5 = 0;
  float deltax = 0;       // grid spacing, km (the same in x and y, despite the name)
  float cone_factor = 0;  // grid rotation per degree of longitude from clon (dimensionless)
  // North-east grid point in projection km: x0mm5 + (nx - 1) * deltax and the
  // same in y. Historical names like x0mm5's.
  float xfmm5 = 0, yfmm5 = 0;
  // The south-west grid point and the spacing in metres as the file gives
  // them: UTM placement works from these, since a northing of thousands of
  // km in float km is only good to half a metre; so do polar stereographic
  // and Mercator grids.
  float x0_m = 0, y0_m = 0, spacing_m = 0;
  std::string grid_file;  // the model file the grid was set up from, named when a later one differs

  bool operator==(const Domain&) const = default;
};

}  // namespace vz
