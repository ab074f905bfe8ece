// The DS472 station file reader on any text: the counting and the filling
// pass, the site table and the store.
#include <cstddef>
#include <cstdint>

#include "core/failure.h"
#include "core/text_file.h"
#include "fuzz_support.h"
#include "obs/station_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = vzfuzz::input_file(data, size, "stations.txt");
  vzfuzz::ObsRecords r;
  vz::TextFile f;
  if (!f.open(path)) return 0;
  try {
    vz::readstatlib(r.con, r.warnings, r.general, r.domain, r.sites, r.stat, f);
  } catch (const vz::Failure&) {
  }
  return 0;
}
