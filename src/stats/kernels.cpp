/*
 * Turns series of observed and predicted values into means, biases, errors, agreement and
 * correlation, and wind components into speed and direction. Apart from regress, which takes every
 * value as it comes, the series functions feed a running accumulator in index order and let its
 * result method divide, take roots and round. Accumulators with several passes must be driven in
 * order, since a later pass reads the means or the line that the end step before it set. A result
 * that cannot be formed is -999.0.
 */
#include "stats/kernels.h"

#include "core/missing.h"
#include <cmath>
#include <cstddef>

namespace vz {

namespace {

using running::present;
using running::valid;

// Derived series (differences and their squares) are real values whatever
// their size, so they are averaged without the valid-value rule.
inline double plain_mean(double sum, int count) { return sum / static_cast<double>(count); }

// The bias and gross error of summed differences; -999.0 for none.
void bias_result(double sum_diff, double sum_abs, int count, float& bias, float& gerr) {
  // Without pairs the means would be 0 / 0. With differences of 2 and -2 the bias is 0 and the
  // gross error 2.
  if (count == 0) {
    bias = gerr = kMissing;
    return;
  }
  bias = static_cast<float>(plain_mean(sum_diff, count));
  gerr = static_cast<float>(plain_mean(sum_abs, count));
}
}  // namespace

// Means are summed in index order in double: float sums of some thousand
// values near 300 lose the digits that the means, the regression and the
// RMSE need.
float RunningMean::mean() const {
  return count == 0 ? kMissing : static_cast<float>(sum / static_cast<double>(count));
}

void RunningBias::result(float& bias, float& gerr) const {
  bias_result(sum_diff, sum_abs, count, bias, gerr);
}

void RunningDirectionBias::result(float& bias, float& gerr) const {
  bias_result(sum_diff, sum_abs, count, bias, gerr);
}

void RunningRmse::result(float& rmse, float& rmses, float& rmseu) const {
  if (!fits) {
    rmse = rmses = rmseu = kMissing;
    return;
  }
  const double mean_sys2 = plain_mean(sum_sys2, count);
  const double mean_unsys2 = plain_mean(sum_unsys2, count);
  rmse = static_cast<float>(std::sqrt(mean_sys2 + mean_unsys2));
  rmses = static_cast<float>(std::sqrt(mean_sys2));
  rmseu = static_cast<float>(std::sqrt(mean_unsys2));
}

void RunningIoa::result(float rmse, float& ioa) const {
  if (rmse == kMissing || count < 3) {
    ioa = kMissing;
    return;
  }
  const double root = rmse;
  // An RMSE of the same pairs exists only if the observations vary, so sum is above zero. For
  // observations 1, 2, 3, predictions 1, 3, 5 and mean 2, sum is 4 + 1 + 16 = 21 and the index 1 -
  // 5/21, about 0.76.
  ioa = static_cast<float>(1.0 - ((static_cast<double>(count) * root) * root) / sum);
}

void KernelScratch::reserve(int count) {
  const std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
  // Both series are resized together, so the size of one speaks for both.
  if (paired_obs.size() < n) {
    paired_obs.resize(n);
    paired_prd.resize(n);
  }
}

void averag(const float* x, float& avg, int ndata) {
  RunningMean m;
  for (int i = 0; i < ndata; ++i) m.add(x[i]);
  avg = m.mean();
}

void averag_0(const float* x, const float* x_obs, float& avg, int ndata) {
  RunningMean m;
  for (int i = 0; i < ndata; ++i) m.add_where(x[i], x_obs[i]);
  avg = m.mean();
}

void biaserr(const float* x, const float* y, float& bias, float& gerr, int ndata) {
  RunningBias b;
  for (int i = 0; i < ndata; ++i) b.add(x[i], y[i]);
  b.result(bias, gerr);
}

void biaserrw(const float* so, const float* sp, const float* dob, const float* dp,
              float& sbias, float& sgerr, float& dbias, float& dgerr, int ndata) {
  biaserr(so, sp, sbias, sgerr, ndata);
  RunningDirectionBias b;
  // Observed 350 and predicted 10 differ by -340, which add turns into 370 - 350 = 20.
  for (int i = 0; i < ndata; ++i) b.add(dob[i], dp[i]);
  b.result(dbias, dgerr);
}

// The caller passes present pairs only: a -999.0 would be fitted like any other value.
void regress(const float* x, const float* y, double* z, int ndata) {
  double sum_x = 0.0, sum_y = 0.0;
  for (int i = 0; i < ndata; ++i) {
    sum_x = sum_x + static_cast<double>(x[i]);
    sum_y = sum_y + static_cast<double>(y[i]);
  }
  const double count = static_cast<double>(ndata);
  const double mean_x = sum_x / count;
  double sum_dev2 = 0.0, sum_dev_y = 0.0;
  for (int i = 0; i < ndata; ++i) {
    const double dev = static_cast<double>(x[i]) - mean_x;
    sum_dev2 = sum_dev2 + dev * dev;
    sum_dev_y = sum_dev_y + dev * static_cast<double>(y[i]);
  }
  const double slope = sum_dev_y / sum_dev2;
  // This puts the line through both means. For x 1, 2, 3 and y 1, 3, 5 the slope is 4 / 2 = 2 and
  // the intercept (9 - 6 * 2) / 3 = -1.
  const double intercept = (sum_y - sum_x * slope) / count;
  for (int i = 0; i < ndata; ++i) z[i] = slope * static_cast<double>(x[i]) + intercept;
}

void getrmse(const float* x, const float* y, float& rmse, float& rmses, float& rmseu,
             int ndata, KernelScratch& scratch) {
  // The present pairs, gathered in order, take the three passes.
  scratch.reserve(ndata);
  float* paired_obs = scratch.paired_obs.data();
  float* paired_prd = scratch.paired_prd.data();
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      paired_obs[count] = x[i];
      paired_prd[count] = y[i];
      ++count;
    }
  }
  RunningRmse r;
  for (int k = 0; k < count; ++k) r.add_sums(paired_obs[k], paired_prd[k]);
  // Equal observations would make the slope's divisor zero, so they stop here. end_deviations has
  // to precede add_squares, which measures from the fitted line.
  if (r.end_sums()) {
    for (int k = 0; k < count; ++k) r.add_deviations(paired_obs[k], paired_prd[k]);
    r.end_deviations();
    for (int k = 0; k < count; ++k) r.add_squares(paired_obs[k], paired_prd[k]);
  }
  r.result(rmse, rmses, rmseu);
}

