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

TEST(Pool, CountsObservationsAndPairsPerQuantity) {
  // One sample per case: what each quantity counts as observed and as a pair.
  struct Case {
    const char* label;
    vztest::Sample sample;
    int32_t s_obs, s_pairs, d_obs, d_pairs, t_obs, t_pairs, q_obs, q_pairs;
  } cases[] = {
      {"all present", {1, 2, 290, 50, 2, 1, 291, 55}, 1, 1, 1, 1, 1, 1, 1, 1},
      {"no prediction", {1, 2, 290, 50, M, M, M, M}, 1, 0, 1, 0, 1, 0, 1, 0},
      {"observed calm", {0, 0, 290, 50, 2, 1, 291, 55}, 1, 1, 0, 0, 1, 1, 1, 1},
      {"predicted calm", {1, 2, 290, 50, 0, 0, 291, 55}, 1, 1, 1, 0, 1, 1, 1, 1},
      {"observed u without v", {1, M, 290, 50, 2, 1, 291, 55}, 0, 0, 0, 0, 1, 1, 1, 1},
      {"predicted v missing", {1, 2, 290, 50, 2, M, 291, 55}, 1, 0, 1, 0, 1, 1, 1, 1},
      {"nothing observed", {M, M, M, M, 2, 1, 291, 55}, 0, 0, 0, 0, 0, 0, 0, 0},
      // 999 is no missing value: it counts, though the means leave it out.
      {"humidity of 999", {1, 2, 290, 999, 2, 1, 291, 55}, 1, 1, 1, 1, 1, 1, 1, 1},
  };
  PoolWork work;
  for (const Case& c : cases) {
    const vztest::Sample& p = c.sample;
    const float v[8] = {p.uo, p.vo, p.to, p.qo, p.up, p.vp, p.tp, p.qp};
    const PoolStats r = evaluate_pool({&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], 1},
                                      work);
    EXPECT_EQ(r.s.n_obs, c.s_obs) << c.label;
    EXPECT_EQ(r.s.n_pairs, c.s_pairs) << c.label;
    EXPECT_EQ(r.d.n_obs, c.d_obs) << c.label;
    EXPECT_EQ(r.d.n_pairs, c.d_pairs) << c.label;
    EXPECT_EQ(r.t.n_obs, c.t_obs) << c.label;
    EXPECT_EQ(r.t.n_pairs, c.t_pairs) << c.label;
    EXPECT_EQ(r.q.n_obs, c.q_obs) << c.label;
    EXPECT_EQ(r.q.n_pairs, c.q_pairs) << c.label;
    // The pairs are those the bias is over: none, no bias.
    EXPECT_EQ(r.s.n_pairs == 0, r.s.bias == M) << c.label;
    EXPECT_EQ(r.d.n_pairs == 0, r.d.bias == M) << c.label;
    EXPECT_EQ(r.t.n_pairs == 0, r.t.bias == M) << c.label;
  }
}

}  // namespace
}  // namespace vz
