#pragma once
// NOAA's Integrated Surface Database, read under the rules of
// obs/row_reports.h: fixed-width ISD records, the station and its position in
// every record (only the mandatory part is read: wind, temperature, dew
// point; the groups after ADD carry nothing the store keeps), and ISD-Lite
// files, one station each, named by the file, placed by isd-history.csv.
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/row_reports.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// Reads the ISD files in turn, sizes the site table and the store from the
// stations of the period and fills them; one warning per file that had
// values left out for their quality codes.
void readisd(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files);

// Reads the isd-history.csv station list, then the ISD-Lite files in turn,
// each the station its name starts with (USAF-WBAN), and fills the site
// table and the store as readisd does.
void readisdlite(Console& con, Warnings& warnings, General& general, const Domain& domain,
                 SiteFields& sites, StatFields& stat, TextFile& station_list,
                 const std::vector<TextFile*>& files);

}  // namespace vz
