#pragma once
// The metric kernels: stateless operations on series of observed and
// predicted values. A series is passed as (pointer, length) with x[0] holding
// element 1. The series are the stored 32-bit floats; from them on every sum
// (in index order), difference, square, root and quotient is in double, and
// each result is rounded to a float once, where it is stored.
#include <cmath>
#include <vector>

#include "core/missing.h"

namespace vz {

// Degrees per radian, one unit in the last place below the float nearest 180/pi.
inline constexpr float r2d = 57.2957763671875f;

// Scratch series for the kernels that gather pairs. Owned by the caller and
// reused from call to call; the series only ever grow.
struct KernelScratch {
  std::vector<float> paired_obs, paired_prd;  // getrmse: the present pairs, in order
  void reserve(int count);
};

// Mean of the values that are not -999.0 and below 999.0; -999.0 when none.
void averag(const float* x, float& avg, int ndata);
// Mean of x(i) over the indices where both x(i) and x_obs(i) are valid values.
void averag_0(const float* x, const float* x_obs, float& avg, int ndata);
// Bias and gross error of predictions y against observations x over present pairs.
void biaserr(const float* x, const float* y, float& bias, float& gerr, int ndata);
// Speed bias and gross error, and direction bias and gross error with the
// direction difference wrapped once into -180..180.
void biaserrw(const float* so, const float* sp, const float* dob, const float* dp,
              float& sbias, float& sgerr, float& dbias, float& dgerr, int ndata);
// RMSE split into its systematic and unsystematic parts about the least-squares
// line of predictions on observations.
void getrmse(const float* x, const float* y, float& rmse, float& rmses, float& rmseu,
             int ndata, KernelScratch& scratch);
// z(i): least-squares line of y on x evaluated at x(i). No guard for equal x.
void regress(const float* x, const float* y, double* z, int ndata);
// Index of agreement from the pool's mean observation and RMSE.
void getioa(const float* x, const float* y, float omean, float rmse, float& ioa, int ndata);
// The moments of the present pairs of observations x and predictions y that
// the tidy outputs add: the observed mean over the pairs (so that the mean
// predicted less it is the bias), the population standard deviations of both
// sides, Pearson's r, and the normalised mean bias and error in percent,
// 100 sum(y - x) / sum(x) and 100 sum|y - x| / sum(x). -999.0 where they cannot
// be formed: no pair (every one), fewer than 2 pairs (the deviations), fewer
// than 3 or a side without spread (r), a sum of observations of 0 (nmb, nme).
struct PairMoments {
  float mobs_paired, sd_obs, sd_prd, r, nmb, nme;
};
void pairmom(const float* x, const float* y, PairMoments& out, int ndata);
// Root mean square of the vector difference (up - uo, vp - vo) over the
// samples with all four components present; -999.0 when there is none.
void vecrmse(const float* uo, const float* vo, const float* up, const float* vp, float& rmse,
             int ndata);
// Wind components (towards east, towards north) to speed and the direction the
// wind comes from, degrees clockwise from north.
void uv2spdr(float uu, float vv, float& ws, float& wd);
// The speed that uv2spdr gives, without the direction.
inline float uv2speed(float uu, float vv) {
  if (uu == kMissing || vv == kMissing) return kMissing;
  return std::sqrt(vv * vv + uu * uu);
}

// Running forms of the kernels, for a pool taken in consecutive blocks (the
// whole-period pools, too large to copy or to derive at once): each adds
// samples in index order with the arithmetic of its kernel above, which is
// written with them, so the sums and results are the same bits.
namespace running {
// Missing observations and predictions are marked -999.0; the upper bound
// keeps out the 999 marker that some inputs use.
inline bool valid(float v) { return v != kMissing && v < 999.0f; }
inline bool present(float a, float b) { return a != kMissing && b != kMissing; }
}  // namespace running

// averag (add) and averag_0 (add_where): the sum and count of the values that count.
struct RunningMean {
  double sum = 0.0;
  int count = 0;
  void add(float x) {
    if (running::valid(x)) take(x);
  }
  void add_where(float x, float x_obs) {
    if (running::valid(x) && running::valid(x_obs)) take(x);
  }
  void take(float x) {
    ++count;
    sum = sum + static_cast<double>(x);
  }
  // -999.0 when none counted.
  float mean() const;
};

// biaserr: sums of the differences of the present pairs (observed x, predicted y).
struct RunningBias {
  double sum_diff = 0.0, sum_abs = 0.0;
  int count = 0;
  void add(float x, float y) {
    if (!running::present(x, y)) return;
    ++count;
    const double diff = static_cast<double>(y) - static_cast<double>(x);
    sum_diff = sum_diff + diff;
    sum_abs = sum_abs + std::fabs(diff);
  }
  void result(float& bias, float& gerr) const;
};

// biaserrw's direction part: differences wrapped once into -180..180.
struct RunningDirectionBias {
  double sum_diff = 0.0, sum_abs = 0.0;
  int count = 0;
  void add(float dob, float dp) {
    if (!running::present(dob, dp)) return;
    ++count;
    const double observed = dob, predicted = dp;
    double diff = predicted - observed;
    // One turn at most; +-180 exactly stay as they are.
    if (diff > 180.0) {
      diff = predicted - (observed + 360.0);
    } else if (diff < -180.0) {
      diff = (predicted + 360.0) - observed;
    }
    sum_diff = sum_diff + diff;
    sum_abs = sum_abs + std::fabs(diff);
  }
  void result(float& bias, float& gerr) const;
};

// getrmse in three passes over the present pairs: their sums, the deviations
// from the mean observation (regress's least-squares line), the squares
// about the line.
struct RunningRmse {
  int count = 0;
  bool all_x_equal = true;
  float previous_x = 0.0f;
  double sum_x = 0.0, sum_y = 0.0;          // pass 1
  bool fits = false;                        // after pass 1: the pool has an RMSE
  double mean_x = 0.0;                      // after pass 1
  double sum_dev2 = 0.0, sum_dev_y = 0.0;   // pass 2
  double slope = 0.0, intercept = 0.0;      // after pass 2
  double sum_sys2 = 0.0, sum_unsys2 = 0.0;  // pass 3
  void add_sums(float x, float y) {
    if (!running::present(x, y)) return;
    ++count;
    if (count > 1 && x != previous_x) all_x_equal = false;
    previous_x = x;
    sum_x = sum_x + static_cast<double>(x);
    sum_y = sum_y + static_cast<double>(y);
  }
  // False when the pool has no RMSE (fewer than 3 pairs, or one observed
  // value): the later passes are then not needed.
  bool end_sums() {
    fits = !all_x_equal && count >= 3;
    if (!fits) return false;
    mean_x = sum_x / static_cast<double>(count);
    return true;
  }
  void add_deviations(float x, float y) {
    if (!running::present(x, y)) return;
    const double dev = static_cast<double>(x) - mean_x;
    sum_dev2 = sum_dev2 + dev * dev;
    sum_dev_y = sum_dev_y + dev * static_cast<double>(y);
  }
  void end_deviations() {
    slope = sum_dev_y / sum_dev2;
    intercept = (sum_y - sum_x * slope) / static_cast<double>(count);
  }
  void add_squares(float x, float y) {
    if (!running::present(x, y)) return;
    const double fitted = slope * static_cast<double>(x) + intercept;
    const double sys = fitted - static_cast<double>(x);
    const double unsys = static_cast<double>(y) - fitted;
    sum_sys2 = sum_sys2 + sys * sys;
    sum_unsys2 = sum_unsys2 + unsys * unsys;
  }
  // -999.0 for all three when end_sums said so.
  void result(float& rmse, float& rmses, float& rmseu) const;
};

// getioa: the squared deviations from the pool's mean observation.
struct RunningIoa {
  double mean;
  double sum = 0.0;
  int count = 0;
  explicit RunningIoa(float omean) : mean(omean) {}
  void add(float x, float y) {
    if (!running::present(x, y)) return;
    ++count;
    const double prd_dev = std::fabs(static_cast<double>(y) - mean);
    const double obs_dev = std::fabs(static_cast<double>(x) - mean);
    const double dev_sum = obs_dev + prd_dev;
    sum = sum + dev_sum * dev_sum;
  }
  void result(float rmse, float& ioa) const;
};


// pairmom in two passes over the present pairs: their sums, then the
// deviations from the means of the first pass.
struct RunningPairMoments {
  int count = 0;
  double sum_x = 0.0, sum_y = 0.0, sum_diff = 0.0, sum_abs = 0.0;  // pass 1
  double mean_x = 0.0, mean_y = 0.0;                               // after pass 1
  double sum_xx = 0.0, sum_yy = 0.0, sum_xy = 0.0;                 // pass 2
  void add_sums(float x, float y) {
    if (!running::present(x, y)) return;
    ++count;
    const double observed = x, predicted = y;
    sum_x = sum_x + observed;
    sum_y = sum_y + predicted;
    const double diff = predicted - observed;
    sum_diff = sum_diff + diff;
    sum_abs = sum_abs + std::fabs(diff);
  }
  // False when the pool has no deviations (fewer than 2 pairs): pass 2 is
  // then not needed.
  bool end_sums();
  void add_deviations(float x, float y) {
    if (!running::present(x, y)) return;
    const double dx = static_cast<double>(x) - mean_x;
    const double dy = static_cast<double>(y) - mean_y;
    sum_xx = sum_xx + dx * dx;
    sum_yy = sum_yy + dy * dy;
    sum_xy = sum_xy + dx * dy;
  }
  void result(PairMoments& out) const;
};

// vecrmse: the squared vector differences of the samples with all four components.
struct RunningVectorRmse {
  int count = 0;
  double sum = 0.0;
  void add(float uo, float vo, float up, float vp) {
    if (!(running::present(uo, vo) && running::present(up, vp))) return;
    ++count;
    const double du = static_cast<double>(up) - static_cast<double>(uo);
    const double dv = static_cast<double>(vp) - static_cast<double>(vo);
    sum = sum + (du * du + dv * dv);
  }
  void result(float& rmse) const;
};

}  // namespace vz
