#include "stats/kernels.h"

#include "core/missing.h"
#include <cmath>
#include <cstddef>

namespace vz {

namespace {

// Missing observations and predictions are marked -999.0; the upper bound
// keeps out the 999 marker that some inputs use.
inline bool valid(float v) { return v != kMissing && v < 999.0f; }
inline bool present(float a, float b) { return a != kMissing && b != kMissing; }

// Derived series (differences and their squares) are real values whatever
// their size, so they are averaged without the valid-value rule.
inline double plain_mean(double sum, int count) { return sum / static_cast<double>(count); }

// Mean of the values that pass `counts` at their index, summed in index order
// in double: float sums of some thousand values near 300 lose the digits that
// the means, the regression and the RMSE need.
template <typename Counts>
float counted_mean(const float* x, int ndata, Counts counts) {
  double sum = 0.0;
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (counts(i)) {
      ++count;
      sum = sum + static_cast<double>(x[i]);
    }
  }
  return count == 0 ? kMissing : static_cast<float>(sum / static_cast<double>(count));
}
}  // namespace

void KernelScratch::reserve(int count) {
  const std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
  if (paired_obs.size() < n) {
    paired_obs.resize(n);
    paired_prd.resize(n);
    fitted.resize(n);
  }
}

void averag(const float* x, float& avg, int ndata) {
  avg = counted_mean(x, ndata, [x](int i) { return valid(x[i]); });
}

void averag_0(const float* x, const float* x_obs, float& avg, int ndata) {
  avg = counted_mean(x, ndata, [x, x_obs](int i) { return valid(x[i]) && valid(x_obs[i]); });
}

void biaserr(const float* x, const float* y, float& bias, float& gerr, int ndata) {
  int count = 0;
  double sum_diff = 0.0, sum_abs = 0.0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++count;
      const double diff = static_cast<double>(y[i]) - static_cast<double>(x[i]);
      sum_diff = sum_diff + diff;
      sum_abs = sum_abs + std::fabs(diff);
    }
  }
  if (count == 0) {
    bias = gerr = kMissing;
    return;
  }
  bias = static_cast<float>(plain_mean(sum_diff, count));
  gerr = static_cast<float>(plain_mean(sum_abs, count));
}

void biaserrw(const float* so, const float* sp, const float* dob, const float* dp,
              float& sbias, float& sgerr, float& dbias, float& dgerr, int ndata) {
  biaserr(so, sp, sbias, sgerr, ndata);

  int count = 0;
  double sum_diff = 0.0, sum_abs = 0.0;
  for (int i = 0; i < ndata; ++i) {
    if (present(dob[i], dp[i])) {
      ++count;
      const double observed = dob[i], predicted = dp[i];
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
  }
  if (count == 0) {
    dbias = dgerr = kMissing;
    return;
  }
  dbias = static_cast<float>(plain_mean(sum_diff, count));
  dgerr = static_cast<float>(plain_mean(sum_abs, count));
}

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
  const double intercept = (sum_y - sum_x * slope) / count;
  for (int i = 0; i < ndata; ++i) z[i] = slope * static_cast<double>(x[i]) + intercept;
}

void getrmse(const float* x, const float* y, float& rmse, float& rmses, float& rmseu,
             int ndata, KernelScratch& scratch) {
  scratch.reserve(ndata);
  float* paired_obs = scratch.paired_obs.data();
  float* paired_prd = scratch.paired_prd.data();
  int count = 0;
  bool all_x_equal = true;
  float previous_x = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++count;
      if (count > 1 && x[i] != previous_x) all_x_equal = false;
      previous_x = x[i];
      paired_obs[count - 1] = x[i];
      paired_prd[count - 1] = y[i];
    }
  }
  if (all_x_equal || count < 3) {
    rmse = rmses = rmseu = kMissing;
    return;
  }
  double* fitted = scratch.fitted.data();
  regress(paired_obs, paired_prd, fitted, count);
  double sum_sys2 = 0.0, sum_unsys2 = 0.0;
  for (int k = 0; k < count; ++k) {
    const double sys = fitted[k] - static_cast<double>(paired_obs[k]);
    const double unsys = static_cast<double>(paired_prd[k]) - fitted[k];
    sum_sys2 = sum_sys2 + sys * sys;
    sum_unsys2 = sum_unsys2 + unsys * unsys;
  }
  const double mean_sys2 = plain_mean(sum_sys2, count);
  const double mean_unsys2 = plain_mean(sum_unsys2, count);
  rmse = static_cast<float>(std::sqrt(mean_sys2 + mean_unsys2));
  rmses = static_cast<float>(std::sqrt(mean_sys2));
  rmseu = static_cast<float>(std::sqrt(mean_unsys2));
}

