/*
 * Checks two limits on the processors a run may use: cgroup v2 quotas read from files, and the
 * affinity mask of the calling thread. The quota test builds a small group tree in a scratch
 * directory and passes in its paths, so the machine's own groups play no part. The mask test
 * narrows a real mask step by step and asks for the count after each step.
 */
#include "core/processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

TEST(Processors, CgroupQuotaIsTheTightestOfTheGroupAndItsParents) {
  vztest::ScratchDir d("processors_cgroup");
  std::filesystem::create_directories(d.path() / "root/batch.slice/job7");
  d.write("root/batch.slice/job7/cpu.max", "250000 100000\n");  // 2.5 processors: 3
  d.write("root/batch.slice/cpu.max", "max 100000\n");
  struct Case {
    const char* what;
    const char* proc_self_cgroup;
    const char* parent_max;
    // Whole processors, quota over period: 200000 / 50000 gives 4. 0 stands for no quota found.
    int allowed;
  } cases[] = {
      {"the job's quota, rounded up", "0::/batch.slice/job7\n", "max 100000\n", 3},
      {"a tighter parent", "0::/batch.slice/job7\n", "100000 100000\n", 1},
      {"a looser parent", "0::/batch.slice/job7\n", "800000 100000\n", 3},
      {"the line among v1 lines", "4:cpu:/x\n0::/batch.slice/job7\n", "max\n", 3},
      {"a group without cpu.max, its parent's", "0::/batch.slice/other\n", "200000 50000\n", 4},
      {"no quota anywhere", "0::/batch.slice/other\n", "max 100000\n", 0},
      {"a parent's quota that does not read", "0::/batch.slice/other\n", "lots 100000\n", 0},
      {"v1 only: none read", "4:cpu:/batch.slice/job7\n", "100000 100000\n", 0},
      {"empty", "", "100000 100000\n", 0},
  };
  for (const Case& c : cases) {
    d.write("cgroup", c.proc_self_cgroup);
    // Replaces the parent's quota for each case, while job7 keeps its 2.5: a parent at 1 wins, one
    // at 8 leaves 3.
    d.write("root/batch.slice/cpu.max", c.parent_max);
    const std::string root = (d.path() / "root").string();
    EXPECT_EQ(vz::cgroup_cpu_quota((d.path() / "cgroup").c_str(), root.c_str()), c.allowed)
        << c.what;
  }
  EXPECT_EQ(vz::cgroup_cpu_quota("/nonexistent/cgroup", "/nonexistent"), 0);
}

TEST(Processors, AffinityMaskLimitsTheCount) {
  // On a thread of its own, so that the test program's mask stays as it is.
  int on_one = 0, on_two = 0;
  std::thread([&] {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    // second stays -1 where just one processor is allowed, and the two-processor step is then
    // skipped.
    int first = -1, second = -1;
    for (int k = 0; k < CPU_SETSIZE && second < 0; ++k)
      if (CPU_ISSET(k, &all)) (first < 0 ? first : second) = k;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(first, &mask);
    ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
    on_one = vz::processors_allowed();
    if (second >= 0) {
      // The mask still holds first, so this makes two.
      CPU_SET(second, &mask);
      ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
      on_two = vz::processors_allowed();
    }
  }).join();
  // A failed ASSERT leaves only the lambda; on_one is then still 0 and fails here.
  EXPECT_EQ(on_one, 1);
  if (on_two > 0) {
    EXPECT_GE(on_two, 1);
    EXPECT_LE(on_two, 2);
  }
}

}  // namespace
