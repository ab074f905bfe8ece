#include "stats/bootstrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/failure.h"
#include "core/format.h"
#include "core/parallel.h"
#include "stats/kernels.h"

namespace vz {

namespace {

constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ull;  // splitmix64's step

uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The kernels' rules (stats/kernels.cpp): a pair counts where neither side is
// missing; a mean takes the values that are not missing and below 999.
inline bool valid(float v) { return v != kMissing && v < 999.0f; }
inline bool present(float a, float b) { return a != kMissing && b != kMissing; }

// The metrics with intervals, in the order of the values kept per quantity.
enum MetricIndex : std::size_t { kBias, kErr, kRmse, kIoa, kR, kMetrics };
constexpr Interval QuantityIntervals::*kIntervalOf[kMetrics] = {
    &QuantityIntervals::bias, &QuantityIntervals::err, &QuantityIntervals::rmse,
    &QuantityIntervals::ioa, &QuantityIntervals::r};

// The quantities with every metric: their observed and predicted series in a
// Pool, or none for the wind speed (derived from u and v).
struct Linear {
  QuantityOfIntervals out;
  const float* Pool::*obs;
  const float* Pool::*prd;
};
constexpr Linear kLinear[] = {
    {&PoolIntervals::s, nullptr, nullptr},
    {&PoolIntervals::t, &Pool::tobs, &Pool::tprd},
    {&PoolIntervals::q, &Pool::qobs, &Pool::qprd},
    {&PoolIntervals::m, &Pool::wobs, &Pool::wprd},  // none in a pool without the mixing ratio
};
constexpr std::size_t kLinearCount = std::size(kLinear);
// The direction comes after them in the values kept per resample.
constexpr std::size_t kQuantities = kLinearCount + 1;
// Groups of resamples by mean observation for the index of agreement.
constexpr std::size_t kMeanGroups = 16;

// One linear quantity's sums over one day. Values are centred on the pool's
// first valid observation, so that squares of values near 300 K keep their
// digits.
struct LinearSums {
  double n_valid = 0, sum_valid = 0;  // the observations of the mean observed value
  double n = 0, sum_d = 0, sum_abs = 0, sum_d2 = 0;  // present pairs: predicted - observed
  double sum_o = 0, sum_p = 0, sum_oo = 0, sum_pp = 0, sum_op = 0;  // the pairs, centred
  float min_o = std::numeric_limits<float>::infinity(), max_o = -min_o;  // observed of the pairs
  float min_p = min_o, max_p = max_o;                                    // predicted

