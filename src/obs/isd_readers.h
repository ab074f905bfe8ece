#pragma once
// NOAA's Integrated Surface Database: fixed-width ISD records, one station
// and its position in every record, read under the rules of
// obs/row_reports.h. Only the mandatory part is read (wind, temperature, dew
// point); the groups after ADD carry nothing the store keeps.
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// The warnings' kind for the values an ISD file's quality codes leave out.
inline constexpr std::string_view kWarnQuality = "values left out for their quality codes";

// Reads the ISD files in turn, sizes the site table and the store from the
// stations of the period and fills them; one warning per file that had
// values left out for their quality codes.
void readisd(Console& con, Warnings& warnings, General& general, const Domain& domain,
             SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files);

}  // namespace vz
