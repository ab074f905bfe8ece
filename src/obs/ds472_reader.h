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

// Reads one report file to its end and closes it, writing the reports of the
// period for sites 1..nsite of the table into the store. Called once per
// report file, after readstatlib; a later file overwrites only the quantities
// it carries. Warns about values outside physical bounds and about a file
// without reports in the period.
void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, TextFile& reportfile);
// The same for the report files in turn, as one call each would, reading
// the later ones while the earlier are stored.
void readtdl(Console& con, Warnings& warnings, const General& general, const Domain& domain,
             const SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& reportfiles);

}  // namespace vz
