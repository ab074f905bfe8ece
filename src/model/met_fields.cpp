#include "model/met_fields.h"

#include "core/missing.h"

namespace vz {

void alloc_met(MetFields& m, int nx, int ny, int nz) {
  // Start from the missing value, so that what no record fills (levels above 1
  // of wvap, tempk of files without temperatures) reads as missing.
  m.tempk.resize(nx, ny, nz, kMissing, "model temperature field");
  m.wvap.resize(nx, ny, nz, kMissing, "model humidity field");
  m.uwind.resize(nx, ny, nz, kMissing, "model wind field");
  m.vwind.resize(nx, ny, nz, kMissing, "model wind field");
}


}  // namespace vz
