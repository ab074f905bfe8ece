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

void KernelScratch::reserve(int ndata) {
  const std::size_t n = ndata < 0 ? 0 : static_cast<std::size_t>(ndata);
  if (xtmp.size() < n) {
    xtmp.resize(n);
    ytmp.resize(n);
    z.resize(n);
  }
}

void averag(const float* x, float& avg, int ndata) {
  float sum = 0.0f;
  int ncnt = 0;
  for (int i = 0; i < ndata; ++i) {
    if (valid(x[i])) {
      ++ncnt;
      sum = sum + x[i];
    }
  }
  avg = ncnt == 0 ? kMissing : sum / static_cast<float>(ncnt);
}

void averag_0(const float* x, const float* x_obs, float& avg, int ndata) {
  float sum = 0.0f;
  int ncnt = 0;
  for (int i = 0; i < ndata; ++i) {
    if (valid(x[i]) && valid(x_obs[i])) {
      ++ncnt;
      sum = sum + x[i];
    }
  }
  avg = ncnt == 0 ? kMissing : sum / static_cast<float>(ncnt);
}

void biaserr(const float* x, const float* y, float& bias, float& gerr, int ndata) {
  int ncnt = 0;
  float sd = 0.0f, sa = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++ncnt;
      const float diff = y[i] - x[i];
      sd = sd + diff;
      sa = sa + std::fabs(diff);
    }
  }
  if (ncnt == 0) {
    bias = gerr = kMissing;
    return;
  }
  bias = plain_mean(sd, ncnt);
  gerr = plain_mean(sa, ncnt);
}

void biaserrw(const float* so, const float* sp, const float* dob, const float* dp,
              float& sbias, float& sgerr, float& dbias, float& dgerr, int ndata) {
  biaserr(so, sp, sbias, sgerr, ndata);

  int ncntd = 0;
  float sd = 0.0f, sa = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    if (present(dob[i], dp[i])) {
      ++ncntd;
      float d = dp[i] - dob[i];
      // One turn at most; +-180 exactly stay as they are.
      if (d > 180.0f) {
        d = dp[i] - (dob[i] + 360.0f);
      } else if (d < -180.0f) {
        d = (dp[i] + 360.0f) - dob[i];
      }
      sd = sd + d;
      sa = sa + std::fabs(d);
    }
  }
  if (ncntd == 0) {
    dbias = dgerr = kMissing;
    return;
  }
  dbias = plain_mean(sd, ncntd);
  dgerr = plain_mean(sa, ncntd);
}

void regress(const float* x, const float* y, float* z, int ndata) {
  float sx = 0.0f, sy = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    sx = sx + x[i];
    sy = sy + y[i];
  }
  const float ss = static_cast<float>(ndata);
  const float sxoss = sx / ss;
  float st2 = 0.0f, b = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    const float t = x[i] - sxoss;
    st2 = st2 + t * t;
    b = b + t * y[i];
  }
  b = b / st2;
  const float a = (sy - sx * b) / ss;
  for (int i = 0; i < ndata; ++i) z[i] = b * x[i] + a;
}

void getrmse(const float* x, const float* y, float& rmse, float& rmses, float& rmseu,
             int ndata, KernelScratch& scratch) {
  scratch.reserve(ndata);
  float* xtmp = scratch.xtmp.data();
  float* ytmp = scratch.ytmp.data();
  int ncnt = 0;
  bool isame = true;
  float xold = 0.0f;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++ncnt;
      if (ncnt > 1 && x[i] != xold) isame = false;
      xold = x[i];
      xtmp[ncnt - 1] = x[i];
      ytmp[ncnt - 1] = y[i];
    }
  }
  if (isame || ncnt < 3) {
    rmse = rmses = rmseu = kMissing;
    return;
  }
  float* z = scratch.z.data();
  regress(xtmp, ytmp, z, ncnt);
  float ss = 0.0f, su = 0.0f;
  for (int k = 0; k < ncnt; ++k) {
    const float ds = z[k] - xtmp[k];
    const float du = ytmp[k] - z[k];
    ss = ss + ds * ds;
    su = su + du * du;
  }
  const float rmses2 = plain_mean(ss, ncnt);
  const float rmseu2 = plain_mean(su, ncnt);
  rmse = std::sqrt(rmses2 + rmseu2);
  rmses = std::sqrt(rmses2);
  rmseu = std::sqrt(rmseu2);
}

void getioa(const float* x, const float* y, float omean, float rmse, float& ioa, int ndata) {
  float sum = 0.0f;
  int ncnt = 0;
  for (int i = 0; i < ndata; ++i) {
    if (present(x[i], y[i])) {
      ++ncnt;
      const float diffp = std::fabs(y[i] - omean);
      const float diffo = std::fabs(x[i] - omean);
      const float s = diffo + diffp;
      sum = sum + s * s;
    }
  }
  if (rmse == kMissing || ncnt < 3) {
    ioa = kMissing;
    return;
  }
  ioa = 1.0f - ((static_cast<float>(ncnt) * rmse) * rmse) / sum;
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
