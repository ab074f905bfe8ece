#include "obs/wind.h"

#include <cmath>

#include "model/domain.h"
#include "model/grid_projection.h"

namespace vz {

float deg_per_rad() {
  const float pi = std::acos(-1.0f);
  return 180.0f / pi;
}

namespace {
// Less the angle from true north to grid north, wrapped back into [0, 360].
float turned(float direction, float north) {
  float dir = direction - north;
  if (dir > 360.0f) dir = dir - 360.0f;
  if (dir < 0.0f) dir = dir + 360.0f;
  return dir;
}
}  // namespace

float grid_direction(float direction, float lat, float lon, const GridProjection& projection) {
  return turned(direction, projection.grid_north(lat, lon));
}

// The angle alone needs no projection constants: the grid record's values
// are enough, so a call costs what it did before the projection object.
float grid_direction(float direction, float lat, float lon, const Domain& domain) {
  return turned(direction, GridNorth(domain).at(lat, lon));
}

}  // namespace vz