void getioa(const float* x, const float* y, float omean, float rmse, float& ioa, int ndata) {
  const double mean = omean;
  double sum = 0.0;
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++count;
      const double prd_dev = std::fabs(static_cast<double>(y[i]) - mean);
      const double obs_dev = std::fabs(static_cast<double>(x[i]) - mean);
      const double dev_sum = obs_dev + prd_dev;
      sum = sum + dev_sum * dev_sum;
    }
  }
  if (rmse == kMissing || count < 3) {
    ioa = kMissing;
    return;
  }
  const double root = rmse;
  ioa = static_cast<float>(1.0 - ((static_cast<double>(count) * root) * root) / sum);
}

void pairmom(const float* x, const float* y, PairMoments& out, int ndata) {
  out = {kMissing, kMissing, kMissing, kMissing, kMissing, kMissing};
  int count = 0;
  double sum_x = 0.0, sum_y = 0.0, sum_diff = 0.0, sum_abs = 0.0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++count;
      const double observed = x[i], predicted = y[i];
      sum_x = sum_x + observed;
      sum_y = sum_y + predicted;
      const double diff = predicted - observed;
      sum_diff = sum_diff + diff;
      sum_abs = sum_abs + std::fabs(diff);
    }
  }
  if (count == 0) return;
  const double mean_x = plain_mean(sum_x, count), mean_y = plain_mean(sum_y, count);
  out.mobs_paired = static_cast<float>(mean_x);
  if (sum_x != 0.0) {
    out.nmb = static_cast<float>(100.0 * sum_diff / sum_x);
    out.nme = static_cast<float>(100.0 * sum_abs / sum_x);
  }
  if (count < 2) return;
  // About the means, a second pass: sums of squares of values near 300 K lose
  // the spread's digits.
  double sum_xx = 0.0, sum_yy = 0.0, sum_xy = 0.0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      const double dx = static_cast<double>(x[i]) - mean_x;
      const double dy = static_cast<double>(y[i]) - mean_y;
      sum_xx = sum_xx + dx * dx;
      sum_yy = sum_yy + dy * dy;
      sum_xy = sum_xy + dx * dy;
    }
  }
  out.sd_obs = static_cast<float>(std::sqrt(plain_mean(sum_xx, count)));
  out.sd_prd = static_cast<float>(std::sqrt(plain_mean(sum_yy, count)));
  if (count >= 3 && sum_xx > 0.0 && sum_yy > 0.0)
    out.r = static_cast<float>(sum_xy / std::sqrt(sum_xx * sum_yy));
}

void vecrmse(const float* uo, const float* vo, const float* up, const float* vp, float& rmse,
             int ndata) {
  int count = 0;
  double sum = 0.0;
  for (int i = 0; i < ndata; ++i) {
    if (present(uo[i], vo[i]) && present(up[i], vp[i])) {
      ++count;
      const double du = static_cast<double>(up[i]) - static_cast<double>(uo[i]);
      const double dv = static_cast<double>(vp[i]) - static_cast<double>(vo[i]);
      sum = sum + (du * du + dv * dv);
    }
  }
  rmse = count == 0 ? kMissing : static_cast<float>(std::sqrt(plain_mean(sum, count)));
}

void uv2spdr(float uu, float vv, float& ws, float& wd) {
  if (uu == kMissing || vv == kMissing) {
    ws = wd = kMissing;
    return;
  }
  ws = std::sqrt(vv * vv + uu * uu);
  if (uu > 0.0f) {
    wd = 270.0f - std::atan(vv / uu) * r2d;
  } else if (uu < 0.0f) {
    wd = 90.0f - std::atan(vv / uu) * r2d;
  } else if (vv > 0.0f) {
    wd = 180.0f;
  } else if (vv < 0.0f) {
    wd = 0.0f;
  } else {
    wd = kMissing;
  }
}

}  // namespace vz
