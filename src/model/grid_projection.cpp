#include "model/grid_projection.h"

#include "model/transverse_mercator.h"

namespace vz {

float GridNorth::utm_convergence(float lat, float lon) const {
  return float(utm_forward(lat, lon, zone_, south_).gamma);
}

GridProjection::GridProjection(const Domain& d)
    : utm_(d.projection == MapProjection::utm), lambert_(d.clat, d.clon, d.tlat1, d.tlat2),
      north_(d), x0_(d.x0mm5), y0_(d.y0mm5), spacing_(d.deltax), zone_(d.utm_zone),
      south_(d.utm_south), x0_m_(d.x0_m), y0_m_(d.y0_m), spacing_m_(d.spacing_m) {}

ProjectedPoint GridProjection::forward(float lat, float lon) const {
  if (utm_) {
    const PlanePoint p = utm_forward(lat, lon, zone_, south_);
    return {p.x, p.y, float(p.gamma)};
  }
  float x = 0.0f, y = 0.0f;
  lambert_.to_plane(lon, lat, x, y);
  return {double(x) * 1000.0, double(y) * 1000.0, north_.at(lat, lon)};
}

GridPoint GridProjection::grid_point(float lat, float lon) const {
  if (utm_) {
    const PlanePoint p = utm_forward(lat, lon, zone_, south_);
    return {float((p.x - x0_m_) / spacing_m_ + 1.0), float((p.y - y0_m_) / spacing_m_ + 1.0)};
  }
  float x = 0.0f, y = 0.0f;
  lambert_.to_plane(lon, lat, x, y);
  return {(x - x0_) / spacing_ + 1.0f, (y - y0_) / spacing_ + 1.0f};
}

}  // namespace vz
