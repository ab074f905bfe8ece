#include "stats/store.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/failure.h"

namespace vz {
namespace {

template <class A>
bool all_equal(const A& a, float v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a.data()[i] != v) return false;
  return true;
}

TEST(Store, CreatedMissing) {
  StatFields st;
  alloc_stat(st, 3, 24, 2, -999.0f);
  ASSERT_EQ(st.idatime.size1(), 24);
  ASSERT_EQ(st.idatime.size2(), 2);
  for (int d = 1; d <= 2; ++d)
    for (int h = 1; h <= 24; ++h) EXPECT_EQ(st.idatime(h, d), -999);
  for (const Array3<float>* a : {&st.uprd, &st.vprd, &st.tprd, &st.qprd, &st.uobs, &st.vobs,
                                 &st.tobs, &st.qobs}) {
    EXPECT_EQ(a->size1(), 3);
    EXPECT_EQ(a->size2(), 24);
    EXPECT_EQ(a->size3(), 2);
    EXPECT_TRUE(all_equal(*a, -999.0f, 3 * 24 * 2));
  }
  for (const Array2<float>* a : {&st.smprd, &st.dmprd, &st.tmprd, &st.qmprd, &st.smobs,
                                 &st.dmobs, &st.tmobs, &st.qmobs})
    EXPECT_TRUE(all_equal(*a, -999.0f, 24 * 2));
  // The stamp is -999 whatever the missing value given.
  StatFields other;
  alloc_stat(other, 1, 24, 1, 5.0f);
  EXPECT_EQ(other.idatime(24, 1), -999);
  EXPECT_EQ(other.uobs(1, 24, 1), 5.0f);
}

TEST(Store, OneStationOneDayShapes) {
  StatFields st;
  alloc_stat(st, 1, 24, 1, -999.0f);
  EXPECT_EQ(st.sioa.size1(), 24);
  EXPECT_EQ(st.sioa.size2(), 1);
  EXPECT_EQ(st.qioad.size(), 1);
  EXPECT_EQ(st.qioads.size1(), 1);
  EXPECT_EQ(st.qioads.size2(), 1);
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
  EXPECT_EQ(st.smobsd.size(), 0);
  EXPECT_EQ(st.smobsds.size1(), 0);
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

TEST(Store, ReleaseEmptiesEverything) {
  StatFields st;
  alloc_stat(st, 2, 24, 3, -999.0f);
  dealloc_stat(st);
  EXPECT_FALSE(st.allocated);
  EXPECT_EQ(st.uobs.size1(), 0);
  EXPECT_EQ(st.qioads.size2(), 0);
  EXPECT_EQ(st.idatime.size2(), 0);
}

}  // namespace
}  // namespace vz