  void add(const LinearSums& day, double times) {
    n_valid += times * day.n_valid;
    sum_valid += times * day.sum_valid;
    n += times * day.n;
    sum_d += times * day.sum_d;
    sum_abs += times * day.sum_abs;
    sum_d2 += times * day.sum_d2;
    sum_o += times * day.sum_o;
    sum_p += times * day.sum_p;
    sum_oo += times * day.sum_oo;
    sum_pp += times * day.sum_pp;
    sum_op += times * day.sum_op;
    min_o = std::min(min_o, day.min_o);
    max_o = std::max(max_o, day.max_o);
    min_p = std::min(min_p, day.min_p);
    max_p = std::max(max_p, day.max_p);
  }
};

// The direction's sums over one day: differences wrapped as biaserrw wraps them.
struct DirectionSums {
  double n = 0, sum_d = 0, sum_abs = 0;
  void add(const DirectionSums& day, double times) {
    n += times * day.n;
    sum_d += times * day.sum_d;
    sum_abs += times * day.sum_abs;
  }
};

// The index of agreement's sum of (|P - m| + |O - m|)^2 depends on the
// resample's mean observation m. Over the range of m the resamples take, a
// pair lying wholly on one side of it adds (P + O - 2m)^2, one spanning it
// adds (P - O)^2; only the pairs with a side inside the range are kept to be
// summed for each resample.
struct AgreementSums {
  double n_outside = 0, sum_s = 0, sum_ss = 0;  // pairs on one side: s = P + O, centred
  double spanning = 0;                          // sum of (P - O)^2 of the spanning pairs
  std::vector<float> inside;                    // the other pairs: observed, predicted, ...
};

// A day's derived series: the speeds and directions of its winds.
struct DayWinds {
  std::vector<float> obs_speed, obs_dir, prd_speed, prd_dir;
  void derive(const Pool& p, float calm) {
    const std::size_t n = std::size_t(std::max(p.count, 0));
    obs_speed.resize(n);
    obs_dir.resize(n);
    prd_speed.resize(n);
    prd_dir.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      uv2spdr(p.uobs[k], p.vobs[k], obs_speed[k], obs_dir[k]);
      if (obs_speed[k] != kMissing && obs_speed[k] < calm) obs_dir[k] = kMissing;
    }
    for (std::size_t k = 0; k < n; ++k) uv2spdr(p.uprd[k], p.vprd[k], prd_speed[k], prd_dir[k]);
  }
};

// The observed and predicted series of linear quantity v of a day, and
// their samples: none for a series the pool lacks (the mixing ratio's).
struct Series {
  const float* obs;
  const float* prd;
  int count;
};
Series series_of(std::size_t v, const Pool& p, const DayWinds& w) {
  if (kLinear[v].obs == nullptr) return {w.obs_speed.data(), w.prd_speed.data(), p.count};
  const float* obs = p.*kLinear[v].obs;
  return {obs, p.*kLinear[v].prd, obs == nullptr ? 0 : p.count};
}

LinearSums linear_sums(Series x, double centre) {
  LinearSums s;
  for (int i = 0; i < x.count; ++i) {
    const float o = x.obs[i], p = x.prd[i];
    if (valid(o)) {
      s.n_valid += 1.0;
      s.sum_valid += static_cast<double>(o) - centre;
    }
    if (!present(o, p)) continue;
    const double oc = static_cast<double>(o) - centre, pc = static_cast<double>(p) - centre;
    const double d = static_cast<double>(p) - static_cast<double>(o);
    s.n += 1.0;
    s.sum_d += d;
    s.sum_abs += std::fabs(d);
    s.sum_d2 += d * d;
    s.sum_o += oc;
    s.sum_p += pc;
    s.sum_oo += oc * oc;
    s.sum_pp += pc * pc;
    s.sum_op += oc * pc;
    s.min_o = std::min(s.min_o, o);
    s.max_o = std::max(s.max_o, o);
    s.min_p = std::min(s.min_p, p);
    s.max_p = std::max(s.max_p, p);
  }
  return s;
}

DirectionSums direction_sums(const DayWinds& w, int count) {
  DirectionSums s;
  for (int i = 0; i < count; ++i) {
    const std::size_t k = std::size_t(i);
    if (!present(w.obs_dir[k], w.prd_dir[k])) continue;
    const double observed = w.obs_dir[k], predicted = w.prd_dir[k];
    double diff = predicted - observed;
    if (diff > 180.0) {
      diff = predicted - (observed + 360.0);
    } else if (diff < -180.0) {
      diff = (predicted + 360.0) - observed;
    }
    s.n += 1.0;
    s.sum_d += diff;
    s.sum_abs += std::fabs(diff);
  }
  return s;
}

// Day sums of the index of agreement for each group of resamples: `groups`
// ranges of the mean, m_low[g] to m_high[g], into out[0 .. groups).
void agreement_sums(Series x, double centre, const std::vector<double>& m_low,
                    const std::vector<double>& m_high, AgreementSums* out) {
  const std::size_t groups = m_low.size();
  for (int i = 0; i < x.count; ++i) {
    const float o = x.obs[i], p = x.prd[i];
    if (!present(o, p)) continue;
    const double oc = static_cast<double>(o) - centre, pc = static_cast<double>(p) - centre;
    const double low = std::min(oc, pc), high = std::max(oc, pc);
    for (std::size_t g = 0; g < groups; ++g) {
      AgreementSums& s = out[g];
      if (low >= m_high[g] || high <= m_low[g]) {
        const double sum = oc + pc;
        s.n_outside += 1.0;
        s.sum_s += sum;
        s.sum_ss += sum * sum;
      } else if (low <= m_low[g] && high >= m_high[g]) {
        const double d = pc - oc;
        s.spanning += d * d;
      } else {
        s.inside.push_back(o);
        s.inside.push_back(p);
      }
    }
  }
}

// The first valid observation of each linear quantity, in day and sample
// order: the centre of its sums (0 for a quantity without one).
std::array<double, kLinearCount> centres_of(std::span<const Pool> days, float calm) {
  std::array<double, kLinearCount> centre{};
  std::array<bool, kLinearCount> found{};
  DayWinds winds;
  std::size_t left = kLinearCount;
  for (const Pool& p : days) {
    winds.derive(p, calm);
    for (std::size_t v = 0; v < kLinearCount; ++v) {
      if (found[v]) continue;
      const Series x = series_of(v, p, winds);
      for (int i = 0; i < x.count; ++i) {
        if (!valid(x.obs[i])) continue;
        centre[v] = x.obs[i];
        found[v] = true;
        --left;
        break;
      }
    }
    if (left == 0) break;
  }
  return centre;
}

// Where a resample's values are kept: per quantity, per metric.
std::size_t at(std::size_t b, std::size_t quantity, std::size_t metric) {
  return (b * kQuantities + quantity) * kMetrics + metric;
}

float to_float(double v) {
  return std::isfinite(v) ? static_cast<float>(v) : kMissing;
}

// The 2.5 % and 97.5 % percentiles of the values (sorted in place): the
// k-th smallest and the k-th largest, k = ceil(0.025 * count).
Interval percentiles(std::vector<float>& values) {
  for (float v : values)
    if (v == kMissing) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const std::size_t k = std::max<std::size_t>((n * 25 + 999) / 1000, 1);
  return {values[k - 1], values[n - k]};
}

}  // namespace

