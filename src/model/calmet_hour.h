#pragma once
// One model hour of a CALMET file: winds, temperature and humidity into the
// model fields, with every label and stamp of the group checked.
#include <cstdint>

namespace vz {

class CalmetFile;
class Console;
struct Domain;
struct MetFields;

// Reads the next hour's record group into met, whose fields must be created
// for the nx, ny, nz of domain. Hands back the hour's year (calyr), day of the
// year (calday) and hour (calhr). At the end of the data (the first wind
// record of a level cannot be read) sets lcaleof and leaves the date alone.
// lcalgrd (from the header) says whether face winds and temperatures follow
// the winds. Label or stamp disagreements print their lines on con and stop
// the run; any other failed read ends it as a read failure. npsta and nssta
// are not read.
// A newer-layout file (dataset version 2.1, from iocal's layout) files the
// hour under its end instant, compares both instants of every record, reads
// RMM and IPCODE when the next label names them, and for a winds-only file
// (iocal.winds_only()) reads the winds alone and sets temperature and
// humidity missing; an hour that is not one hour long, or whose times are not
// dates, is refused.
void readcalmet(Console& con, const Domain& domain, MetFields& met, CalmetFile& iocal,
                int32_t& calyr, int32_t& calday, int32_t& calhr, bool& lcaleof, bool lcalgrd,
                int32_t npsta, int32_t nssta);

}  // namespace vz
