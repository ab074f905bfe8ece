#pragma once
// One model hour: level fields (i, j, k) with i fastest, then j, then k,
// each nx by ny by nz of the run's grid.
#include "core/array.h"

namespace vz {

struct MetFields {
  Array3<float> uwind;  // wind along the grid's x axis, m/s (not turned to true east)
  Array3<float> vwind;  // wind along the grid's y axis, m/s
  Array3<float> tempk;  // temperature, K; missing (-999) for files without temperatures
  // Relative humidity, percent, in level 1 only; the name is historical, it
  // holds no water vapour amount. Levels above 1 stay missing.
  Array3<float> wvap;
};

// Creates the four fields, nx by ny by nz, every value missing.
void alloc_met(MetFields& m, int nx, int ny, int nz);
void dealloc_met(MetFields& m);

}  // namespace vz
