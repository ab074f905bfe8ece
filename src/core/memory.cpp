/*
 * Finds how much memory the process may use and which limit a given size would break.
 * memory_limits gathers physical memory, the cgroup's limit and the address space left;
 * tightest_limit_passed compares a byte count with them. It skips limits of zero, the value
 * cgroup_memory_max gives when it finds none.
 */
#include "core/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace vz {

std::string own_cgroup(const char* proc_self_cgroup) {
  std::ifstream groups(proc_self_cgroup);
  std::string line, path;
  while (std::getline(groups, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);  // the unified (v2) hierarchy
  return path;
}

int64_t cgroup_memory_max(const char* proc_self_cgroup, const char* cgroup_root) {
  const std::string path = own_cgroup(proc_self_cgroup);
  if (path.empty()) return 0;
  std::ifstream max(std::string(cgroup_root) + (path == "/" ? "" : path) + "/memory.max");
  std::string text;
  if (!(max >> text) || text == "max") return 0;
  int64_t bytes = 0;
  for (char c : text) {
    // Tested before multiplying, so that bytes * 10 + 9 still fits; a number too large for that
    // counts as no limit.
    if (c < '0' || c > '9' || bytes > (INT64_MAX - 9) / 10) return 0;
    bytes = bytes * 10 + (c - '0');
  }
  return bytes;
}

MemoryLimits memory_limits() {
  MemoryLimits m;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) m.physical = int64_t(pages) * int64_t(page_size);
  m.cgroup = cgroup_memory_max("/proc/self/cgroup", "/sys/fs/cgroup");
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return m;
  // Stays 0 when statm cannot be read, and the whole limit then counts as left.
  int64_t mapped = 0;  // the process's address space in use
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    long vm_pages = 0;
    if (std::fscanf(f, "%ld", &vm_pages) == 1 && vm_pages > 0 && page_size > 0)
      mapped = int64_t(vm_pages) * int64_t(page_size);
    std::fclose(f);
  }
  const int64_t limit = int64_t(as.rlim_cur);
  // With 4 GiB allowed and 1 GiB mapped, 3 GiB are left. A 0 here would be skipped by
  // tightest_limit_passed as no limit.
  m.address_space = limit > mapped ? limit - mapped : 1;  // 1: nothing left
  return m;
}

LimitPassed tightest_limit_passed(const MemoryLimits& limits, int64_t bytes) {
  const struct {
    int64_t limit;
    const char* what;
  } candidates[] = {
      {limits.address_space, "the address space left under the limit in force (ulimit -v)"},
      {limits.cgroup, "the memory limit of this process's cgroup (memory.max)"},
      {limits.physical, "the physical memory of this machine"},
  };
  LimitPassed passed;
  // For 10 bytes against a cgroup limit of 8 and physical memory of 6, the cgroup is noted first,
  // then physical replaces it as smaller. A count equal to a limit does not pass it.
  for (const auto& c : candidates)
    if (c.limit > 0 && bytes > c.limit && (passed.what == nullptr || c.limit < passed.limit))
      passed = {c.limit, c.what};
  return passed;
}

}  // namespace vz
