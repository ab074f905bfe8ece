// The CALMET header and hourly readers on any bytes, the way a run reads its
// first model file: the grid set-up, the first hour's check of the grid, the
// model fields, then the header and the hours.
#include <cstddef>
#include <cstdint>

#include "core/failure.h"
#include "fuzz_support.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/met_fields.h"
#include "model/calmet/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = vzfuzz::input_file(data, size, "calmet.dat");
  vzfuzz::NullStream out;
  vz::Console con(out.stream);
  vz::CalmetFile f;
  if (!f.open(path)) return 0;
  try {
    const vz::GridSetup grid = vz::grid_calmet(f);
    vz::report_grid(con, grid);
    vz::Domain domain = grid.domain;
    if (!vz::first_hour_holds_grid(con, domain, f)) return 0;
    vz::MetFields met;
    vz::alloc_met(met, domain.nx, domain.ny, domain.nz);
    bool lcalgrd = false;
    vz::readcalhdr(con, domain, f, lcalgrd);
    for (int hour = 0; hour < 100; ++hour) {
      bool eof = false;
      int32_t year = 0, day = 0, hr = 0;
      vz::readcalmet(con, domain, met, f, year, day, hr, eof, lcalgrd);
      if (eof) break;
    }
  } catch (const vz::Failure&) {
    // A refusal or a failed read: what bad input should get.
  }
  return 0;
}
