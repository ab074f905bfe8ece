#pragma once
// The grid record: the model grid of the run and its Lambert conformal
// projection, set up from the first model file.
#include <cstdint>

namespace vz {

struct Domain {
  int32_t nx = 0;   // grid cells west-east (columns); every file of the run has the same
  int32_t ny = 0;   // grid cells south-north (rows)
  int32_t nz = 0;   // vertical levels
  float clat = 0;   // latitude of the projection origin, degrees north
  float clon = 0;   // central meridian of the projection, degrees east
  float tlat1 = 0;  // first true latitude, degrees
  float tlat2 = 0;  // second true latitude, degrees
  // South-west grid point in projection km. The names are historical: they have
  // nothing to do with any other model's grid.
  float x0mm5 = 0, y0mm5 = 0;
  float deltax = 0;       // grid spacing, km (the same in x and y, despite the name)
  float cone_factor = 0;  // grid rotation per degree of longitude from clon (dimensionless)
  // North-east grid point in projection km: x0mm5 + (nx - 1) * deltax and the
  // same in y. Historical names like x0mm5's.
  float xfmm5 = 0, yfmm5 = 0;
};

}  // namespace vz
