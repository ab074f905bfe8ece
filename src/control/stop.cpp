/*
 * Builds and throws the Stop that ends a run; a failed file operation is named ahead of its file.
 */
#include "control/stop.h"

namespace vz {

void stop(std::string_view message, int status) {
  throw Stop{std::string(message), true, status};
}

void stop_plain(int status) { throw Stop{std::string(), false, status}; }

void fail_io(std::string_view file, std::string_view operation) {
  std::string m = "VUZAduda: ";
  m += operation;
  m += ": ";
  m += file;
  throw Stop{m, true, kExitReadError};
}

}  // namespace vz
