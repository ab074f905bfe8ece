#pragma once
// One model hour of a CALMET file: winds, temperature and humidity into the
// run's model fields, with every label and stamp of the group checked.
#include <cstdint>

namespace vz {

struct Run;
class CalmetFile;

// Reads the next hour's record group. At the end of the data (the first wind
// record of a level cannot be read) sets lcaleof and leaves the date alone.
// Label or stamp disagreements print their lines and stop the run; any other
// failed read ends it as a read failure. npsta and nssta are not used.
void readcalmet(Run& run, CalmetFile& iocal, int32_t& calyr, int32_t& calday, int32_t& calhr,
                bool& lcaleof, bool lcalgrd, int32_t npsta, int32_t nssta);

}  // namespace vz
