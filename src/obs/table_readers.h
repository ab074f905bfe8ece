#pragma once
// Comma-separated observation tables whose rows carry the station's
// position: our CSV (a header row naming the columns, each value column with
// its unit in brackets) and the Iowa Mesonet's ASOS download (format
// onlycomma, latlon yes), and GHCNh's pipe-separated tables. All follow the rules of obs/row_reports.h.
#include <string>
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

// Splits a line into its fields at sep, RFC 4180 quotes taken off (a doubled
// quote inside quotes is one quote, written into scratch); false on a quote
// left open. The views stay valid until the next call with the same scratch.
bool split_csv(std::string_view line, char sep, std::vector<std::string_view>& fields,
               std::string& scratch);

// Reads the CSV observation files in turn, sizes the site table and the
// store from the stations of the period and fills them.
void readcsvobs(Console& con, Warnings& warnings, General& general, const Domain& domain,
                SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files);

// The same for ASOS download files.
void readasos(Console& con, Warnings& warnings, General& general, const Domain& domain,
              SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files);

// The same for GHCNh .psv files; a value whose quality code is not one of
// the ISD pass codes (0, 1, 4, 5, 9) or empty is left out, and counted.
void readghcnh(Console& con, Warnings& warnings, General& general, const Domain& domain,
               SiteFields& sites, StatFields& stat, const std::vector<TextFile*>& files);

}  // namespace vz
