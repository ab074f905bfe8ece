/*
 * Runs the program and turns whatever it throws into a process exit status: a Stop brings its own
 * status and optional message, other standard exceptions give the failure status.
 */
#include <exception>
#include <iostream>
#include <new>

#include "control/driver.h"
#include "control/output_file.h"
#include "control/stop.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  vz::remove_temporaries_on_signals();
  int status = vz::kExitOk;
  try {
    vz::run_vuzaduda(std::cout, argc, argv);
  } catch (const vz::Stop& s) {
    // Console text goes out first, so it precedes the message where both streams share a terminal.
    std::cout.flush();
    if (s.has_message) std::cerr << s.message << '\n';
    status = s.status;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "VUZAduda: not enough memory for this run\n";
    status = vz::kExitFailure;
  } catch (const std::exception& e) {
    // Caught here so that the run unwinds: its temporary report files go.
    std::cout.flush();
    std::cerr << "VUZAduda: " << e.what() << '\n';
    status = vz::kExitFailure;
  }
  std::cout.flush();
  return status;
}
