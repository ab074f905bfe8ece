#include "obs/grid_position.h"

#include <cstring>

#include "app/run.h"
#include "model/projection.h"

namespace vz {

GridPos grid_position(const Domain& d, float lat, float lon) {
  float x = 0.0f, y = 0.0f;
  lcpgeo(0, d.clat, d.clon, d.tlat1, d.tlat2, x, y, lon, lat);
  return {(x - d.x0mm5) / d.deltax + 1.0f, (y - d.y0mm5) / d.deltax + 1.0f};
}

namespace {
constexpr std::size_t kMaxPositions = std::size_t(1) << 18;

uint64_t position_key(float lat, float lon) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &lat, sizeof a);
  std::memcpy(&b, &lon, sizeof b);
  return (uint64_t(a) << 32) | b;
}
}  // namespace

// Coordinates with few decimals differ only in a few mantissa bits; a full
// 64-bit finaliser spreads them over the buckets.
std::size_t PositionCache::Mix::operator()(uint64_t k) const {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return std::size_t(k);
}

PositionCache::PositionCache(const Domain& d) : d_(d) {}

GridPos PositionCache::get(float lat, float lon) {
  const uint64_t key = position_key(lat, lon);
  auto it = known_.find(key);
  if (it != known_.end()) return it->second;
  if (known_.size() >= kMaxPositions) known_.clear();
  const GridPos p = grid_position(d_, lat, lon);
  known_.emplace(key, p);
  return p;
}

}  // namespace vz
