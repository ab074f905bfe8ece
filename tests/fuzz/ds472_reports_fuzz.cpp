// The DS472 report reader on any text, for the stations of a fixed station
// file (the seeds' stations and one in the southern hemisphere).
#include <cstddef>
#include <cstdint>

#include "core/failure.h"
#include "core/text_file.h"
#include "fuzz_support.h"
#include "obs/ds472_reader.h"
#include "obs/station_library.h"

namespace {
const char* const kStations =
    "ORGN E2E STATION ORGN                                  N40.0000 W 97.0000\n"
    "NRTH E2E STATION NRTH                                  N40.7200 W 97.0000\n"
    "SOTH E2E STATION SOTH                                  N39.6000 W 97.0000\n"
    "FARX E2E STATION FARX                                  N45.0000 W 97.0000\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool stations_written = (vzfuzz::fixed_file("ds472_stations.txt", kStations), true);
  (void)stations_written;
  const std::string path = vzfuzz::input_file(data, size, "reports.txt");
  vzfuzz::ObsRecords r;
  vz::TextFile stations, reports;
  if (!stations.open("ds472_stations.txt") || !reports.open(path)) return 0;
  try {
    vz::readstatlib(r.con, r.warnings, r.general, r.domain, r.sites, r.stat, stations);
    vz::readtdl(r.con, r.warnings, r.general, r.domain, r.sites, r.stat, {&reports});
  } catch (const vz::Failure&) {
  }
  return 0;
}
