#include "obs/wind.h"

#include <cmath>

#include "model/domain.h"
#include "model/transverse_mercator.h"

namespace vz {

float deg_per_rad() {
  const float pi = std::acos(-1.0f);
  return 180.0f / pi;
}

namespace {
float lambert_turned(float direction, float lon, const Domain& domain) {
  const float sign = domain.clat >= 0.0f ? 1.0f : -1.0f;
  float dlon = lon - domain.clon;
  if (dlon > 180.0f) dlon = dlon - 360.0f;
  if (dlon < -180.0f) dlon = dlon + 360.0f;
  return direction - dlon * domain.cone_factor * sign;
}
}  // namespace

float grid_direction(float direction, float lat, float lon, const Domain& domain) {
  float dir;
  if (domain.projection == MapProjection::utm) {
    const float gamma = float(utm_forward(lat, lon, domain.utm_zone, domain.utm_south).gamma);
    dir = direction - gamma;
  } else {
    dir = lambert_turned(direction, lon, domain);
  }
  if (dir > 360.0f) dir = dir - 360.0f;
  if (dir < 0.0f) dir = dir + 360.0f;
  return dir;
}

}  // namespace vz
