#include "stats/pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "hand_pool.h"
#include "test_support.h"

namespace vz {
namespace {

using vztest::kHandPool;
using vztest::M;

// The hand pool as the eight series of a Pool.
struct HandSeries {
  float v[8][4];
  HandSeries() {
    for (int k = 0; k < 4; ++k) {
      const vztest::Sample& p = kHandPool[k];
      const float sample[8] = {p.uo, p.vo, p.to, p.qo, p.up, p.vp, p.tp, p.qp};
      for (int j = 0; j < 8; ++j) v[j][k] = sample[j];
    }
  }
  Pool pool(int count) const {
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], count};
  }
};

TEST(Pool, HandComputed) {
  PoolWork work;
  vztest::expect_hand_pool(evaluate_pool(HandSeries().pool(4), work));
}

TEST(Pool, EmptyPoolIsMissingThroughout) {
  PoolWork work;
  EXPECT_EQ(evaluate_pool(HandSeries().pool(0), work), vztest::every_statistic(M));
}

TEST(Pool, WorkIsReusedAcrossPoolsOfOtherSizes) {
  // A large pool first, then the hand pool in the same work: nothing of the
  // earlier pool's series may leak into the later one.
  std::vector<float> big(100, 1.0f);
  PoolWork work;
  evaluate_pool({big.data(), big.data(), big.data(), big.data(), big.data(), big.data(),
                 big.data(), big.data(), 100},
                work);
  vztest::expect_hand_pool(evaluate_pool(HandSeries().pool(4), work));
}

}  // namespace
}  // namespace vz
