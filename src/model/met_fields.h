#pragma once
// One model hour: level fields with i fastest, then j, then k.
#include "core/array.h"

namespace vz {

struct MetFields {
  Array3<float> uwind, vwind, tempk, wvap;
};

void alloc_met(MetFields& m, int nx, int ny, int nz);
void dealloc_met(MetFields& m);

}  // namespace vz
