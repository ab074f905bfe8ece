#pragma once
// Model values at the observation sites, hour by hour, into the store.
#include <cstdint>

namespace vz {

struct Run;
class CalmetFile;

// Reads a file's header and its hours; hours before the period are reported
// and passed, the first hour after it ends the file; every hour inside it
// stores its stamp and the model values at every site (later files overwrite).
// lmm5eof is true on return.
void getcalmet(Run& run, CalmetFile& iocal, bool& lmm5eof);

// Bilinear interpolation between cell centres of one nx-by-ny level (i
// fastest); -999.0 outside 1 <= ri < nx-1, 1 <= rj < ny-1. ldot is not used.
void interp(bool ldot, float ri, float rj, int nx, int ny, const float* array, float& outval);

}  // namespace vz
