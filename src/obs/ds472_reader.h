#pragma once
// DS472 TDL hourly surface reports, fixed columns 1-150.
#include "app/run.h"
#include "core/text_file.h"

namespace vz {

// Reads one report file to its end and closes it, writing the reports of the
// period for sites of the table into the store. Called once per report file,
// after readstatlib; a later file overwrites only the quantities it carries.
void readtdl(Run& run, TextFile& reportfile);

}  // namespace vz
