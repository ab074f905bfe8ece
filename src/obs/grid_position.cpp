#include "obs/grid_position.h"

#include "model/domain.h"

namespace vz {

GridPlacement::GridPlacement(const Domain& d)
    : projection_(d.clat, d.clon, d.tlat1, d.tlat2), x0_(d.x0mm5), y0_(d.y0mm5),
      spacing_(d.deltax) {}

GridPos GridPlacement::at(float lat, float lon) const {
  float x = 0.0f, y = 0.0f;
  projection_.to_plane(lon, lat, x, y);
  return {(x - x0_) / spacing_ + 1.0f, (y - y0_) / spacing_ + 1.0f};
}

}  // namespace vz
