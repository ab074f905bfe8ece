// The column-labelled ASCII observation reader (TARNE) on any text: both
// passes, the site table and the store.
#include <cstddef>
#include <cstdint>

#include "core/failure.h"
#include "core/text_file.h"
#include "fuzz_support.h"
#include "obs/ascii_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = vzfuzz::input_file(data, size, "tarne.txt");
  vzfuzz::ObsRecords r;
  vz::TextFile f;
  if (!f.open(path)) return 0;
  try {
    // A small first site list, so that its doubling is reached too.
    vz::readasc(r.con, r.warnings, r.general, r.domain, r.sites, r.stat, f, 4);
  } catch (const vz::Failure&) {
  }
  return 0;
}
