#pragma once
// The memory a run may take, for weighing a large store before creating it:
// on a system that hands out memory on trust, a store larger than the machine
// is not refused when it is created but fails (or swaps) once it is touched.
#include <cstdint>

namespace vz {

struct MemoryLimits {
  int64_t physical = 0;       // physical memory of the machine, bytes; 0 when unknown
  // Address space left under the limit in force (ulimit -v), bytes: the limit
  // less what the process has mapped already; 0 for no limit.
  int64_t address_space = 0;
};

// The limits of this process now.
MemoryLimits memory_limits();

}  // namespace vz
