#pragma once
// The DS472 station file: which stations the run keeps, and where they are.
#include "core/console.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// Reads the open station file twice (count, then fill), builds the site table
// and allocates the store with (nsite, mxhr, nday, -999.0). Reads the period
// and the station selection from general and sets its nsite; takes the listed
// names from sites.insite. The file stays open. Warns about listed names the
// file does not hold.
void readstatlib(Console& con, Warnings& warnings, General& general, const Domain& domain,
                 SiteFields& sites, StatFields& stat, TextFile& stationfile);

}  // namespace vz
