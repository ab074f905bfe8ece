#include "obs/wind.h"

#include <cmath>

#include "model/domain.h"

namespace vz {

float deg_per_rad() {
  const float pi = std::acos(-1.0f);
  return 180.0f / pi;
}

float grid_direction(float direction, float lon, const Domain& domain) {
  const float sign = domain.clat >= 0.0f ? 1.0f : -1.0f;
  float dlon = lon - domain.clon;
  if (dlon > 180.0f) dlon = dlon - 360.0f;
  if (dlon < -180.0f) dlon = dlon + 360.0f;
  float dir = direction - dlon * domain.cone_factor * sign;
  if (dir > 360.0f) dir = dir - 360.0f;
  if (dir < 0.0f) dir = dir + 360.0f;
  return dir;
}

}  // namespace vz
