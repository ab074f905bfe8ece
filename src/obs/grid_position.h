#pragma once
// Where a latitude/longitude lies on the model grid.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace vz {

struct Domain;

struct GridPos {
  float ri, rj;  // fractional grid column and row
};

// lcpgeo, then (x - x0mm5) / deltax + 1 and (y - y0mm5) / deltax + 1.
GridPos grid_position(const Domain& d, float lat, float lon);

// Observation files repeat a station's coordinates on every line; the
// projection costs a handful of transcendental functions, so positions are
// remembered by the bits of their latitude and longitude. A hit returns exactly
// what the projection returned for the same bits. The table is emptied when it
// grows past a bound, so a file of ever-new positions cannot exhaust memory.
class PositionCache {
 public:
  explicit PositionCache(const Domain& d);
  GridPos get(float lat, float lon);

 private:
  struct Mix {
    std::size_t operator()(uint64_t k) const;
  };
  const Domain& d_;
  std::unordered_map<uint64_t, GridPos, Mix> known_;
};

}  // namespace vz