uint64_t SplitMix64::next() {
  state_ += kGamma;
  return mix(state_);
}

uint32_t SplitMix64::below(uint32_t n) {
  uint64_t scaled = (next() >> 32) * uint64_t(n);
  uint32_t low = static_cast<uint32_t>(scaled);
  if (low < n) {
    const uint32_t threshold = static_cast<uint32_t>(-n) % n;  // 2^32 mod n
    while (low < threshold) {
      scaled = (next() >> 32) * uint64_t(n);
      low = static_cast<uint32_t>(scaled);
    }
  }
  return static_cast<uint32_t>(scaled >> 32);
}

Resamples::Resamples(int resamples, int days)
    : count_(std::max(resamples, 0)), days_(std::max(days, 0)) {
  // Ten years of days at the most resamples: the draws take at most 300 MB.
  if (int64_t(count_) * int64_t(days_) > int64_t(kMostResamples) * 3660)
    refuse("Too many bootstrap draws: " + int_text(count_) + " resamples of " +
           int_text(days_) + " days");
  std::vector<int32_t> times(std::size_t(days_), 0);
  starts_.reserve(std::size_t(count_) + 1);
  for (int b = 0; b < count_; ++b) {
    starts_.push_back(draws_.size());
    // The generator of resample b starts at output b + 1 of the seed's own.
    SplitMix64 gen(mix(kBootstrapSeed + uint64_t(b + 1) * kGamma));
    std::fill(times.begin(), times.end(), 0);
    for (int k = 0; k < days_; ++k) ++times[gen.below(uint32_t(days_))];
    for (int d = 0; d < days_; ++d)
      if (times[std::size_t(d)] > 0) draws_.push_back({d, times[std::size_t(d)]});
  }
  starts_.push_back(draws_.size());
}

std::span<const DayDraw> Resamples::drawn(int b) const {
  const std::size_t from = starts_[std::size_t(b)], to = starts_[std::size_t(b) + 1];
  return {draws_.data() + from, to - from};
}

const QuantityIntervals* intervals_of(const PoolIntervals& r, Quantity q) {
  if (q == &PoolStats::s) return &r.s;
  if (q == &PoolStats::d) return &r.d;
  if (q == &PoolStats::t) return &r.t;
  if (q == &PoolStats::q) return &r.q;
  if (q == kMixingRatio) return &r.m;
  return nullptr;
}

float pearson_r(const float* x, const float* y, int ndata) {
  double sum_x = 0.0, sum_y = 0.0;
  int count = 0;
  for (int i = 0; i < ndata; ++i) {
    if (!present(x[i], y[i])) continue;
    ++count;
    sum_x = sum_x + static_cast<double>(x[i]);
    sum_y = sum_y + static_cast<double>(y[i]);
  }
  if (count < 3) return kMissing;
  const double mean_x = sum_x / count, mean_y = sum_y / count;
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (int i = 0; i < ndata; ++i) {
    if (!present(x[i], y[i])) continue;
    const double dx = static_cast<double>(x[i]) - mean_x;
    const double dy = static_cast<double>(y[i]) - mean_y;
    sxy = sxy + dx * dy;
    sxx = sxx + dx * dx;
    syy = syy + dy * dy;
  }
  if (sxx == 0.0 || syy == 0.0) return kMissing;
  return static_cast<float>(sxy / std::sqrt(sxx * syy));
}

