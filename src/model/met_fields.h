#pragma once
// One model hour: level fields (i, j, k) with i fastest, then j, then k,
// each nx by ny by nz of the run's grid.
#include <vector>

#include "core/array.h"

namespace vz {

struct MetFields {
  Array3<float> uwind;  // wind along the grid's x axis, m/s (not turned to true east)
  Array3<float> vwind;  // wind along the grid's y axis, m/s
  Array3<float> tempk;  // temperature, K; missing (-999) for files without temperatures
  // Relative humidity, percent, in level 1 only; the name is historical, it
  // holds no water vapour amount. Levels above 1 stay missing.
  Array3<float> wvap;
  // Levels 1..nz whose winds and temperatures the hourly reader fills, set by
  // whoever samples them; empty: every level. The others are passed unread
  // and keep what they held.
  std::vector<bool> levels_in_use;
  // All four fields are nx by ny by nz.
  bool sized_for(int nx, int ny, int nz) const {
    for (const Array3<float>* a : {&uwind, &vwind, &tempk, &wvap})
      if (a->size1() != nx || a->size2() != ny || a->size3() != nz) return false;
    return true;
  }
  bool fills_level(int k) const {
    return levels_in_use.empty() ||
           (k >= 1 && std::size_t(k) <= levels_in_use.size() && levels_in_use[std::size_t(k - 1)]);
  }
};

// Creates the four fields, nx by ny by nz, every value missing.
void alloc_met(MetFields& m, int nx, int ny, int nz);

}  // namespace vz
