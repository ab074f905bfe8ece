#pragma once
// Where a latitude/longitude lies on the model grid.
#include "model/domain.h"
#include "model/projection.h"

namespace vz {

struct GridPos {
  float ri, rj;  // fractional grid column and row, 1-based at the south-west grid point
};

// Places points on one grid: the projection's constants are worked out once,
// when the placement is made from the grid record, not for every point.
class GridPlacement {
 public:
  explicit GridPlacement(const Domain& d);
  // The projection's plane position, then (x - x0mm5) / deltax + 1 and
  // (y - y0mm5) / deltax + 1. On a UTM grid the position is the UTM easting
  // and northing in the grid's own zone, wherever the point lies, and the
  // same sums are done in double from the origin in metres.
  GridPos at(float lat, float lon) const;

 private:
  LambertConformal projection_;
  float x0_, y0_;   // south-west grid point, projection km
  float spacing_;   // grid spacing, km
  MapProjection kind_;
  int zone_;     // UTM zone (UTM grids)
  bool south_;   // UTM southern hemisphere (UTM grids)
  double x0_m_, y0_m_, spacing_m_;  // south-west grid point and spacing, metres (UTM grids)
};

}  // namespace vz
