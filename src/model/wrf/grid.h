#pragma once
// The grid of a WRF output file: its projection from the global attributes,
// its origin from the corner mass point's XLAT/XLONG, the check of that
// placement against every mass point's XLAT/XLONG, and its console lines.
#include <cstddef>
#include <cstdint>

#include "model/domain.h"

namespace vz {

class Console;
class NetcdfFile;

// The largest grid accepted, in mass points of one field (west_east * south_north).
inline constexpr int64_t kMaxWrfGridPoints = int64_t(1) << 27;

// The attributes a WRF grid is set up from, as the file gives them.
struct WrfGridAttributes {
  int32_t map_proj = 0;  // 1 Lambert conformal, 2 polar stereographic, 3 Mercator
  float truelat1 = 0, truelat2 = 0, stand_lon = 0, cen_lat = 0, cen_lon = 0;  // degrees
  float dx = 0, dy = 0;  // metres
  int32_t west_east = 0, south_north = 0;  // mass points: the dimensions of those names
  float corner_lat = 0, corner_lon = 0;    // XLAT/XLONG of mass point (1, 1), degrees
};

// What the grid set-up takes from a file.
struct WrfGridSetup {
  WrfGridAttributes att;
  Domain domain;  // the grid as the run places stations on it: one level, mass points as cell centres
};

// Reads the attributes and dimensions, refusing a file without one of them,
// with a MAP_PROJ other than 1, 2 or 3, with dimensions other than its
// *_GRID_DIMENSION attributes say, with DX unlike DY, or a grid too large;
// then the corner mass point, and the grid record: cell corners half a cell
// south-west of the mass points, so that mass point (i, j) lies at grid
// position (i + 0.5, j + 0.5) and is sampled as a CALMET cell centre.
WrfGridSetup grid_wrf(const NetcdfFile& f);

// Refuses the file unless every mass point placed on d from its XLAT/XLONG
// lies within 0.05 cells of its own grid position.
void check_wrf_placement(const NetcdfFile& f, const Domain& d);

// Refuses a later file of the run whose grid (here) is not the run's (run,
// set up from the file run.grid_file), naming both and what differs.
void check_same_wrf_grid(const NetcdfFile& f, const Domain& run, const WrfGridSetup& here);

// The grid set-up's console lines: the WRF attributes, then the grid as for
// a CALMET file. The station box's lines follow (model/grid.h).
void report_wrf_grid(Console& con, const WrfGridSetup& s);

}  // namespace vz
