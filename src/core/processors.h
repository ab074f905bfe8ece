#pragma once
// The processors a run may use: those of its CPU affinity mask (taskset, a
// batch scheduler's allocation), fewer under a cgroup CPU quota (a container
// or job limit). The machine's processor count ignores both.

namespace vz {

// The processors the CPU quota of the cgroup named by a line "0::/path" of
// proc_self_cgroup allows (cpu.max below cgroup_root, of that group and the
// groups above it; the quota over the period, rounded up); 0 for no quota or
// when it cannot be read.
int cgroup_cpu_quota(const char* proc_self_cgroup, const char* cgroup_root);

// The processors of the calling thread's affinity mask, at most the cgroup
// quota; at least 1.
int processors_allowed();

}  // namespace vz
