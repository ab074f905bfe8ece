#pragma once
// Where a latitude/longitude lies on the model grid.
#include "model/domain.h"
#include "model/grid_projection.h"

namespace vz {

// Fractional grid column and row, 1-based at the south-west grid point.
using GridPos = GridPoint;

// Places points on one grid through the grid's projection object
// (model/grid_projection.h), set up once when the placement is made from the
// grid record, not for every point.
class GridPlacement {
 public:
  explicit GridPlacement(const Domain& d) : projection_(d) {}
  // GridProjection::grid_point: on a Lambert grid the plane position, then
  // (x - x0mm5) / deltax + 1 and (y - y0mm5) / deltax + 1; on a UTM grid the
  // same sums in double from the UTM position in the grid's own zone.
  GridPos at(float lat, float lon) const { return projection_.grid_point(lat, lon); }

 private:
  GridProjection projection_;
};

}  // namespace vz
