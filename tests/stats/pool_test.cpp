#include "stats/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "hand_pool.h"
#include "stats/tidy_pool.h"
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

// A pool's eight series of random values with the marks the kernels treat
// apart: missing values, the 999 marker, calms (zero winds), and pools where
// every observation is the same (no least-squares line).
struct RandomSeries {
  std::vector<float> v[8];
  RandomSeries(int count, uint32_t seed, float constant_obs_share) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> wind(-12.0f, 12.0f), temp(260.0f, 310.0f),
        hum(5.0f, 100.0f), share(0.0f, 1.0f);
    for (auto& s : v) s.resize(std::size_t(count));
    for (int k = 0; k < count; ++k) {
      const float values[8] = {wind(gen), wind(gen), temp(gen), hum(gen),
                               wind(gen), wind(gen), temp(gen), hum(gen)};
      for (int j = 0; j < 8; ++j) {
        float x = values[j];
        const float r = share(gen);
        if (r < 0.08f) x = M;
        else if (r < 0.09f) x = 999.0f;
        else if (r < 0.11f && (j == 0 || j == 1 || j == 4 || j == 5)) x = 0.0f;
        if ((j == 2 || j == 3) && constant_obs_share > 0.0f && share(gen) < constant_obs_share)
          x = 290.0f;
        v[j][std::size_t(k)] = x;
      }
    }
  }
  Pool part(int from, int count) const {
    const auto at = [&](int j) { return v[j].data() + from; };
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), count};
  }
};

// Every bit of every statistic, so that a -0, a NaN or a field added to the
// records later is compared too.
bool same_bits(const PoolStats& a, const PoolStats& b) {
  return std::memcmp(&a, &b, sizeof(PoolStats)) == 0;
}

TEST(PoolInBlocks, SameBitsAsTheWholePoolForAnySplit) {
  struct Case {
    int count, block;
    uint32_t seed;
    float constant_obs_share;  // temperatures and humidities all 290 (1: no line)
  };
  const Case cases[] = {
      {1000, 1000, 1, 0.0f}, {1000, 7, 2, 0.0f}, {997, 100, 3, 0.0f}, {5000, 24, 4, 0.0f},
      {2, 1, 5, 0.0f},       {0, 1, 6, 0.0f},    {300, 17, 7, 1.0f},  {300, 50, 8, 0.99f},
  };
  for (const Case& c : cases) {
    const RandomSeries series(c.count, c.seed, c.constant_obs_share);
    PoolWork whole_work, block_work;
    const PoolStats whole = evaluate_pool(series.part(0, c.count), whole_work);
    const int blocks = c.count == 0 ? 0 : (c.count + c.block - 1) / c.block;
    const PoolStats in_blocks = evaluate_pool_in_blocks(
        blocks,
        [&](int b) {
          const int from = b * c.block;
          return series.part(from, std::min(c.block, c.count - from));
        },
        block_work);
    EXPECT_TRUE(same_bits(whole, in_blocks)) << c.count << " in blocks of " << c.block;
    EXPECT_EQ(whole, in_blocks) << c.count << " in blocks of " << c.block;
    // The blocks' work holds one block, not the pool.
    EXPECT_LE(block_work.observed_speed.size(), std::size_t(c.block));
  }
}

// The tidy statistics of a pool in blocks (the period and hour-of-day pools'
// added metrics and wind vector) against evaluate_tidy_pool over the whole
// pool, every bit, the block form whole and piece by piece as the period
// pools take it.
TEST(PoolInBlocks, TidyPoolSameBitsAsTheWholePoolForAnySplit) {
  struct Case {
    int count, block;
    uint32_t seed;
    float constant_obs_share;
  };
  const Case cases[] = {
      {1000, 1000, 11, 0.0f}, {1000, 7, 12, 0.0f}, {997, 100, 13, 0.0f}, {5000, 24, 14, 0.0f},
      {1, 1, 15, 0.0f},       {2, 1, 16, 0.0f},    {3, 2, 17, 0.0f},     {0, 1, 18, 0.0f},
      {300, 17, 19, 1.0f},    {300, 50, 20, 0.99f},
  };
  for (const Case& c : cases) {
    const RandomSeries series(c.count, c.seed, c.constant_obs_share);
    PoolWork whole_work, block_work;
    const TidyPool whole = evaluate_tidy_pool(series.part(0, c.count), whole_work);
    const int blocks = c.count == 0 ? 0 : (c.count + c.block - 1) / c.block;
    const auto block = [&](int b) {
      const int from = b * c.block;
      return series.part(from, std::min(c.block, c.count - from));
    };
    const TidyPool in_blocks = evaluate_tidy_pool_in_blocks(blocks, block, block_work);
    EXPECT_EQ(std::memcmp(&whole, &in_blocks, sizeof(TidyPool)), 0)
        << c.count << " in blocks of " << c.block;
    EXPECT_EQ(whole.xt.sd_obs, in_blocks.xt.sd_obs) << c.count << " in blocks of " << c.block;
    EXPECT_EQ(whole.w.rmse, in_blocks.w.rmse) << c.count << " in blocks of " << c.block;

    TidyPool pieces(evaluate_pool_in_blocks(blocks, block, block_work));
    pieces.xs = extras_in_blocks(blocks, block, &PoolStats::s, block_work);
    pieces.xt = extras_in_blocks(blocks, block, &PoolStats::t, block_work);
    pieces.xq = extras_in_blocks(blocks, block, &PoolStats::q, block_work);
    set_wind_vector(pieces, vector_rmse_in_blocks(blocks, block));
    EXPECT_EQ(std::memcmp(&whole, &pieces, sizeof(TidyPool)), 0)
        << c.count << " in blocks of " << c.block;
    EXPECT_LE(block_work.observed_speed.size(), std::size_t(c.block));
  }
  // The cases reach the added metrics' values, not only their missing marks.
  const RandomSeries series(1000, 11, 0.0f);
  PoolWork work;
  const TidyPool r = evaluate_tidy_pool(series.part(0, 1000), work);
  for (float v : {r.xs.r, r.xt.sd_obs, r.xq.nmb, r.w.rmse}) EXPECT_NE(v, M);
}

}  // namespace
}  // namespace vz
