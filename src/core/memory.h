#pragma once
// The memory a run may take, for weighing a large store before creating it:
// on a system that hands out memory on trust, a store larger than the machine
// is not refused when it is created but fails (or swaps) once it is touched.
#include <cstdint>
#include <string>

namespace vz {

struct MemoryLimits {
  int64_t physical = 0;       // physical memory of the machine, bytes; 0 when unknown
  // Address space left under the limit in force (ulimit -v), bytes: the limit
  // less what the process has mapped already; 0 for no limit.
  int64_t address_space = 0;
  // The memory limit of this process's control group (memory.max of cgroup
  // v2, as a batch scheduler sets it), bytes; 0 for none.
  int64_t cgroup = 0;
};

// The path of this process's cgroup in the unified (v2) hierarchy, from the
// line "0::/path" of proc_self_cgroup; empty when there is none.
std::string own_cgroup(const char* proc_self_cgroup);

// The memory.max of the cgroup named by a line "0::/path" of /proc/self/cgroup,
// read below cgroup_root; 0 when there is none ("max") or it cannot be read.
int64_t cgroup_memory_max(const char* proc_self_cgroup, const char* cgroup_root);

// The limits of this process now.
MemoryLimits memory_limits();

// The tightest of the limits (a limit of 0 is none) that bytes pass, and
// what it is in words; what is null when bytes pass none.
struct LimitPassed {
  int64_t limit = 0;           // bytes
  const char* what = nullptr;  // "the physical memory of this machine", ...
};
LimitPassed tightest_limit_passed(const MemoryLimits& limits, int64_t bytes);

}  // namespace vz
