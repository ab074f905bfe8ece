#include "core/array.h"

#include <limits>
#include <string>

#include "core/failure.h"

namespace vz {

std::size_t checked_extent(std::initializer_list<int64_t> extents, const char* what) {
  // Element counts and series lengths are 32-bit integers everywhere in the
  // system, so no array may hold more elements than such a count can name.
  const std::size_t limit = std::size_t(std::numeric_limits<int32_t>::max());
  // An empty extent makes an empty array, however large the others are.
  for (int64_t e : extents)
    if (e <= 0) return 0;
  std::size_t n = 1;
  for (int64_t e : extents) {
    const std::size_t k = std::size_t(e);
    if (n > limit / k) {
      refuse(std::string("Array too large to create: ") + what);
    }
    n *= k;
  }
  return n;
}

void array_alloc_failed(const char* what) {
  refuse(std::string("Not enough memory to create: ") + what);
}

}  // namespace vz