PoolIntervals bootstrap_pool(std::span<const Pool> days, const Resamples& resamples,
                             float calm) {
  if (int64_t(days.size()) != int64_t(resamples.days()))
    refuse("Bootstrap: the resamples do not match the pool's days");
  const std::size_t nday = days.size();
  const std::size_t count = std::size_t(resamples.count());
  PoolIntervals out;
  if (nday == 0 || count == 0) return out;
  const std::array<double, kLinearCount> centre = centres_of(days, calm);

  // Each day's sums, side by side: a day writes only its own.
  std::vector<LinearSums> linear(nday * kLinearCount);
  std::vector<DirectionSums> direction(nday);
  parallel_for(nday, 1, [&](std::size_t first, std::size_t end) {
    DayWinds winds;
    for (std::size_t d = first; d < end; ++d) {
      const Pool& p = days[d];
      winds.derive(p, calm);
      for (std::size_t v = 0; v < kLinearCount; ++v)
        linear[d * kLinearCount + v] = linear_sums(series_of(v, p, winds), centre[v]);
      direction[d] = direction_sums(winds, p.count);
    }
  });

  // Every resample's statistics but the index of agreement; slot `count`
  // holds the pool itself (every day once), whose values decide whether a
  // statistic has an interval at all.
  const std::size_t slots = count + 1;
  std::vector<float> values(slots * kQuantities * kMetrics, kMissing);
  std::vector<double> mean(slots * kLinearCount, 0.0);      // centred mean observation
  std::vector<double> squares(slots * kLinearCount, 0.0);   // sum of (P - O)^2
  std::vector<char> wants_ioa(slots * kLinearCount, 0);
  const std::vector<DayDraw> every_day = [&] {
    std::vector<DayDraw> all(nday);
    for (std::size_t d = 0; d < nday; ++d) all[d] = {int32_t(d), 1};
    return all;
  }();
  auto drawn = [&](std::size_t b) {
    return b == count ? std::span<const DayDraw>(every_day) : resamples.drawn(int(b));
  };

  parallel_for(slots, 16, [&](std::size_t first, std::size_t end) {
    for (std::size_t b = first; b < end; ++b) {
      const std::span<const DayDraw> draws = drawn(b);
      for (std::size_t v = 0; v < kLinearCount; ++v) {
        LinearSums s;
        for (const DayDraw& dd : draws)
          s.add(linear[std::size_t(dd.day) * kLinearCount + v], double(dd.times));
        if (s.n == 0.0) continue;
        values[at(b, v, kBias)] = to_float(s.sum_d / s.n);
        values[at(b, v, kErr)] = to_float(s.sum_abs / s.n);
        if (s.n < 3.0) continue;
        if (s.min_o != s.max_o) {
          values[at(b, v, kRmse)] = to_float(std::sqrt(s.sum_d2 / s.n));
          if (s.n_valid > 0.0) {
            wants_ioa[b * kLinearCount + v] = 1;
            mean[b * kLinearCount + v] = s.sum_valid / s.n_valid;
            squares[b * kLinearCount + v] = s.sum_d2;
          }
        }
        if (s.min_o != s.max_o && s.min_p != s.max_p) {
          const double cov = s.sum_op - s.sum_o * s.sum_p / s.n;
          const double var_o = s.sum_oo - s.sum_o * s.sum_o / s.n;
          const double var_p = s.sum_pp - s.sum_p * s.sum_p / s.n;
          if (var_o > 0.0 && var_p > 0.0)
            values[at(b, v, kR)] = to_float(std::clamp(cov / std::sqrt(var_o * var_p), -1.0, 1.0));
        }
      }
      DirectionSums s;
      for (const DayDraw& dd : draws) s.add(direction[std::size_t(dd.day)], double(dd.times));
      if (s.n > 0.0) {
        values[at(b, kLinearCount, kBias)] = to_float(s.sum_d / s.n);
        values[at(b, kLinearCount, kErr)] = to_float(s.sum_abs / s.n);
      }
    }
  });

  // The resamples in groups by their mean observation, per quantity: the
  // narrower a group's range of means, the fewer pairs have a side inside it.
  std::vector<uint8_t> group_of(slots * kLinearCount, 0);
  std::array<std::vector<double>, kLinearCount> m_low, m_high;  // of each group
  bool any_ioa = false;
  for (std::size_t v = 0; v < kLinearCount; ++v) {
    std::vector<std::size_t> order;
    for (std::size_t b = 0; b < slots; ++b)
      if (wants_ioa[b * kLinearCount + v]) order.push_back(b);
    if (order.empty()) continue;
    any_ioa = true;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const double ma = mean[a * kLinearCount + v], mb = mean[b * kLinearCount + v];
      return ma < mb || (ma == mb && a < b);
    });
    const std::size_t groups = std::min(kMeanGroups, order.size());
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t from = g * order.size() / groups, to = (g + 1) * order.size() / groups;
      m_low[v].push_back(mean[order[from] * kLinearCount + v]);
      m_high[v].push_back(mean[order[to - 1] * kLinearCount + v]);
      for (std::size_t k = from; k < to; ++k) group_of[order[k] * kLinearCount + v] = uint8_t(g);
    }
  }
  if (any_ioa) {
    // agreement[(d * kLinearCount + v) * kMeanGroups + g]: day d, quantity v, group g.
    std::vector<AgreementSums> agreement(nday * kLinearCount * kMeanGroups);
    parallel_for(nday, 1, [&](std::size_t first, std::size_t end) {
      DayWinds winds;
      for (std::size_t d = first; d < end; ++d) {
        const Pool& p = days[d];
        winds.derive(p, calm);
        for (std::size_t v = 0; v < kLinearCount; ++v)
          agreement_sums(series_of(v, p, winds), centre[v], m_low[v], m_high[v],
                         &agreement[(d * kLinearCount + v) * kMeanGroups]);
      }
    });
    parallel_for(slots, 16, [&](std::size_t first, std::size_t end) {
      for (std::size_t b = first; b < end; ++b) {
        const std::span<const DayDraw> draws = drawn(b);
        for (std::size_t v = 0; v < kLinearCount; ++v) {
          if (!wants_ioa[b * kLinearCount + v]) continue;
          const double m = mean[b * kLinearCount + v];
          const std::size_t g = group_of[b * kLinearCount + v];
          double n_outside = 0, sum_s = 0, sum_ss = 0, spanning = 0, inside = 0;
          for (const DayDraw& dd : draws) {
            const AgreementSums& a =
                agreement[(std::size_t(dd.day) * kLinearCount + v) * kMeanGroups + g];
            const double times = dd.times;
            n_outside += times * a.n_outside;
            sum_s += times * a.sum_s;
            sum_ss += times * a.sum_ss;
            spanning += times * a.spanning;
            double day_inside = 0.0;
            for (std::size_t k = 0; k + 1 < a.inside.size(); k += 2) {
              const double oc = static_cast<double>(a.inside[k]) - centre[v];
              const double pc = static_cast<double>(a.inside[k + 1]) - centre[v];
              const double sum = std::fabs(pc - m) + std::fabs(oc - m);
              day_inside += sum * sum;
            }
            inside += times * day_inside;
          }
          const double sum =
              (sum_ss - 4.0 * m * sum_s + 4.0 * m * m * n_outside) + spanning + inside;
          if (sum > 0.0)
            values[at(b, v, kIoa)] = to_float(1.0 - squares[b * kLinearCount + v] / sum);
        }
      }
    });
  }

  // Percentiles of each statistic that the pool itself has.
  std::vector<float> column(count);
  for (std::size_t quantity = 0; quantity < kQuantities; ++quantity) {
    QuantityIntervals& q = out.*(quantity < kLinearCount ? kLinear[quantity].out : &PoolIntervals::d);
    for (std::size_t metric = 0; metric < kMetrics; ++metric) {
      if (values[at(count, quantity, metric)] == kMissing) continue;
      for (std::size_t b = 0; b < count; ++b) column[b] = values[at(b, quantity, metric)];
      q.*kIntervalOf[metric] = percentiles(column);
    }
  }
  return out;
}

}  // namespace vz
