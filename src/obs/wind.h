#pragma once
// Observed wind directions turned into the model grid's frame.

namespace vz {

struct Domain;
class GridProjection;

// Degrees per radian, 180 / arccos(-1) in 32-bit floats.
float deg_per_rad();

// Direction (degrees from true north, where the wind comes from) at latitude
// lat and longitude lon, less the angle from true north to grid north there
// (GridNorth, model/grid_projection.h), wrapped back into [0, 360]. Lambert
// grids turn by the cone factor times the longitude from clon (lat is not
// read); UTM grids by the meridian convergence gamma of the point in the
// grid's zone: direction - gamma.
float grid_direction(float direction, float lat, float lon, const Domain& domain);
// The same, through the grid's projection object.
float grid_direction(float direction, float lat, float lon, const GridProjection& projection);

}  // namespace vz
