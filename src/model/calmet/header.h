#pragma once
// The header of a CALMET file: the reader every file goes through, and the
// grid set-up that the first file of a run feeds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/calmet/layout.h"
#include "model/domain.h"
#include "model/model_source.h"

namespace vz {

class CalmetFile;
class Console;
class Warnings;

// Reads the header of a file positioned at its first record, checking the
// labelled records' order, and leaves it at the first hourly record. A domain
// without a grid yet takes the file's nx, ny, nz; a grid whose sizes are not
// positive, too large, or unlike the one in domain ends the run. lcalgrd is
// the grid record's value of that name. With listed, the positions of the
// surface stations (XSSTA, YSSTA; none when nssta is 0) go there.
void readcalhdr(Console& con, Domain& domain, CalmetFile& iocal, bool& lcalgrd,
                ListedStations* listed = nullptr);

// The kind of warning check_time_zone raises (limited apart from the others).
inline constexpr std::string_view kWarnModelTimeZone = "model file time zone";

// After readcalhdr: a newer-layout file whose base time zone (axtz) is not
// the control file's itzon (hours added to UTC) gets one warning naming
// both. The hours are taken as stamped all the same, in the control file's
// zone. Older-layout files state no zone and get none.
void check_time_zone(Warnings& warnings, const CalmetFile& iocal, int32_t itzon);
// Minutes added to UTC by a time zone text "UTC" + sign + hhmm (a blank sign
// for zones east of UTC); false when the text is not of that form.
bool zone_minutes(std::string_view text, int32_t& minutes);

// What the grid set-up takes from the first file of a run.
struct GridSetup {
  Domain domain;     // the grid and its projection
  std::string file;  // the file it came from, for a refusal
  // The grid record as read and its layout, for the echo on the console.
  const CalmetLayout* layout = nullptr;
  std::array<unsigned char, kMaxGridBytes> raw{};
  std::array<char, 8> pmapm{};    // projection code of the file
  std::array<char, 8> datumm{};   // datum code of the file, for the UTM grid line
  std::array<char, 4> utmhemm{};  // UTM hemisphere bytes of the file, checked by report_grid
};

// Takes the grid and projection from the leading header records of iocal,
// then rewinds the file. Prints nothing: report_grid does. Sizes that
// report_grid refuses come back alone, with nothing derived from them.
GridSetup grid_calmet(CalmetFile& iocal);

// The grid set-up's console lines, for a grid as grid_calmet returned it: the
// grid record's echo, then (a grid whose sizes are not positive or too large,
// or a UTM grid whose zone is not 1..60 or whose hemisphere is not N or S, is
// refused here, after its echo) a warning for a projection other than Lambert
// conformal or UTM, the grid, and for UTM its zone, hemisphere and datum.
// The station box's lines follow (model/grid.h).
void report_grid(Console& con, const GridSetup& grid);

// The largest grid accepted, in cells of one field (nx * ny * nz).
inline constexpr int64_t kMaxGridCells = int64_t(1) << 27;

}  // namespace vz
