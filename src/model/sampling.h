#pragma once
// Model values at the observation sites, hour by hour, into the store.
#include "core/array.h"

namespace vz {

class CalmetFile;
class Console;
struct Domain;
struct General;
struct MetFields;
struct StatFields;
class Warnings;

// Where the sites lie on the grid, site 1..nsite; the site tables' own arrays.
struct SitePositions {
  const Array1<float>& ri;  // fractional grid column, 1-based
  const Array1<float>& rj;  // fractional grid row, 1-based
  const Array1<float>& rk;  // grid level, 1-based; its integer part is used
};

// Reads a file's header (readcalhdr, with domain) and its hours into met;
// hours before the period (ibegdat of general) are reported on con and passed,
// the first hour after it (ienddat) ends the file; every hour inside it stores
// its stamp and the model values at sites 1..nsite into stat (later files
// overwrite). A newer-layout file whose time zone is not the control file's
// (itzon of general) gets a warning. lmm5eof is true on return.
void getcalmet(Console& con, Warnings& warnings, Domain& domain, MetFields& met,
               const General& general, StatFields& stat, const SitePositions& sites,
               CalmetFile& iocal, bool& lmm5eof);

// Bilinear interpolation between cell centres of one nx-by-ny level (i
// fastest); -999.0 outside 1 <= ri < nx-1, 1 <= rj < ny-1. ldot is not read.
void interp(bool ldot, float ri, float rj, int nx, int ny, const float* array, float& outval);

}  // namespace vz
