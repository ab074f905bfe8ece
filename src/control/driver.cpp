/*
 * Prints the version lines, reads the control file, then ends by throwing a message-free stop with
 * the success status.
 */
#include "control/driver.h"

#include "control/control_file.h"
#include "control/stop.h"

namespace vz {

void run_vuzaduda(std::ostream& console, int argc, const char* const* argv) {
  Run run(console);
  ControlSetup setup;
  print_version(run);
  read_control(run, setup, argc, argv);
  run.con.write({"Control file read; model files are not processed yet"});
  stop_plain(kExitOk);
}

}  // namespace vz
