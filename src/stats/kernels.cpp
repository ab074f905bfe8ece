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
inline float plain_mean(float sum, int count) { return sum / static_cast<float>(count); }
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
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (valid(x[i])) {
      ++count;
      sum = sum + x[i];
    }
  }
  avg = count == 0 ? kMissing : sum / static_cast<float>(count);
}

void averag_0(const float* x, const float* x_obs, float& avg, int ndata) {
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (valid(x[i]) && valid(x_obs[i])) {
      ++count;
      sum = sum + x[i];
    }
  }
  avg = count == 0 ? kMissing : sum / static_cast<float>(count);
}

void biaserr(const float* x, const float* y, float& bias, float& gerr, int ndata) {
  int count = 0;
  float sum_diff = 0.0f, sum_abs = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++count;
      const float diff = y[i] - x[i];
      sum_diff = sum_diff + diff;
      sum_abs = sum_abs + std::fabs(diff);
    }
  }
  if (count == 0) {
    bias = gerr = kMissing;
    return;
  }
  bias = plain_mean(sum_diff, count);
  gerr = plain_mean(sum_abs, count);
}

void biaserrw(const float* so, const float* sp, const float* dob, const float* dp,
              float& sbias, float& sgerr, float& dbias, float& dgerr, int ndata) {
  biaserr(so, sp, sbias, sgerr, ndata);

  int count = 0;
  float sum_diff = 0.0f, sum_abs = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    if (present(dob[i], dp[i])) {
      ++count;
      float diff = dp[i] - dob[i];
      // One turn at most; +-180 exactly stay as they are.
      if (diff > 180.0f) {
        diff = dp[i] - (dob[i] + 360.0f);
      } else if (diff < -180.0f) {
        diff = (dp[i] + 360.0f) - dob[i];
      }
      sum_diff = sum_diff + diff;
      sum_abs = sum_abs + std::fabs(diff);
    }
  }
  if (count == 0) {
    dbias = dgerr = kMissing;
    return;
  }
  dbias = plain_mean(sum_diff, count);
  dgerr = plain_mean(sum_abs, count);
}

void regress(const float* x, const float* y, float* z, int ndata) {
  float sum_x = 0.0f, sum_y = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    sum_x = sum_x + x[i];
    sum_y = sum_y + y[i];
  }
  const float count = static_cast<float>(ndata);
  const float mean_x = sum_x / count;
  float sum_dev2 = 0.0f, sum_dev_y = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    const float dev = x[i] - mean_x;
    sum_dev2 = sum_dev2 + dev * dev;
    sum_dev_y = sum_dev_y + dev * y[i];
  }
  const float slope = sum_dev_y / sum_dev2;
  const float intercept = (sum_y - sum_x * slope) / count;
  for (int i = 0; i < ndata; ++i) z[i] = slope * x[i] + intercept;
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
  float* fitted = scratch.fitted.data();
  regress(paired_obs, paired_prd, fitted, count);
  float sum_sys2 = 0.0f, sum_unsys2 = 0.0f;
  for (int k = 0; k < count; ++k) {
    const float sys = fitted[k] - paired_obs[k];
    const float unsys = paired_prd[k] - fitted[k];
    sum_sys2 = sum_sys2 + sys * sys;
    sum_unsys2 = sum_unsys2 + unsys * unsys;
  }
  const float mean_sys2 = plain_mean(sum_sys2, count);
  const float mean_unsys2 = plain_mean(sum_unsys2, count);
  rmse = std::sqrt(mean_sys2 + mean_unsys2);
  rmses = std::sqrt(mean_sys2);
  rmseu = std::sqrt(mean_unsys2);
}

void getioa(const float* x, const float* y, float omean, float rmse, float& ioa, int ndata) {
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++count;
      const float prd_dev = std::fabs(y[i] - omean);
      const float obs_dev = std::fabs(x[i] - omean);
      const float dev_sum = obs_dev + prd_dev;
      sum = sum + dev_sum * dev_sum;
    }
  }
  if (rmse == kMissing || count < 3) {
    ioa = kMissing;
    return;
  }
  ioa = 1.0f - ((static_cast<float>(count) * rmse) * rmse) / sum;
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
