#pragma once
// The grid that the observation tests and the fuzz targets place stations on
// (no test framework needed).
#include "model/domain.h"
#include "model/projection.h"

namespace vztest {

// 201 x 201 cells of 10 km, one level, centred on the Lambert conformal
// origin at 40 N, 97 W with true latitudes 33 and 45.
inline void set_test_grid(vz::Domain& domain) {
  domain.clat = 40.0f;
  domain.clon = -97.0f;
  domain.tlat1 = 33.0f;
  domain.tlat2 = 45.0f;
  domain.x0mm5 = -1000.0f;
  domain.y0mm5 = -1000.0f;
  domain.deltax = 10.0f;
  domain.nx = 201;
  domain.ny = 201;
  domain.nz = 1;
  domain.cone_factor = vz::cone_factor(domain.tlat1, domain.tlat2);
}

}  // namespace vztest
