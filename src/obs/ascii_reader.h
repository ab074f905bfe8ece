#pragma once
// The column-labelled ASCII observation file ("TARNE"): its passes. The
// section headers are read by obs/tarne_section, the data lines by
// obs/tarne_lines, the steps kept between passes in obs/tarne_steps.
#include "core/console.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/sites.h"
#include "obs/tarne_section.h"
#include "stats/store.h"

namespace vz {

// Counting pass (restarted with a doubled site list whenever it overflows),
// then the site table and the store, then the filling pass. Reads the period,
// the time zone and the station selection from general and sets its nsite;
// fills sites (from its insite list, when general lists stations) and
// allocates and fills stat. The file is left open. Warns about
// values outside physical bounds, listed stations without a line in the period
// and a file without data in the period.
void readasc(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, TextFile& obsfile, int initial_capacity = 2000);

}  // namespace vz
