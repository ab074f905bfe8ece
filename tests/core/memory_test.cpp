/*
 * Points the cgroup lookup at a listing and a directory tree built in a scratch folder, so the
 * expected limits don't depend on the machine running the test.
 */
#include "core/memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

TEST(Memory, CgroupLimitIsReadFromTheProcessesOwnGroup) {
  vztest::ScratchDir d("memory_cgroup");
  std::filesystem::create_directories(d.path() / "root/batch.slice/job42");
  d.write("root/batch.slice/job42/memory.max", "4500000000\n");
  d.write("root/memory.max", "max\n");
  struct Case {
    const char* what;
    const char* proc_self_cgroup;
    // 4500000000 is above 4294967295, the largest unsigned 32-bit value, so a limit narrowed to 32
    // bits would fail the comparison.
    int64_t limit;
  } cases[] = {
      {"a job's limit", "0::/batch.slice/job42\n", 4500000000},
      {"the line among v1 lines", "12:memory:/x\n0::/batch.slice/job42\n", 4500000000},
      {"the root group, no limit", "0::/\n", 0},
      {"a group without memory.max", "0::/batch.slice\n", 0},
      {"v1 only: none read", "4:memory:/batch.slice/job42\n", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    d.write("cgroup", c.proc_self_cgroup);
    const std::string root = (d.path() / "root").string();
    EXPECT_EQ(vz::cgroup_memory_max((d.path() / "cgroup").c_str(), root.c_str()), c.limit)
        << c.what;
  }
  // Overwrites the limit the first two cases rely on, so this must follow the loop; text that is
  // not a number gives 0, as "max" does.
  d.write("root/batch.slice/job42/memory.max", "lots\n");
  d.write("cgroup", "0::/batch.slice/job42\n");
  EXPECT_EQ(vz::cgroup_memory_max((d.path() / "cgroup").c_str(), (d.path() / "root").c_str()), 0);
  EXPECT_EQ(vz::cgroup_memory_max("/nonexistent/cgroup", "/nonexistent"), 0);
}

}  // namespace
