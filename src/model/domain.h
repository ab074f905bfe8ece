#pragma once
// The grid record: the model grid of the run and its Lambert conformal
// projection, set up from the first model file.
#include <cstdint>

namespace vz {

struct Domain {
  int32_t nx = 0, ny = 0, nz = 0;  // cells along x (columns), y (rows) and levels
  float clat = 0;   // latitude of the projection origin, degrees north
  float clon = 0;   // central meridian of the projection, degrees east
  float tlat1 = 0;  // first standard parallel, degrees
  float tlat2 = 0;  // second standard parallel, degrees
  // South-west grid point in projection km. The name is historical: it has
  // nothing to do with any other model's grid.
  float x0mm5 = 0, y0mm5 = 0;
  float deltax = 0;       // grid spacing, km (same in x and y)
  float cone_factor = 0;  // turns a longitude difference into a grid rotation
  float xfmm5 = 0, yfmm5 = 0;  // north-east grid point in projection km
};

}  // namespace vz
