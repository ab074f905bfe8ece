#pragma once
// Where a latitude/longitude lies on the model grid.
#include <cstdint>
#include <vector>

namespace vz {

struct Domain;

struct GridPos {
  float ri, rj;  // fractional grid column and row
};

// lcpgeo, then (x - x0mm5) / deltax + 1 and (y - y0mm5) / deltax + 1.
GridPos grid_position(const Domain& d, float lat, float lon);

// Observation files repeat a station's coordinates on every line; the
// projection costs a handful of transcendental functions, so positions are
// remembered in a fixed-size direct-mapped table (bounded memory whatever the
// number of distinct positions). A hit returns exactly what the projection
// returned for the same bits.
class PositionCache {
 public:
  explicit PositionCache(const Domain& d);
  GridPos get(float lat, float lon);

 private:
  struct Slot {
    uint64_t key = 0;
    bool used = false;
    GridPos pos{0.0f, 0.0f};
  };
  const Domain& d_;
  std::vector<Slot> slots_;
};

}  // namespace vz
