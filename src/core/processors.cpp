#include "core/processors.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "core/memory.h"

namespace vz {

namespace {

// A whole number of at most 18 digits, or -1.
int64_t plain_number(const std::string& text) {
  if (text.empty() || text.size() > 18) return -1;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The processors one cpu.max file allows: 0 for "max" or what does not read.
int quota_of(const std::string& file) {
  std::ifstream in(file);
  std::string quota, period;
  if (!(in >> quota) || quota == "max") return 0;
  if (!(in >> period)) period = "100000";  // the kernel's default period
  const int64_t q = plain_number(quota), p = plain_number(period);
  if (q <= 0 || p <= 0) return 0;
  return int(std::clamp<int64_t>((q + p - 1) / p, 1, 4096));
}

}  // namespace

int cgroup_cpu_quota(const char* proc_self_cgroup, const char* cgroup_root) {
  std::string path = own_cgroup(proc_self_cgroup);
  if (path.empty()) return 0;
  // A limit on a group above holds for every group below it.
  int allowed = 0;
  for (;;) {
    const int q = quota_of(std::string(cgroup_root) + (path == "/" ? "" : path) + "/cpu.max");
    if (q > 0) allowed = allowed > 0 ? std::min(allowed, q) : q;
    if (path == "/" || path.empty()) break;
    const std::size_t slash = path.rfind('/');
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return allowed;
}

int processors_allowed() {
  int count = 0;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) count = CPU_COUNT(&mask);
  if (count <= 0) count = int(std::thread::hardware_concurrency());
  const int quota = cgroup_cpu_quota("/proc/self/cgroup", "/sys/fs/cgroup");
  if (quota > 0) count = count > 0 ? std::min(count, quota) : quota;
  return std::max(count, 1);
}

}  // namespace vz
