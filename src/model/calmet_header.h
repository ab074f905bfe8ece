#pragma once
// The header of a CALMET file: the reader every file goes through, and the
// grid set-up that the first file of a run feeds.
#include <cstdint>

namespace vz {

struct Run;
class CalmetFile;

// Reads the header of a file positioned at its first record, checking the
// labelled records' order, and leaves it at the first hourly record. Stores
// the file's nx, ny, nz in run.domain; a grid whose sizes are not positive,
// too large, or unlike the grid already set up ends the run.
void readcalhdr(Run& run, CalmetFile& iocal, bool& lcalgrd, int32_t& npsta, int32_t& nssta);

// Takes the grid and projection from the leading header records, reports
// them, sets the sub-region's index box and rewinds the file.
void grid_calmet(Run& run, CalmetFile& iocal);

// The largest grid accepted, in cells of one field (nx * ny * nz).
inline constexpr int64_t kMaxGridCells = int64_t(1) << 27;

}  // namespace vz
