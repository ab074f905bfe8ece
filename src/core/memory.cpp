#include "core/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace vz {

MemoryLimits memory_limits() {
  MemoryLimits m;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) m.physical = int64_t(pages) * int64_t(page_size);
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return m;
  int64_t mapped = 0;  // the process's address space in use
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    long vm_pages = 0;
    if (std::fscanf(f, "%ld", &vm_pages) == 1 && vm_pages > 0 && page_size > 0)
      mapped = int64_t(vm_pages) * int64_t(page_size);
    std::fclose(f);
  }
  const int64_t limit = int64_t(as.rlim_cur);
  m.address_space = limit > mapped ? limit - mapped : 1;  // 1: nothing left
  return m;
}

}  // namespace vz
