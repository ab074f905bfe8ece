#include <exception>
#include <iostream>
#include <new>

#include "app/combine_command.h"
#include "app/command_line.h"
#include "app/driver.h"
#include "core/console.h"
#include "core/failure.h"
#include "core/signal_cleanup.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  vz::remove_temporaries_on_signals();
  int status = vz::kExitOk;
  try {
    // `VUZAduda combine ...` works from the pairs CSV files of earlier runs.
    const vz::RunEnd end = vz::is_combine(argc, argv)
                               ? vz::run_combine(std::cout, std::cerr, argc, argv)
                               : vz::run_vuzaduda(std::cout, std::cerr, argc, argv);
    vz::Console(std::cout).flush();  // a console that could not be written fails the run
    if (end == vz::RunEnd::finished) std::cerr << vz::kFinishedNormally << '\n';
  } catch (const vz::Failure& f) {
    std::cout.flush();
    if (!f.explanation().empty()) std::cerr << f.explanation() << '\n';
    if (f.has_message()) std::cerr << f.what() << '\n';
    status = f.status();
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
