/*
 * Reduces the store's observed and predicted values to period sums and turns those into warnings
 * about likely input mistakes. Each day is summed into its own DaySums, the days in parallel, and
 * the results are then added in day order into one PairSums. The warning functions read only that
 * PairSums and the limits, never the store. Each returns silently when it has too little data or
 * the values look plausible.
 */
#include "stats/pair_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/format.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/tidy_text.h"

namespace vz {

namespace {

// The kernels' rule for a value that enters a mean: not missing and below
// the 999 marker some inputs use.
inline bool valid(float v) { return v != kMissing && v < 999.0f; }

// One day's part of the sums, worked out on its own.
struct DaySums {
  // Sums and counts stay apart, so that means are taken only once the whole period is added up.
  double speed_obs = 0, speed_prd = 0, temperature_obs = 0, temperature_prd = 0;
  int64_t speed_pairs = 0, temperature_pairs = 0;
  // Sized to mxhr by sum_day; slot h is at index h - 1.
  std::vector<double> hour_obs, hour_prd;
  std::vector<int64_t> hour_pairs;
  int64_t observed = 0, observed_in_model_hours = 0, observed_with_prediction = 0;
  int64_t predicted = 0, paired = 0;
};

// Fills out for day d, which is 1-based. Each hour is summed over its sites into locals first and
// then added to the day; another grouping could change the last digits of the floating-point sums.
void sum_day(const StatFields& st, int nsite, int mxhr, int d, DaySums& out) {
  out.hour_obs.assign(std::size_t(mxhr), 0.0);
  out.hour_prd.assign(std::size_t(mxhr), 0.0);
  out.hour_pairs.assign(std::size_t(mxhr), 0);
  for (int h = 1; h <= mxhr; ++h) {
    const PairedSet<const float*> c = paired_columns(st, h, d);
    // Used only for the observed_in_model_hours count; it does not keep any pair out of the sums.
    const bool model_hour = st.idatime(h, d) != kMissingStamp;
    double hour_obs = 0, hour_prd = 0, speed_obs = 0, speed_prd = 0;
    int64_t hour_pairs = 0, speed_pairs = 0;
    for (int n = 0; n < nsite; ++n) {
      const float uo = c[kUobs][n], vo = c[kVobs][n], to = c[kTobs][n], qo = c[kQobs][n];
      const float up = c[kUprd][n], vp = c[kVprd][n], tp = c[kTprd][n], qp = c[kQprd][n];
      // A wind needs both components, while any_obs is content with one: a lone u makes the
      // station-hour observed but can never make a wind pair.
      const bool wind_obs = uo != kMissing && vo != kMissing;
      const bool wind_prd = up != kMissing && vp != kMissing;
      const bool any_obs = uo != kMissing || vo != kMissing || to != kMissing || qo != kMissing;
      const bool any_prd = up != kMissing || vp != kMissing || tp != kMissing || qp != kMissing;
      // Counted before the skip for missing observations, so predicted also covers stations that
      // observed nothing. warn_nothing_paired needs this to tell a model without values from one
      // without values at the observed hours.
      if (any_prd) ++out.predicted;
      if (!any_obs) continue;
      ++out.observed;
      if (model_hour) ++out.observed_in_model_hours;
      if (!any_prd) continue;
      ++out.observed_with_prediction;
      // Counts quantities, not station-hours: wind, temperature and humidity add up to 3 for one
      // station-hour. Only the missing marker is tested here, not the 999 limit of the means.
      out.paired += int64_t(wind_obs && wind_prd) + int64_t(to != kMissing && tp != kMissing) +
                    int64_t(qo != kMissing && qp != kMissing);
      if (wind_obs && wind_prd) {
        // The speed as uv2spdr gives it; its direction is not needed here.
        const float so = std::sqrt(vo * vo + uo * uo), sp = std::sqrt(vp * vp + up * up);
        // A component of 999 makes the speed at least 999, so such a marker is dropped here
        // although it passed the missing test.
        if (valid(so) && valid(sp)) {
          speed_obs = speed_obs + double(so);
          speed_prd = speed_prd + double(sp);
          ++speed_pairs;
        }
      }
      // Independent of the wind: a station-hour with only temperatures still counts here.
      if (valid(to) && valid(tp)) {
        hour_obs = hour_obs + double(to);
        hour_prd = hour_prd + double(tp);
        ++hour_pairs;
      }
    }
    out.speed_obs = out.speed_obs + speed_obs;
    out.speed_prd = out.speed_prd + speed_prd;
    out.speed_pairs += speed_pairs;
    out.temperature_obs = out.temperature_obs + hour_obs;
    out.temperature_prd = out.temperature_prd + hour_prd;
    out.temperature_pairs += hour_pairs;
    out.hour_obs[std::size_t(h - 1)] = hour_obs;
    out.hour_prd[std::size_t(h - 1)] = hour_prd;
    out.hour_pairs[std::size_t(h - 1)] = hour_pairs;
  }
}

std::string decimals(double v, int d) {
  std::string s;
  put_decimals(s, float(v), d);
  return s;
}

// Pearson's correlation of the cycle x with y shifted by lag hours:
// x(h) against y(h + lag), around the day.
double correlation_at(const std::vector<double>& x, const std::vector<double>& y, int lag) {
  // Both cycles must have the same, non-zero length, since y is indexed modulo the size of x.
  const int n = int(x.size());
  double mx = 0, my = 0;
  for (int h = 0; h < n; ++h) {
    mx = mx + x[std::size_t(h)];
    my = my + y[std::size_t(h)];
  }
  mx = mx / n;
  my = my / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (int h = 0; h < n; ++h) {
    const double a = x[std::size_t(h)] - mx;
    // The remainder of a negative number is negative in C++, hence the second step: h = 0 and lag
    // = -2 with n = 24 give -2, then 22, the slot two hours before midnight's.
    const double b = y[std::size_t(((h + lag) % n + n) % n)] - my;
    sxy = sxy + a * b;
    sxx = sxx + a * a;
    syy = syy + b * b;
  }
  // A constant cycle would divide by zero; warn_lag turns away cycles of too small a range before
  // it calls this.
  return sxy / std::sqrt(sxx * syy);
}

// Dereferences both ends, so x must not be empty.
double range_of(const std::vector<double>& x) {
  const auto [low, high] = std::minmax_element(x.begin(), x.end());
  return *high - *low;
}

// Compares the shapes of the two mean daily cycles, so a constant offset between observed and
// predicted does not matter. The empty sums of a mismatched store stop at the size test.
void warn_lag(const PairSums& s, Warnings& warnings, const PairCheckLimits& limits) {
  constexpr int kHours = 24;
  if (s.hour_pairs.size() != std::size_t(kHours) || s.temperature_days < limits.lag_days) return;
  std::vector<double> obs(kHours), prd(kHours);
  for (int h = 0; h < kHours; ++h) {
    const std::size_t k = std::size_t(h);
    // One hour without pairs ends the check: its mean would be 0 / 0, and the cycle would have a
    // hole.
    if (s.hour_pairs[k] == 0) return;
    obs[k] = s.hour_obs[k] / double(s.hour_pairs[k]);
    prd[k] = s.hour_prd[k] / double(s.hour_pairs[k]);
  }
  // A flat cycle has no timing to compare.
  if (range_of(obs) < limits.cycle_range || range_of(prd) < limits.cycle_range) return;
  // Lags 0, 1, -1, 2, -2, ..., 12: on a tie the smaller lag wins.
  const double at_zero = correlation_at(obs, prd, 0);
  int best = 0;
  double best_r = at_zero;
  for (int step = 1; step <= kHours / 2; ++step)
    for (int lag : {step, -step}) {
      if (lag == -kHours / 2) continue;  // the same as +12 around the day
      const double r = correlation_at(obs, prd, lag);
      if (r > best_r) {
        best_r = r;
        best = lag;
      }
    }
  // The conditions are written as negations so that a NaN correlation returns instead of warning.
  // With the default limits, lag 5 at 0.95 against 0.30 at lag 0 warns, but at 0.88 against 0.80
  // the gain of 0.08 is too small.
  if (std::abs(best) < limits.lag_from || !(best_r > limits.lag_correlation) ||
      !(best_r - at_zero >= limits.lag_margin))
    return;
  // Observed hour h matches predicted hour h + best: a positive lag is an
  // observed cycle that comes early.
  const int hours = std::abs(best);
  // Observed peak in slot 10, predicted in slot 15: the best lag is +5 and the text says 5 hours
  // ahead.
  warnings.warn(kWarnDiurnalLag,
                "the observed diurnal temperature cycle runs " + int_text(hours) + " hours " +
                    (best > 0 ? "ahead of" : "behind") +
                    " the predicted one (hour-of-day means over the period: correlation " +
                    decimals(best_r, 2) + " at that lag, " + decimals(at_zero, 2) +
                    " at lag 0); check that the observation times are in UTC, and the control "
                    "file's time zone and its sign (zones west of UTC are negative, -5 EST)");
}

void warn_speed(const PairSums& s, Warnings& warnings, const PairCheckLimits& limits) {
  if (s.speed_pairs < limits.least_pairs) return;
  const double obs = s.speed_obs / double(s.speed_pairs);
  const double prd = s.speed_prd / double(s.speed_pairs);
  // Keeps the ratio from dividing by zero when the model is calm throughout.
  if (!(prd > 0.0)) return;
  const double ratio = obs / prd;
  // Means of 9.7 observed and 5.0 predicted give 1.94, above the default 1.8; a ratio exactly on a
  // limit does not warn.
  if (!(ratio > limits.speed_high || ratio < limits.speed_low)) return;
  warnings.warn(kWarnSpeedUnit,
                "the mean observed wind speed over the " + int_text(s.speed_pairs) + " pairs, " +
                    decimals(obs, 2) + " m/s, is " + decimals(ratio, 2) +
                    " times the mean predicted one, " + decimals(prd, 2) +
                    " m/s: the speed unit may be wrong (knots read as m/s give about 1.94, "
                    "m/s read as knots about 0.51); check the unit of the observed speeds");
}

void warn_temperature(const PairSums& s, Warnings& warnings, const PairCheckLimits& limits) {
  if (s.temperature_pairs < limits.least_pairs) return;
  const double obs = s.temperature_obs / double(s.temperature_pairs);
  const double prd = s.temperature_prd / double(s.temperature_pairs);
  const double gap = obs - prd;
  // The gap is signed, and its size alone decides: 268 K against 281 K is -13, reported as 13.00 K
  // below.
  if (!(std::fabs(gap) > limits.temperature_gap)) return;
  warnings.warn(kWarnTemperatureUnit,
                "the mean observed temperature over the " + int_text(s.temperature_pairs) +
                    " pairs, " + decimals(obs, 2) + " K, is " + decimals(std::fabs(gap), 2) +
                    (gap > 0 ? " K above" : " K below") + " the mean predicted one, " +
                    decimals(prd, 2) +
                    " K: the temperature unit or the column may be wrong (F read as C stays "
                    "inside the bounds in cold weather); check the unit and the column of the "
                    "observed temperatures");
}

void warn_nothing_paired(const PairSums& s, Warnings& warnings) {
  // Without any observation the readers have said why.
  if (s.observed == 0 || s.paired > 0) return;
  std::string why;
  // The order matters, from the broadest cause to the narrowest. When no observed hour has a model
  // file, predicted may be 0 as well, and the hours must then be named before the grid.
  if (s.observed_in_model_hours == 0)
    why = "none of the observed hours is in a model file: check the period, the time zone and "
          "the model files";
  else if (s.predicted == 0)
    why = "no station has a model value at any hour: the stations lie outside the grid or in "
          "its outer ring; check the station list, the stations' longitudes (degrees east) and "
          "the grid";
  else if (s.observed_with_prediction == 0)
    why = "the stations with observations have no model value at their observed hours: check "
          "the stations' positions against the grid, and the hours of the observations and the "
          "model files";
  else
    why = "the observed quantities have no model value at the same hours (a winds-only model "
          "file has no temperature or humidity): check the model files";
  warnings.warn(kWarnNothingPaired, "no observation is paired with a model value (" +
                                        int_text(s.observed) + " observed station-hours): " +
                                        why);
}

}  // namespace

// On bad extents the result keeps zero counts and empty hour vectors, which the checks take as
// nothing to judge.
PairSums sum_pairs(const General& g, const StatFields& st) {
  PairSums s;
  const int nsite = g.nsite, mxhr = g.mxhr, nday = g.nday;
  if (nsite < 1 || mxhr < 1 || nday < 1 || !store_matches(st, nsite, mxhr, nday)) return s;
  std::vector<DaySums> days(static_cast<std::size_t>(nday));
  // Days are independent; each sums in the store's order, and the days are
  // added in order below, on any number of threads.
  parallel_for(std::size_t(nday), 1, [&](std::size_t first, std::size_t end) {
    // Each day writes only its own element, so no lock is needed; the store's days start at 1,
    // hence d + 1.
    for (std::size_t d = first; d < end; ++d) sum_day(st, nsite, mxhr, int(d) + 1, days[d]);
  });
  s.hour_obs.assign(std::size_t(mxhr), 0.0);
  s.hour_prd.assign(std::size_t(mxhr), 0.0);
  s.hour_pairs.assign(std::size_t(mxhr), 0);
  for (const DaySums& d : days) {
    s.speed_obs = s.speed_obs + d.speed_obs;
    s.speed_prd = s.speed_prd + d.speed_prd;
    s.temperature_obs = s.temperature_obs + d.temperature_obs;
    s.temperature_prd = s.temperature_prd + d.temperature_prd;
    s.speed_pairs += d.speed_pairs;
    s.temperature_pairs += d.temperature_pairs;
    // Counts days rather than pairs, so many stations on one day cannot satisfy lag_days.
    if (d.temperature_pairs > 0) ++s.temperature_days;
    for (std::size_t h = 0; h < std::size_t(mxhr); ++h) {
      s.hour_obs[h] = s.hour_obs[h] + d.hour_obs[h];
      s.hour_prd[h] = s.hour_prd[h] + d.hour_prd[h];
      s.hour_pairs[h] += d.hour_pairs[h];
    }
    s.observed += d.observed;
    s.observed_in_model_hours += d.observed_in_model_hours;
    s.observed_with_prediction += d.observed_with_prediction;
    s.predicted += d.predicted;
    s.paired += d.paired;
  }
  return s;
}

// The checks do not depend on each other; their order only sets the order of the warnings. When
// paired is 0 the speed and temperature counts are 0 too.
void warn_pair_mistakes(const PairSums& sums, Warnings& warnings, const PairCheckLimits& limits) {
  warn_nothing_paired(sums, warnings);
  warn_lag(sums, warnings, limits);
  warn_speed(sums, warnings, limits);
  warn_temperature(sums, warnings, limits);
}

// Runs with the default limits.
void warn_pair_mistakes(const General& general, const StatFields& st, Warnings& warnings) {
  warn_pair_mistakes(sum_pairs(general, st), warnings);
}

}  // namespace vz
