#pragma once
// The DS472 station file: which stations the run keeps, and where they are.
#include "app/run.h"
#include "core/text_file.h"

namespace vz {

// Reads the open station file twice (count, then fill), builds the site table
// and allocates the store with (nsite, mxhr, nday, -999.0). The file stays open.
void readstatlib(Run& run, TextFile& stationfile);

}  // namespace vz
