#include "stats/store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/failure.h"
#include "core/parallel.h"
#include "test_support.h"

namespace vz {
namespace {

constexpr float M = -999.0f;

template <class A, class T>
bool all_equal(const A& a, const T& v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!(a.data()[i] == v)) return false;
  return true;
}

TEST(Store, CreatedMissing) {
  StatFields st;
  alloc_stat(st, 3, 24, 2, -999.0f);
  ASSERT_EQ(st.idatime.size1(), 24);
  ASSERT_EQ(st.idatime.size2(), 2);
  for (int d = 1; d <= 2; ++d)
    for (int h = 1; h <= 24; ++h) EXPECT_EQ(st.idatime(h, d), -999);
  for (const Array3<float>* a : paired_arrays(st)) {
    EXPECT_EQ(a->size1(), 3);
    EXPECT_EQ(a->size2(), 24);
    EXPECT_EQ(a->size3(), 2);
    EXPECT_TRUE(all_equal(*a, -999.0f, 3 * 24 * 2));
  }
  // The hourly means start missing, every other statistic 0.
  PoolStats hour;
  for (QuantityStats* q : {&hour.s, &hour.d, &hour.t, &hour.q}) q->mobs = q->mprd = -999.0f;
  EXPECT_EQ(hour.s.bias, 0.0f);
  EXPECT_TRUE(all_equal(st.hourly, hour, 24 * 2));
  EXPECT_TRUE(all_equal(st.daily, vztest::every_statistic(0.0f), 2));
  EXPECT_TRUE(all_equal(st.station, vztest::every_statistic(0.0f), 3 * 2));
  // The stamp is -999 whatever the missing value given.
  StatFields other;
  alloc_stat(other, 1, 24, 1, 5.0f);
  EXPECT_EQ(other.idatime(24, 1), -999);
  EXPECT_EQ(other.uobs(1, 24, 1), 5.0f);
  EXPECT_EQ(other.hourly(24, 1).q.mprd, 5.0f);
  EXPECT_EQ(other.hourly(24, 1).q.rmse, 0.0f);
}

TEST(Store, OneStationOneDayShapes) {
  StatFields st;
  alloc_stat(st, 1, 24, 1, -999.0f);
  EXPECT_EQ(st.hourly.size1(), 24);
  EXPECT_EQ(st.hourly.size2(), 1);
  EXPECT_EQ(st.daily.size(), 1);
  EXPECT_EQ(st.station.size1(), 1);
  EXPECT_EQ(st.station.size2(), 1);
  // Column (h, d) is the contiguous run of stations.
  StatFields three;
  alloc_stat(three, 3, 24, 2, -999.0f);
  three.tobs(2, 5, 2) = 7.0f;
  EXPECT_EQ(three.tobs.column(5, 2)[1], 7.0f);
  EXPECT_EQ(&three.tobs(1, 6, 2), three.tobs.column(5, 2) + 3);
}

TEST(Store, NegativeExtentsCountAsZero) {
  StatFields st;
  alloc_stat(st, -4, 24, -1, -999.0f);
  EXPECT_EQ(st.uobs.size1(), 0);
  EXPECT_EQ(st.uobs.size3(), 0);
  EXPECT_EQ(st.daily.size(), 0);
  EXPECT_EQ(st.station.size1(), 0);
  EXPECT_EQ(st.idatime.size1(), 24);
  EXPECT_EQ(st.idatime.size2(), 0);
}

TEST(Store, OversizedIsAClearStop) {
  StatFields st;
  try {
    alloc_stat(st, INT_MAX, 24, 366, -999.0f);
    FAIL() << "no stop";
  } catch (const Failure& s) {
    EXPECT_EQ(s.status(), kExitFailure);
    EXPECT_TRUE(s.has_message());
    EXPECT_NE(s.message().find("paired values"), std::string::npos) << s.message();
  }
  // Nothing was created before the refusal.
  EXPECT_EQ(st.idatime.size1(), 0);
  // A product that wraps 64 bits is refused too, an empty one is not.
  EXPECT_THROW((Array3<float>(INT_MAX, INT_MAX, INT_MAX, 0.0f)), Failure);
  Array3<float> empty(INT_MAX, INT_MAX, 0, 0.0f);
  EXPECT_EQ(empty.size1(), INT_MAX);
  EXPECT_EQ(empty.size3(), 0);
}


// The set names each array once, in the one order: observed u, v, T, RH,
// then predicted; each setter writes its slot of the arrays it names only.
TEST(Store, PairedSetHasTheOneOrder) {
  StatFields st;
  alloc_stat(st, 3, 24, 2, -999.0f);
  const PairedSet<const Array3<float>*> expected = {&st.uobs, &st.vobs, &st.tobs, &st.qobs,
                                                    &st.uprd, &st.vprd, &st.tprd, &st.qprd};
  EXPECT_EQ(paired_arrays(static_cast<const StatFields&>(st)), expected);
  const PairedSet<Array3<float>*> arrays = paired_arrays(st);
  for (std::size_t k = 0; k < kPairedArrays; ++k) EXPECT_EQ(arrays[k], expected[k]) << k;
  EXPECT_EQ(expected[kUobs], &st.uobs);
  EXPECT_EQ(expected[kQobs], &st.qobs);
  EXPECT_EQ(expected[kUprd], &st.uprd);
  EXPECT_EQ(expected[kQprd], &st.qprd);

  set_paired(st, 2, 5, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(paired_at(st, 2, 5, 2), (PairedSet<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(st.uobs(2, 5, 2), 1.0f);
  EXPECT_EQ(st.qobs(2, 5, 2), 4.0f);
  EXPECT_EQ(st.uprd(2, 5, 2), 5.0f);
  EXPECT_EQ(st.qprd(2, 5, 2), 8.0f);
  // Neighbouring slots untouched.
  for (const auto& [n, h, d] : {std::array{1, 5, 2}, std::array{3, 5, 2}, std::array{2, 4, 2},
                                std::array{2, 6, 2}, std::array{2, 5, 1}})
    EXPECT_EQ(paired_at(st, n, h, d), (PairedSet<float>{M, M, M, M, M, M, M, M}));

  set_observed(st, 3, 1, 1, {10, 11, 12, 13});
  set_predicted(st, 1, 1, 1, {20, 21, 22, 23});
  EXPECT_EQ(paired_at(st, 3, 1, 1), (PairedSet<float>{10, 11, 12, 13, M, M, M, M}));
  EXPECT_EQ(paired_at(st, 1, 1, 1), (PairedSet<float>{M, M, M, M, 20, 21, 22, 23}));

  // Each column starts at site 1 of its hour and day.
  const PairedSet<const float*> columns = paired_columns(st, 5, 2);
  for (std::size_t k = 0; k < kPairedArrays; ++k) {
    EXPECT_EQ(columns[k], expected[k]->column(5, 2)) << k;
    EXPECT_EQ(columns[k][1], float(k + 1)) << k;  // site 2
  }
}

// Every array of the store takes part in the extent check.
TEST(Store, MatchesOnlyItsOwnExtents) {
  StatFields st;
  alloc_stat(st, 2, 24, 3, -999.0f);
  EXPECT_TRUE(store_matches(st, 2, 24, 3));
  EXPECT_FALSE(store_matches(st, 3, 24, 3));
  EXPECT_FALSE(store_matches(st, 2, 23, 3));
  EXPECT_FALSE(store_matches(st, 2, 24, 2));
  EXPECT_FALSE(store_matches(st, -2, 24, 3));
  const auto broken = [](void (*spoil)(StatFields&)) {
    StatFields s;
    alloc_stat(s, 2, 24, 3, -999.0f);
    spoil(s);
    return store_matches(s, 2, 24, 3);
  };
  EXPECT_FALSE(broken([](StatFields& s) { s.idatime.resize(24, 2, 0); }));
  EXPECT_FALSE(broken([](StatFields& s) { s.qprd.resize(2, 24, 2, 0.0f); }));
  EXPECT_FALSE(broken([](StatFields& s) { s.vobs.resize(1, 24, 3, 0.0f); }));
  EXPECT_FALSE(broken([](StatFields& s) { s.hourly.resize(24, 2, PoolStats{}); }));
  EXPECT_FALSE(broken([](StatFields& s) { s.daily.resize(2, PoolStats{}); }));
  EXPECT_FALSE(broken([](StatFields& s) { s.station.resize(1, 3, PoolStats{}); }));
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// One thread for the pass while a test weighs a store: its working series
// count once a thread.
struct OneThread {
  OneThread() { set_worker_threads_for_test(1); }
  ~OneThread() { set_worker_threads_for_test(0); }
};

TEST(Store, WhatARunNeedsIsWeighedBeforeTheStoreIsCreated) {
  // Worked by hand, one thread, 160-byte pool statistics. A year of 2000
  // stations: paired 8 x 2000 x 24 x 366 x 4 = 562,176,000; statistics
  // 24 x 366 x 4 + (8784 + 366 + 732,000) x 160 + 2000 x 24 x 48 =
  // 120,923,136; period pools 17,568,000 x 32 + 32 x 2000 x 366 + 2024 x 160
  // = 585,923,840.
  ASSERT_EQ(sizeof(PoolStats), 160u);
  const OneThread one;
  constexpr int64_t GiB = int64_t(1) << 30;
  struct Case {
    const char* what;
    int nsite, nday;
    bool period;
    MemoryLimits limits;  // physical, address space, cgroup
    std::string message;  // empty: taken
  } cases[] = {
      {"a year of 50,000 stations on 8 GiB", 50000, 366, false, {8 * GiB, 0, 0},
       "This run needs 17042 MB of memory for 50000 stations x 24 hours x 366 days (the paired "
       "values 14055 MB, the statistics 2988 MB), more than the physical memory of this "
       "machine: 8589 MB"},
      {"the same on 64 GiB", 50000, 366, true, {64 * GiB, 0, 0}, ""},
      {"under an address-space limit", 5000, 366, false, {64 * GiB, GiB, 0},
       "This run needs 1706 MB of memory for 5000 stations x 24 hours x 366 days (the paired "
       "values 1406 MB, the statistics 301 MB), more than the address space left under the "
       "limit in force (ulimit -v): 1073 MB"},
      {"the period pools pass a cgroup limit", 2000, 366, true, {64 * GiB, 0, GiB},
       "This run needs 1270 MB of memory for 2000 stations x 24 hours x 366 days (the paired "
       "values 563 MB, the statistics 121 MB, the period pools of --csv and --html 586 MB), "
       "more than the memory limit of this process's cgroup (memory.max): 1073 MB"},
      {"without them the store fits", 2000, 366, false, {64 * GiB, 0, GiB}, ""},
      {"the tightest limit is named", 2000, 366, true, {GiB, 2 * GiB, GiB / 2},
       "This run needs 1270 MB of memory for 2000 stations x 24 hours x 366 days (the paired "
       "values 563 MB, the statistics 121 MB, the period pools of --csv and --html 586 MB), "
       "more than the memory limit of this process's cgroup (memory.max): 536 MB"},
      {"limits unknown", 50000, 366, true, {0, 0, 0}, ""},
      {"exactly the limit", 1, 1, false, {6176, 0, 0}, ""},
      {"one byte over", 1, 1, false, {6175, 0, 0},
       "This run needs 1 MB of memory for 1 stations x 24 hours x 1 days (the paired values 1 "
       "MB, the statistics 1 MB), more than the physical memory of this machine: 0 MB"},
  };
  for (const Case& c : cases) {
    auto s = vztest::capture_failure([&] { weigh_store(c.nsite, 24, c.nday, c.period, c.limits); });
    EXPECT_EQ(s.stopped, !c.message.empty()) << c.what;
    EXPECT_EQ(s.message, c.message) << c.what;
    if (s.stopped) {
      EXPECT_EQ(s.status, kExitFailure) << c.what;
    }
  }
  const StoreNeed year = store_need(2000, 24, 366, true);
  EXPECT_EQ(year.paired, 562176000);
  EXPECT_EQ(year.statistics, 120923136);
  EXPECT_EQ(year.period, 585923840);
  EXPECT_EQ(store_need(2000, 24, 366, false).period, 0);
  EXPECT_EQ(paired_bytes(50000, 24, 366), 14054400000);
  EXPECT_EQ(paired_bytes(-3, 24, 366), 0);
}

TEST(Store, AStoreBeyondTheAddressSpaceLimitIsRefusedBeforeAnyOfItIsCreated) {
  // 684 MB for the store and its statistics with 256 MB to spare: refused
  // with the need and its parts, not after the first arrays have taken what
  // there was.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  const rlim_t in_use = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
  auto s = vztest::capture_failure_with_limit(RLIMIT_AS, in_use + (rlim_t(256) << 20), [] {
    const OneThread one;
    StatFields st;
    alloc_stat(st, 2000, 24, 366, -999.0f);
  });
  EXPECT_TRUE(s.stopped);
  EXPECT_EQ(s.status, kExitFailure);
  const std::string refused =
      "This run needs 684 MB of memory for 2000 stations x 24 hours x 366 days (the paired "
      "values 563 MB, the statistics 121 MB), more than the address space left under the limit "
      "in force (ulimit -v): ";
  EXPECT_EQ(s.message.substr(0, refused.size()), refused);
  // What was left: about the 256 MB given, less what the child mapped since.
  const long long left = std::atoll(s.message.substr(refused.size()).c_str());
  EXPECT_GT(left, 128) << s.message;
  EXPECT_LE(left, 268) << s.message;
}

}  // namespace
}  // namespace vz
