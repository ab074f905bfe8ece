/*
 * Turns a latitude and longitude into a fractional, 1-based grid column and row, using the origin,
 * spacing and projection taken from the Domain at construction.
 */
#include "obs/grid_position.h"

#include "model/transverse_mercator.h"

namespace vz {

GridPlacement::GridPlacement(const Domain& d)
    : projection_(d.clat, d.clon, d.tlat1, d.tlat2), x0_(d.x0mm5), y0_(d.y0mm5),
      spacing_(d.deltax), kind_(d.projection), zone_(d.utm_zone), south_(d.utm_south),
      x0_m_(d.x0_m), y0_m_(d.y0_m), spacing_m_(d.spacing_m) {}

GridPos GridPlacement::at(float lat, float lon) const {
  if (kind_ == MapProjection::utm) {
    const PlanePoint p = utm_forward(lat, lon, zone_, south_);
    // Narrowed to float only at the end; a point one spacing_m_ east of x0_m_ gives column 2.
    return {float((p.x - x0_m_) / spacing_m_ + 1.0), float((p.y - y0_m_) / spacing_m_ + 1.0)};
  }
  float x = 0.0f, y = 0.0f;
  projection_.to_plane(lon, lat, x, y);
  return {(x - x0_) / spacing_ + 1.0f, (y - y0_) / spacing_ + 1.0f};
}

}  // namespace vz
