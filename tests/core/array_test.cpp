// 1-based arrays: storage order, extents checked at creation, and memory that
// cannot be had ending the run with a message instead of a crash.
#include "core/array.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "core/failure.h"
#include "test_support.h"

using namespace vz;
using vztest::capture_failure;

TEST(Arrays, FirstIndexFastestFromOne) {
  Array3<int> a(2, 3, 4, 0);
  int k = 0;
  for (int l = 1; l <= 4; ++l)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i) a(i, j, l) = k++;
  for (int n = 0; n < 24; ++n) EXPECT_EQ(a.data()[n], n);
  EXPECT_EQ(a.column(2, 3)[1], a(2, 2, 3));
  Array2<float> b;
  b.resize(3, 2, 1.5f);
  b(3, 2) = 7.0f;
  EXPECT_EQ(b.data()[5], 7.0f);
  EXPECT_EQ(b.size1() * b.size2(), 6);
  Array1<int> c(-4, 9);  // a negative extent makes an empty array
  EXPECT_EQ(c.size(), 0);
}

TEST(Arrays, ExtentsAndMemoryThatCannotBeHad) {
  // More elements than a 32-bit count can name; an empty extent wins over the rest.
  auto s = capture_failure([] { Array3<float> a(100000, 100000, 2, 0.0f, "the wind field"); });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.status, kExitFailure);
  EXPECT_EQ(s.message, "Array too large to create: the wind field");
  Array3<float> empty(0, 100000000, 100000000, 0.0f);
  EXPECT_EQ(empty.size1(), 0);
  // Within the count but beyond the memory this process may have.
  if (vztest::kFailedAllocationEndsTheProcess)
    GTEST_SKIP() << "a failed allocation ends the process here";
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  const rlim_t in_use = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
  s = vztest::capture_failure_with_limit(RLIMIT_AS, in_use + (rlim_t(256) << 20), [] {
    Array1<double> a(200000000, 0.0, "the station series");  // 1.6 GB
  });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.status, kExitFailure);
  EXPECT_EQ(s.message, "Not enough memory to create: the station series");
}
