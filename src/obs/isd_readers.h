#pragma once
// NOAA's Integrated Surface Database, read under the rules of
// obs/row_reports.h: fixed-width ISD records, the station and its position in
// every record (the mandatory part: wind, temperature, dew point; after ADD
// the MA1 group's station pressure, other groups passed by), and ISD-Lite
// files, one station each, named by the file, placed by isd-history.csv.
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/missing.h"
#include "core/settings.h"
#include "core/text_file.h"
#include "core/warnings.h"
#include "model/domain.h"
#include "obs/row_reports.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

// The MA1 group of an ISD record's additional data (after ADD, before any
// REM, EQD or QNN section): altimeter setting and station pressure, each 5
// digits of hPa x 10 (99999 missing) and a quality code.
struct IsdMa1 {
  enum class Read { absent, ok, malformed } read = Read::absent;
  int field = 0;            // malformed: 0 the group cut short, 1-4 its fields in order
  const char* why = "";     // malformed: why
  float altimeter_hpa = kMissing, station_hpa = kMissing;  // kMissing: missing or failed quality
  bool station_failed = false;  // the station pressure's quality code failed
};
// The MA1 group of a record (the whole line).
IsdMa1 read_isd_ma1(std::string_view record);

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
