#pragma once
// One model hour of a CALMET file: winds, temperature and humidity into the
// model fields, with every label and stamp of the group checked.
#include <cstdint>
#include <vector>

namespace vz {

class CalmetFile;
class Console;
struct Domain;
struct MetFields;
struct SamplePoint;

// An hour's two-dimensional temperature (TEMPK, K) and air density (RHO,
// kg/m3), nx * ny values each (i fastest): what the model's surface pressure
// is worked out from. Read only when that pressure is asked for.
struct SurfaceFields {
  std::vector<float> tempk, rho;
};

// Reads the next hour's record group into met, whose fields must be created
// for the nx, ny, nz of domain (when no hour follows they need not be). Hands
// back the hour's year (calyr), day of the year (calday) and hour (calhr). At
// the end of the data (the first wind record of a level cannot be read) sets
// lcaleof and leaves the date alone.
// lcalgrd (from the header) says whether face winds and temperatures follow
// the winds. Label or stamp disagreements print their lines on con and stop
// the run; any other failed read ends it as a read failure.
// A newer-layout file (dataset version 2.1, from iocal's layout) files the
// hour under its end instant, compares both instants of every record, reads
// RMM and IPCODE when the next label names them, and for a winds-only file
// (iocal.winds_only()) reads the winds alone and sets temperature and
// humidity missing; an hour that is not one hour long, or whose times are not
// dates, is refused.
// With surface given, TEMPK and RHO are read into it as well (every value
// missing for a winds-only file); without, they are read for their stamps.
void readcalmet(Console& con, const Domain& domain, MetFields& met, CalmetFile& iocal,
                int32_t& calyr, int32_t& calday, int32_t& calhr, bool& lcaleof, bool lcalgrd,
                SurfaceFields* surface = nullptr);

// The model's surface pressure, hPa, at point p of an nx by ny grid from the
// hour's TEMPK (tempk) and RHO (rho) fields: missing where either samples
// missing or p is not at level 1 (the two-dimensional records, like the
// humidity, belong to level 1).
float surface_pressure_at(const SamplePoint& p, int nx, int ny, const float* tempk,
                          const float* rho);

// Whether the hours of a file can be read into model fields of its grid:
// reads the header (readcalhdr, with domain), measures the first hourly
// record and rewinds the file. True when that record, the first U level,
// holds its label, time words and nx * ny values over all its segments (it
// may be longer); false when the file ends after its header, or inside that
// record, as readcalmet then finds no hour. A shorter record refuses the run,
// naming the declared nx, ny, nz and the record's size, and so does a file
// too short for the U and V records of nz such levels. The model fields are
// created only after this, so that a header cannot make the run take memory
// its file does not hold.
bool first_hour_holds_grid(Console& con, Domain& domain, CalmetFile& iocal);

}  // namespace vz
