#pragma once
// A four-site pool worked by hand, shared by the tests of the pool evaluation
// and of the statistics pass.
#include <gtest/gtest.h>

#include <cmath>

#include "stats/pool_stats.h"
#include "stats/store.h"

namespace vztest {

constexpr float M = -999.0f;

// The values of one site and hour, in the store's order of paired arrays.
struct Sample {
  float uo, vo, to, qo, up, vp, tp, qp;
  vz::PairedSet<float> values() const { return {uo, vo, to, qo, up, vp, tp, qp}; }
};

// Station 4 is calm; station 3 has no observed humidity. Speeds observed
// (4, 2, 6, 0), predicted (5, 1, 8, 6); directions observed (0, 90, 180, calm),
// predicted (0, 90, 90, 270).
inline constexpr Sample kHandPool[4] = {
    {0.0f, -4.0f, 290.0f, 50.0f, 0.0f, -5.0f, 291.0f, 55.0f},
    {-2.0f, 0.0f, 292.0f, 60.0f, -1.0f, 0.0f, 291.0f, 65.0f},
    {0.0f, 6.0f, 294.0f, M, -8.0f, 0.0f, 297.0f, 80.0f},
    {0.0f, 0.0f, 296.0f, 70.0f, 6.0f, 0.0f, 299.0f, 75.0f},
};

// Speed: regression z = 0.5x + 3.5, squares 21/4 each side; ioa sum 118.
// Temperature: z = 1.5x - 145, squares 14/4 and 6/4; ioa sum 140.
// Humidity: three pairs, z = x + 5 = y; ioa sum 875.
inline void expect_hand_pool(const vz::PoolStats& r) {
  EXPECT_EQ(r.s.mobs, 3.0f);
  EXPECT_EQ(r.s.mprd, 5.0f);
  EXPECT_EQ(r.s.bias, 2.0f);
  EXPECT_EQ(r.s.err, 2.5f);
  EXPECT_EQ(r.s.rmse, std::sqrt(10.5f));
  EXPECT_EQ(r.s.rmses, std::sqrt(5.25f));
  EXPECT_EQ(r.s.rmseu, std::sqrt(5.25f));
  EXPECT_NEAR(r.s.ioa, 1.0f - 42.0f / 118.0f, 1e-6f);
  // Vector mean (-0.5, 0.5) blows from the south-east; predicted
  // (-0.75, -1.25) from 90 - atan(5/3) degrees.
  EXPECT_NEAR(r.d.mobs, 135.0f, 1e-4f);
  EXPECT_NEAR(r.d.mprd, 30.963757f, 1e-4f);
  EXPECT_EQ(r.d.bias, -30.0f);  // (0 + 0 - 90) / 3, the calm station left out
  EXPECT_EQ(r.d.err, 30.0f);
  // Direction has no RMSE or index of agreement.
  EXPECT_EQ(r.d.rmse, M);
  EXPECT_EQ(r.d.rmses, M);
  EXPECT_EQ(r.d.rmseu, M);
  EXPECT_EQ(r.d.ioa, M);
  EXPECT_EQ(r.t.mobs, 293.0f);
  EXPECT_EQ(r.t.mprd, 294.5f);
  EXPECT_EQ(r.t.bias, 1.5f);
  EXPECT_EQ(r.t.err, 2.0f);
  EXPECT_EQ(r.t.rmse, std::sqrt(5.0f));
  EXPECT_EQ(r.t.rmses, std::sqrt(3.5f));
  EXPECT_EQ(r.t.rmseu, std::sqrt(1.5f));
  EXPECT_NEAR(r.t.ioa, 1.0f - 20.0f / 140.0f, 1e-6f);
  EXPECT_EQ(r.q.mobs, 60.0f);
  EXPECT_EQ(r.q.mprd, 65.0f);  // the unobserved station's 80 is left out
  EXPECT_EQ(r.q.bias, 5.0f);
  EXPECT_EQ(r.q.err, 5.0f);
  EXPECT_EQ(r.q.rmse, 5.0f);
  EXPECT_EQ(r.q.rmses, 5.0f);
  EXPECT_EQ(r.q.rmseu, 0.0f);
  EXPECT_NEAR(r.q.ioa, 1.0f - 75.0f / 875.0f, 1e-6f);
  // Counts: the calm has no direction, station 3 no observed humidity.
  EXPECT_EQ(r.s.n_obs, 4);
  EXPECT_EQ(r.s.n_pairs, 4);
  EXPECT_EQ(r.d.n_obs, 3);
  EXPECT_EQ(r.d.n_pairs, 3);
  EXPECT_EQ(r.t.n_obs, 4);
  EXPECT_EQ(r.t.n_pairs, 4);
  EXPECT_EQ(r.q.n_obs, 3);
  EXPECT_EQ(r.q.n_pairs, 3);
}

}  // namespace vztest
