#include "stats/array.h"

#include <limits>
#include <string>

#include "control/stop.h"

namespace vz {

std::size_t checked_extent(std::initializer_list<int64_t> extents, const char* what) {
  // Stay well below what a vector can hold of the largest element type used.
  const std::size_t limit = std::numeric_limits<std::size_t>::max() / 16;
  std::size_t n = 1;
  for (int64_t e : extents) {
    std::size_t k = e < 0 ? 0 : std::size_t(e);
    if (k != 0 && n > limit / k) {
      stop(std::string("Array too large to create: ") + what, kExitFailure);
    }
    n *= k;
  }
  return n;
}

}  // namespace vz
