#pragma once
// Work on the model grid that every model format shares: the station box the
// grid fixes, and a field's value between its cell centres.
#include <cstdint>
#include <string_view>

#include "model/domain.h"

namespace vz {

class Console;
struct General;

// The station-selection box that the grid fixes. A run of stations listed by
// name gets none.
struct StationBox {
  bool indexed = false;  // ibeg..jend apply: a whole-grid or sub-region run
  int32_t ibeg = 0, iend = 0;  // grid column box, 1-based; not clamped to the grid
  int32_t jbeg = 0, jend = 0;  // grid row box, 1-based; not clamped to the grid
  // A whole-grid run becomes a sub-region run over the grid's extent, the box
  // in km below; its index box stays 1..nx, 1..ny.
  bool whole_grid = false;
  float xbeg = 0, xend = 0;  // the grid's extent in x, projection km (whole_grid only)
  float ybeg = 0, yend = 0;  // the grid's extent in y, projection km (whole_grid only)
};

// The box of the selection settings of general (ninsite and, for a
// sub-region, xbeg..yend) on the grid: the index box over the whole grid, or
// over the sub-region's km box, each edge the nearest grid point.
StationBox station_box(const General& general, const Domain& domain);

// The box's console lines, after the grid's: the index box, and for a
// whole-grid run its km box.
void report_station_box(Console& con, const StationBox& box);

// The console's grid lines of a model file: a blank line, the heading naming
// the format ("CALMET", "WRF"), the sizes, the spacing and the corners in km.
void write_grid_parameters(Console& con, const Domain& d, std::string_view format);

// Puts the box into the selection settings: the index box, and for a
// whole-grid run the km box (the selection mode stays as the control file
// gave it: both modes keep the stations inside the box).
void set_station_box(General& general, const StationBox& box);

// Bilinear interpolation between cell centres of one nx-by-ny level (i
// fastest) at cell-centre column ri and row rj; -999.0 outside
// 1 <= ri < nx-1, 1 <= rj < ny-1.
float interp(float ri, float rj, int nx, int ny, const float* array);

}  // namespace vz
