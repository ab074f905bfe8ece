#include "obs/grid_position.h"

#include <cstring>

#include "control/run.h"
#include "model/projection.h"

namespace vz {

GridPos grid_position(const Domain& d, float lat, float lon) {
  float x = 0.0f, y = 0.0f;
  lcpgeo(0, d.clat, d.clon, d.tlat1, d.tlat2, x, y, lon, lat);
  return {(x - d.x0mm5) / d.deltax + 1.0f, (y - d.y0mm5) / d.deltax + 1.0f};
}

namespace {
constexpr std::size_t kSlots = std::size_t(1) << 16;

uint64_t position_key(float lat, float lon) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &lat, sizeof a);
  std::memcpy(&b, &lon, sizeof b);
  return (uint64_t(a) << 32) | b;
}

std::size_t slot_of(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  return std::size_t(k & (kSlots - 1));
}
}  // namespace

PositionCache::PositionCache(const Domain& d) : d_(d), slots_(kSlots) {}

GridPos PositionCache::get(float lat, float lon) {
  const uint64_t key = position_key(lat, lon);
  Slot& s = slots_[slot_of(key)];
  if (!s.used || s.key != key) {
    s.key = key;
    s.used = true;
    s.pos = grid_position(d_, lat, lon);
  }
  return s.pos;
}

}  // namespace vz
