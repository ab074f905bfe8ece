/*
 * Places a latitude and longitude in the plane of the run's grid, and from there on the grid
 * itself, branching on the projection kind. The constructor works out the one scale that polar
 * stereographic and Mercator need, and both forward and grid_point get those planes from
 * sphere_plane. Lambert positions come in float kilometres, the others in double metres, so each
 * branch must pair its position with an origin and spacing in the same unit.
 */
#include "model/grid_projection.h"

#include <cmath>

#include "model/transverse_mercator.h"

namespace vz {

namespace {
constexpr double kSphereRadiusM = 6370000.0;  // the sphere of WRF's projections, metres
constexpr double kRadPerDegree = 3.14159265358979323846 / 180.0;

// Degrees east of the central meridian, in -180..180.
double longitude_from(double lon, double clon) {
  double d = lon - clon;
  // One turn is enough when both longitudes lie in -180..180. For 179 seen from -170 the
  // difference 349 becomes -11, the short way round.
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}
}  // namespace

float GridNorth::utm_convergence(float lat, float lon) const {
  return float(utm_forward(lat, lon, zone_, south_).gamma);
}

GridProjection::GridProjection(const Domain& d)
    : kind_(d.projection), lambert_(d.clat, d.clon, d.tlat1, d.tlat2), north_(d), x0_(d.x0mm5),
      y0_(d.y0mm5), spacing_(d.deltax), zone_(d.utm_zone), south_(d.utm_south), x0_m_(d.x0_m),
      y0_m_(d.y0_m), spacing_m_(d.spacing_m), clon_(d.clon), hemi_(d.tlat1 >= 0.0f ? 1.0 : -1.0),
      scale_(0.0) {
  const double true_lat = double(d.tlat1) * kRadPerDegree;
  if (kind_ == MapProjection::polar_stereographic)
    scale_ = kSphereRadiusM * (1.0 + std::fabs(std::sin(true_lat)));
  else if (kind_ == MapProjection::mercator)
    scale_ = kSphereRadiusM * std::cos(true_lat);
}

void GridProjection::sphere_plane(float lat, float lon, double& x, double& y) const {
  const double phi = double(lat) * kRadPerDegree;
  const double lambda = longitude_from(double(lon), clon_) * kRadPerDegree;
  if (kind_ == MapProjection::mercator) {
    x = scale_ * lambda;
    y = scale_ * std::log(std::tan(0.25 * 3.14159265358979323846 + 0.5 * phi));
    return;
  }
  // The distance from the pole on the plane true at the true latitude.
  const double r = scale_ * std::cos(phi) / (1.0 + hemi_ * std::sin(phi));
  // With the true latitude at 60 north, a point at 60 north has r = 6370000 * cos 60 = 3185000 m,
  // since the (1 + sin 60) factors cancel. On the central meridian that gives x = 0, y = -3185000;
  // about the south pole y is positive instead.
  x = r * std::sin(lambda);
  y = -hemi_ * r * std::cos(lambda);
}

ProjectedPoint GridProjection::forward(float lat, float lon) const {
  if (kind_ == MapProjection::utm) {
    const PlanePoint p = utm_forward(lat, lon, zone_, south_);
    // The convergence comes with the same transform, so asking north_ for it would run utm_forward
    // a second time.
    return {p.x, p.y, float(p.gamma)};
  }
  if (kind_ != MapProjection::lambert) {
    ProjectedPoint p;
    sphere_plane(lat, lon, p.x, p.y);
    p.north = north_.at(lat, lon);
    return p;
  }
  float x = 0.0f, y = 0.0f;
  // to_plane takes longitude before latitude, the reverse of this class's own methods.
  lambert_.to_plane(lon, lat, x, y);
  return {double(x) * 1000.0, double(y) * 1000.0, north_.at(lat, lon)};
}

GridPoint GridProjection::grid_point(float lat, float lon) const {
  if (kind_ != MapProjection::lambert) {
    double x = 0.0, y = 0.0;
    if (kind_ == MapProjection::utm) {
      const PlanePoint p = utm_forward(lat, lon, zone_, south_);
      x = p.x;
      y = p.y;
    } else {
      sphere_plane(lat, lon, x, y);
    }
    // The origin is subtracted in double before narrowing to float. An easting 2500 m past the
    // origin with 1000 m spacing gives column 3.5.
    return {float((x - x0_m_) / spacing_m_ + 1.0), float((y - y0_m_) / spacing_m_ + 1.0)};
  }
  float x = 0.0f, y = 0.0f;
  lambert_.to_plane(lon, lat, x, y);
  return {(x - x0_) / spacing_ + 1.0f, (y - y0_) / spacing_ + 1.0f};
}

}  // namespace vz