void getioa(const float* x, const float* y, float omean, float rmse, float& ioa, int ndata) {
  RunningIoa a(omean);
  for (int i = 0; i < ndata; ++i) a.add(x[i], y[i]);
  a.result(rmse, ioa);
}

bool RunningPairMoments::end_sums() {
  // The means are set for a single pair too, because result still reports the observed mean then.
  if (count == 0) return false;
  mean_x = plain_mean(sum_x, count);
  mean_y = plain_mean(sum_y, count);
  return count >= 2;
}

void RunningPairMoments::result(PairMoments& out) const {
  // All six start as missing and are filled in as far as the number of pairs allows.
  out = {kMissing, kMissing, kMissing, kMissing, kMissing, kMissing};
  if (count == 0) return;
  out.mobs_paired = static_cast<float>(mean_x);
  // Observations 2, 4 with predictions 3, 3 give nmb 0 and nme 100 * 2 / 6, about 33.3.
  if (sum_x != 0.0) {
    out.nmb = static_cast<float>(100.0 * sum_diff / sum_x);
    out.nme = static_cast<float>(100.0 * sum_abs / sum_x);
  }
  if (count < 2) return;
  out.sd_obs = static_cast<float>(std::sqrt(plain_mean(sum_xx, count)));
  out.sd_prd = static_cast<float>(std::sqrt(plain_mean(sum_yy, count)));
  // Two pairs that vary on both sides always lie on a line, so r would be 1 or -1 whatever the
  // data.
  if (count >= 3 && sum_xx > 0.0 && sum_yy > 0.0)
    out.r = static_cast<float>(sum_xy / std::sqrt(sum_xx * sum_yy));
}

void pairmom(const float* x, const float* y, PairMoments& out, int ndata) {
  RunningPairMoments m;
  for (int i = 0; i < ndata; ++i) m.add_sums(x[i], y[i]);
  // About the means, a second pass: sums of squares of values near 300 K lose
  // the spread's digits.
  if (m.end_sums())
    for (int i = 0; i < ndata; ++i) m.add_deviations(x[i], y[i]);
  m.result(out);
}

void RunningVectorRmse::result(float& rmse) const {
  rmse = count == 0 ? kMissing : static_cast<float>(std::sqrt(plain_mean(sum, count)));
}

void vecrmse(const float* uo, const float* vo, const float* up, const float* vp, float& rmse,
             int ndata) {
  RunningVectorRmse r;
  for (int i = 0; i < ndata; ++i) r.add(uo[i], vo[i], up[i], vp[i]);
  r.result(rmse);
}

void uv2spdr(float uu, float vv, float& ws, float& wd) {
  if (uu == kMissing || vv == kMissing) {
    ws = wd = kMissing;
    return;
  }
  ws = uv2speed(uu, vv);
  // atan covers only -90 to 90 degrees, so the sign of uu picks the half circle: 1, 1 gives 270 -
  // 45 = 225 (from the southwest), -1, 1 gives 90 + 45 = 135. A zero uu is taken apart below, as
  // it cannot divide.
  if (uu > 0.0f) {
    wd = 270.0f - std::atan(vv / uu) * r2d;
  } else if (uu < 0.0f) {
    wd = 90.0f - std::atan(vv / uu) * r2d;
  } else if (vv > 0.0f) {
    wd = 180.0f;
  } else if (vv < 0.0f) {
    wd = 0.0f;
  } else {
    // No wind has speed 0 but no direction, so it counts in speed statistics and not in direction
    // pairs.
    wd = kMissing;
  }
}

}  // namespace vz
