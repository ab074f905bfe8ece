// The control file reader on any text, up to the model file list: the
// reports are created (as temporary files, dropped afterwards) and the
// observation files opened. Inputs naming files by a path with a '/' are
// passed over, so that every file named stays in the runner's scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/command_line.h"
#include "app/control_file.h"
#include "app/run.h"
#include "core/failure.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The inputs the seed control files name.
  vzfuzz::fixed_file("tarne_obs.txt", "999999\n1\nTEMPERATURE C\n");
  vzfuzz::fixed_file("ds472_stations.txt",
                     "ORGN E2E STATION ORGN                                  N40.0000 W 97.0000\n");
  vzfuzz::fixed_file("ds472_reports.txt", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (std::memchr(data, '/', size) != nullptr) return 0;
  vz::CommandLine cl;
  cl.control = vzfuzz::input_file(data, size, "control.inp");
  vzfuzz::NullStream out, errors;
  vz::Run run(out.stream, errors.stream);
  vz::ControlSetup setup;
  try {
    vz::read_control(run, setup, cl);
  } catch (const vz::Failure&) {
  }
  return 0;
}
