#pragma once
// DS472 TDL hourly surface reports, fixed columns 1-150.
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// Reads the report files in turn, each to its end, closing each (one not
// open, named by TextFile::name_unopened, is opened when it is reached), and writes
// the reports of the period for sites 1..nsite of the table into the store.
// Called after readstatlib; a later report (of the same file or a later one)
// overwrites only the quantities it carries. The later files are read while
// the earlier are stored. Warns about values outside physical bounds and
// about a file without reports in the period.
void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& reportfiles);

}  // namespace vz
