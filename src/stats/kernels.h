#pragma once
// The metric kernels: stateless operations on series of observed and
// predicted values. A series is passed as (pointer, length) with x[0] holding
// element 1. The series are the stored 32-bit floats; from them on every sum
// (in index order), difference, square, root and quotient is in double, and
// each result is rounded to a float once, where it is stored.
#include <vector>

namespace vz {

// Degrees per radian, one unit in the last place below the float nearest 180/pi.
inline constexpr float r2d = 57.2957763671875f;

// Scratch series for the kernels that gather pairs. Owned by the caller and
// reused from call to call; the series only ever grow.
struct KernelScratch {
  std::vector<float> paired_obs, paired_prd;  // getrmse: the present pairs, in order
  std::vector<double> fitted;                 // getrmse: the least-squares line at paired_obs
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

}  // namespace vz
