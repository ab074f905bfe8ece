#include "reports/combine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <queue>
#include <span>
#include <unordered_map>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/parallel.h"
#include "core/tidy_text.h"
#include "reports/tidy_groups.h"
#include "stats/calm.h"
#include "stats/pool.h"

namespace vz {

namespace {

static_assert(kPairedArrays == 8 && kSideArrays == 4 && kPairsColumns == 10,
              "a new paired array or column needs its place in sample_groups()");

std::string time_text(int64_t hour, int32_t itzon) {
  int32_t y, d, h;
  index_hour(hour, y, d, h);
  std::string s;
  put_iso_hour(s, y, d, h, itzon);
  return s;
}

// The same hour in UTC without an offset, as the run's start_utc and end_utc.
std::string utc_text(int64_t hour, int32_t itzon) {
  int32_t y, d, h;
  index_hour(hour, y, d, h);
  std::string s;
  put_utc_hour(s, y, d, h, itzon);
  return s;
}

// A group of first and last local hours, with its times.
CombinedGroup group_of(const char* scope, std::string station, int64_t first, int64_t last,
                       int32_t itzon, const TidyPool& stats,
                       StationRole role = StationRole::none) {
  return {scope,          std::move(station),     time_text(first, itzon), time_text(last, itzon),
          first,          stats,                  role,                    utc_text(first, itzon),
          utc_text(last, itzon),   std::nullopt};
}

// The role of station id s of a run.
StationRole role_of(const PairsRun& run, int32_t s) {
  return std::size_t(s) < run.roles.size() ? run.roles[std::size_t(s)] : StationRole::none;
}

// The stations in the order the runs list them: within each hour of a file
// the rows follow the run's station order, so a station listed before
// another in some hour comes first; stations never listed in one hour keep
// their order of first appearance (as does any contradiction between files).
std::vector<int32_t> station_order(const PairsRun& run) {
  const std::size_t ns = run.stations.size();
  std::vector<std::vector<int32_t>> after(ns);
  std::vector<int32_t> before_count(ns, 0), last_before(ns, -1);
  for (std::size_t f = 0; f + 1 < run.file_first.size(); ++f) {
    for (std::size_t r = run.file_first[f] + 1; r < run.file_first[f + 1]; ++r) {
      if (run.hour[r] != run.hour[r - 1]) continue;
      const int32_t a = run.station[r - 1], b = run.station[r];
      if (last_before[std::size_t(b)] == a) continue;  // the same edge again, most often
      last_before[std::size_t(b)] = a;
      after[std::size_t(a)].push_back(b);
      ++before_count[std::size_t(b)];
    }
  }
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> ready;
  for (std::size_t s = 0; s < ns; ++s)
    if (before_count[s] == 0) ready.push(int32_t(s));
  std::vector<int32_t> order;
  std::vector<bool> placed(ns, false);
  order.reserve(ns);
  while (order.size() < ns) {
    if (ready.empty()) {  // a contradiction: the first station not yet placed goes next
      std::size_t s = 0;
      while (placed[s]) ++s;
      before_count[s] = 0;
      ready.push(int32_t(s));
    }
    const int32_t s = ready.top();
    ready.pop();
    if (placed[std::size_t(s)]) continue;
    placed[std::size_t(s)] = true;
    order.push_back(s);
    for (int32_t b : after[std::size_t(s)])
      if (!placed[std::size_t(b)] && --before_count[std::size_t(b)] == 0) ready.push(b);
  }
  return order;
}

// The pools of rows keyed 0..nkeys-1, each with its rows in the label's
// order, evaluated side by side; first and last hold each key's first and
// last hour (a key without rows has first > last).
// The observed and predicted speed and direction of every row, as the pool
// evaluation derives them (uv2spdr), worked out once for all its pools.
struct RowWinds {
  std::array<std::vector<float>, 4> series;  // observed speed, direction, predicted speed, direction
  explicit RowWinds(const PairsRun& run) {
    const std::size_t n = run.rows();
    for (std::vector<float>& s : series) s.resize(n);
    const float *uo = run.values[kUobs].data(), *vo = run.values[kVobs].data();
    const float *up = run.values[kUprd].data(), *vp = run.values[kVprd].data();
    parallel_for(n, 1 << 14, [&](std::size_t b, std::size_t e) {
      for (std::size_t k = b; k < e; ++k) {
        uv2spdr(uo[k], vo[k], series[0][k], series[1][k]);
        uv2spdr(up[k], vp[k], series[2][k], series[3][k]);
      }
    });
  }
  PoolWinds at(std::size_t first) const {
    return {series[0].data() + first, series[1].data() + first, series[2].data() + first,
            series[3].data() + first};
  }
};

// The rows of a label split into pools by a key 0..nkeys-1, each pool's rows
// in the label's order (a stable counting sort); the first and last hour of
// each key (a key without rows has first > last).
struct Grouping {
  std::vector<std::size_t> start;  // nkeys + 1 offsets into order
  std::vector<uint32_t> order;     // the rows, key by key; empty for the one pool of all rows
  std::vector<int64_t> first, last;
  std::vector<TidyPool> stats;     // set by evaluate_groupings
  std::size_t keys() const { return start.size() - 1; }

  Grouping(const PairsRun& run, const std::vector<uint32_t>& key, std::size_t nkeys)
      : start(nkeys + 1, 0),
        first(nkeys, std::numeric_limits<int64_t>::max()),
        last(nkeys, std::numeric_limits<int64_t>::min()),
        stats(nkeys) {
    const std::size_t n = run.rows();
    for (std::size_t r = 0; r < n; ++r) {
      ++start[key[r] + 1];
      first[key[r]] = std::min(first[key[r]], run.hour[r]);
      last[key[r]] = std::max(last[key[r]], run.hour[r]);
    }
    for (std::size_t k = 0; k < nkeys; ++k) start[k + 1] += start[k];
    order.resize(n);
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (std::size_t r = 0; r < n; ++r) order[at[key[r]]++] = uint32_t(r);
  }
  // Every row in one pool, in the label's order.
  explicit Grouping(const PairsRun& run) : start{0, run.rows()}, stats(1) {
    const auto [lo, hi] = std::minmax_element(run.hour.begin(), run.hour.end());
    first = {*lo};
    last = {*hi};
  }
};

// The pool of a label's columns (PairsColumn order) from a row on: the
// mixing ratio's only when the label has it, as a store without it.
Pool pool_of(const std::array<const float*, kPairsColumns>& columns, std::size_t count) {
  PairedSet<const float*> paired;
  std::copy_n(columns.begin(), kPairedArrays, paired.begin());
  return Pool::from(paired, int(count), {columns[kMixingObs], columns[kMixingPrd]});
}

// Every pool of every grouping, evaluated side by side, the largest first
// (the helpers take the pools one at a time, so the long ones start early).
// With a calm threshold the direction statistics of every pool are those
// without its calms, as leave_out_calms gives a run's.
void evaluate_groupings(const PairsRun& run, const RowWinds& winds,
                        const std::vector<Grouping*>& groupings, std::optional<float> calm) {
  struct Task {
    Grouping* g;
    std::size_t key, count;
  };
  std::vector<Task> tasks;
  for (Grouping* g : groupings)
    for (std::size_t k = 0; k < g->keys(); ++k)
      if (g->start[k + 1] > g->start[k]) tasks.push_back({g, k, g->start[k + 1] - g->start[k]});
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const Task& a, const Task& b) { return a.count > b.count; });
  // The columns a pool takes: the paired arrays, and the mixing ratio's when
  // the label has it (else the pools have none, as a store without it).
  const std::size_t ncolumns = run.has_mixing_ratio() ? kPairsColumns : kPairedArrays;
  parallel_for(tasks.size(), 1, [&](std::size_t b, std::size_t e) {
    PoolWork work;
    CalmWork calm_work;
    std::array<std::vector<float>, kPairsColumns> series;
    std::array<std::vector<float>, 4> wind;
    for (std::size_t t = b; t < e; ++t) {
      Grouping& g = *tasks[t].g;
      const std::size_t k = tasks[t].key, count = tasks[t].count;
      std::array<const float*, kPairsColumns> columns{};
      if (g.order.empty()) {  // the rows as they are
        for (std::size_t v = 0; v < ncolumns; ++v) columns[v] = run.column(v).data();
        g.stats[k] = evaluate_tidy_pool(pool_of(columns, count), winds.at(0), work);
        if (calm) g.stats[k].d = direction_without_calms(pool_of(columns, count), *calm, calm_work);
        continue;
      }
      const uint32_t* rows = g.order.data() + g.start[k];
      for (std::size_t v = 0; v < ncolumns; ++v) {
        std::vector<float>& s = series[v];
        s.resize(count);
        const float* values = run.column(v).data();
        for (std::size_t i = 0; i < count; ++i) s[i] = values[rows[i]];
        columns[v] = s.data();
      }
      for (std::size_t w = 0; w < wind.size(); ++w) {
        wind[w].resize(count);
        const float* values = winds.series[w].data();
        for (std::size_t i = 0; i < count; ++i) wind[w][i] = values[rows[i]];
      }
      g.stats[k] = evaluate_tidy_pool(
          pool_of(columns, count),
          PoolWinds{wind[0].data(), wind[1].data(), wind[2].data(), wind[3].data()}, work);
      if (calm) g.stats[k].d = direction_without_calms(pool_of(columns, count), *calm, calm_work);
    }
  });
}

// Rows of a label copied out in the order a bootstrap pool takes them, one
// Pool per day: the rows given in day order (each day's in the label's
// order), days 0 .. ndays - 1 counted from first_day, a day without rows an
// empty pool.
class DayPools {
 public:
  void take(const PairsRun& run, const uint32_t* rows, std::size_t count, int64_t first_day,
            std::size_t ndays) {
    const std::size_t ncolumns = run.has_mixing_ratio() ? kPairsColumns : kPairedArrays;
    for (std::size_t v = 0; v < ncolumns; ++v) {
      std::vector<float>& s = series_[v];
      s.resize(count);
      const float* values = run.column(v).data();
      for (std::size_t i = 0; i < count; ++i) s[i] = values[rows[i]];
    }
    start_.assign(ndays + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
      ++start_[std::size_t(run.hour[rows[i]] / 24 - first_day) + 1];
    for (std::size_t d = 0; d < ndays; ++d) start_[d + 1] += start_[d];
    days_.resize(ndays);
    for (std::size_t d = 0; d < ndays; ++d) {
      std::array<const float*, kPairsColumns> columns{};
      for (std::size_t v = 0; v < ncolumns; ++v) columns[v] = series_[v].data() + start_[d];
      days_[d] = pool_of(columns, start_[d + 1] - start_[d]);
    }
  }
  std::span<const Pool> days() const { return days_; }

 private:
  std::array<std::vector<float>, kPairsColumns> series_;
  std::vector<std::size_t> start_;
  std::vector<Pool> days_;
};

// A pool with at least one pair of the pass's quantities: the stations whose
// intervals bootstrap_periods works out.
bool has_pass_pair(const PoolStats& r) {
  return r.s.n_pairs > 0 || r.d.n_pairs > 0 || r.t.n_pairs > 0 || r.q.n_pairs > 0;
}

// The intervals of the period pool, of each role's (with roles) and of each
// station's with a pair, as bootstrap_periods gives a run's: `by_day` holds
// the rows in day order, every pool resampled with the same draws of days.
struct LabelIntervals {
  PoolIntervals period, input, independent;
  std::vector<PoolIntervals> station;  // by station id
};
LabelIntervals bootstrap_label(const PairsRun& run, const Grouping& by_day,
                               const std::vector<TidyPool>& station_stats, bool with_roles,
                               int64_t first_day, int resamples, float calm) {
  const std::size_t ndays = by_day.keys(), n = run.rows();
  const Resamples draws(resamples, int(ndays));
  LabelIntervals out;
  const std::vector<uint32_t>& rows = by_day.order;
  {
    DayPools pools;
    pools.take(run, rows.data(), n, first_day, ndays);
    out.period = bootstrap_pool(pools.days(), draws, calm);
  }
  if (with_roles) {
    std::vector<uint32_t> role_rows;
    for (const StationRole role : {StationRole::input, StationRole::independent}) {
      role_rows.clear();
      for (uint32_t r : rows)
        if (role_of(run, run.station[r]) == role) role_rows.push_back(r);
      DayPools pools;
      pools.take(run, role_rows.data(), role_rows.size(), first_day, ndays);
      (role == StationRole::input ? out.input : out.independent) =
          bootstrap_pool(pools.days(), draws, calm);
    }
  }
  // Each station's rows in day order: the rows by day, stably by station.
  const std::size_t nst = run.stations.size();
  std::vector<std::size_t> start(nst + 1, 0);
  for (std::size_t r = 0; r < n; ++r) ++start[std::size_t(run.station[r]) + 1];
  for (std::size_t s = 0; s < nst; ++s) start[s + 1] += start[s];
  std::vector<uint32_t> station_rows(n);
  {
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (uint32_t r : rows) station_rows[at[std::size_t(run.station[r])]++] = r;
  }
  out.station.resize(nst);
  parallel_for(nst, 4, [&](std::size_t first, std::size_t end) {
    DayPools pools;
    for (std::size_t s = first; s < end; ++s) {
      if (!has_observation(station_stats[s]) || !has_pass_pair(station_stats[s])) continue;
      pools.take(run, station_rows.data() + start[s], start[s + 1] - start[s], first_day, ndays);
      out.station[s] = bootstrap_pool(pools.days(), draws, calm);
    }
  });
  return out;
}

// The observed and predicted series of each variable of kTidyVariables for
// a Taylor diagram: the speeds for the wind speed, none for the direction
// (nor for the mixing ratio of a label without it).
std::vector<TaylorPoint> taylor_points(const PairsRun& run, const RowWinds& winds) {
  std::vector<TaylorPoint> out;
  for (const TidyVariable& v : kTidyVariables) {
    const float *obs = nullptr, *prd = nullptr;
    if (v.quantity == &TidyPool::s) {
      obs = winds.series[0].data();
      prd = winds.series[2].data();
    } else if (v.quantity == &TidyPool::t) {
      obs = run.values[kTobs].data();
      prd = run.values[kTprd].data();
    } else if (v.quantity == &TidyPool::q) {
      obs = run.values[kQobs].data();
      prd = run.values[kQprd].data();
    } else if (v.quantity == &TidyPool::m && run.has_mixing_ratio()) {
      obs = run.mixing[0].data();
      prd = run.mixing[1].data();
    }
    TaylorPoint t;
    if (obs != nullptr) {
      const std::size_t n = run.rows();
      double so = 0.0, sp = 0.0;
      for (std::size_t k = 0; k < n; ++k)
        if (obs[k] != kMissing && prd[k] != kMissing) {
          ++t.pairs;
          so += obs[k];
          sp += prd[k];
        }
      if (t.pairs > 0) {
        const double mo = so / double(t.pairs), mp = sp / double(t.pairs);
        double oo = 0.0, pp = 0.0, op = 0.0;
        for (std::size_t k = 0; k < n; ++k)
          if (obs[k] != kMissing && prd[k] != kMissing) {
            const double a = obs[k] - mo, b = prd[k] - mp;
            oo += a * a;
            pp += b * b;
            op += a * b;
          }
        t.sd_obs = std::sqrt(oo / double(t.pairs));
        t.sd_prd = std::sqrt(pp / double(t.pairs));
        if (t.valid()) t.correlation = op / double(t.pairs) / (t.sd_obs * t.sd_prd);
      }
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace

const std::vector<SampleGroup>& sample_groups() {
  static const std::vector<SampleGroup> groups = {
      {"wind", {kUobs, kVobs, kUprd, kVprd}},
      {"temperature", {kTobs, kTprd}},
      {"relative humidity", {kQobs, kQprd}},
      {"mixing ratio", {kMixingObs, kMixingPrd}},
  };
  return groups;
}

PairsRowBytes combine_bytes_per_row(bool several_labels, bool bootstrap) {
  // The row (8 values, station, hour), the parsed row on its way, the keys
  // and order of a grouping, the period pool's working series, a pool's
  // copy on each thread; for several labels the common sample's copy too.
  const int64_t row = int64_t(kPairedArrays) * 4 + 4 + 8;
  // The mixing ratio's two values in the row, the parsed row, a pool's copy
  // and the common sample's copy.
  const int64_t mixing = 2 * 4;
  // With the bootstrap: the rows copied out in day order, and their order by station.
  const int64_t copied = bootstrap ? int64_t(kPairedArrays) * 4 + 4 : 0;
  return {2 * row + 8 + 32 + 40 + (several_labels ? row + 8 : 0) + copied,
          3 * mixing + (several_labels ? mixing : 0) + (bootstrap ? mixing : 0)};
}

std::vector<PairsRun> common_sample(const std::vector<PairsRun>& runs) {
  const std::size_t nlabels = runs.size();
  if (nlabels > 255) refuse("VUZAduda: combine: more than 255 labels to compare");
  // Stations by name across the labels; hours in UTC, the distinct ones.
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<std::vector<uint32_t>> station_of(nlabels);
  std::vector<int64_t> hours;
  for (std::size_t l = 0; l < nlabels; ++l) {
    for (const std::string& name : runs[l].stations)
      station_of[l].push_back(ids.try_emplace(name, uint32_t(ids.size())).first->second);
    int64_t previous = std::numeric_limits<int64_t>::min();
    for (int64_t h : runs[l].hour) {
      if (h == previous) continue;
      previous = h;
      hours.push_back(h - runs[l].itzon);
    }
  }
  std::sort(hours.begin(), hours.end());
  hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
  const std::vector<SampleGroup>& groups = sample_groups();
  const uint64_t cells = uint64_t(ids.size()) * hours.size();
  if (cells > (uint64_t{1} << 32) / groups.size())
    refuse("VUZAduda: combine: " + int_text(int64_t(ids.size())) + " stations over " +
           int_text(int64_t(hours.size())) + " hours are too many to match between labels");
  // How many labels have each station-hour's pair of each group.
  std::vector<uint8_t> have(cells * groups.size(), 0);
  auto cell = [&](std::size_t l, std::size_t r) {
    const PairsRun& run = runs[l];
    const int64_t utc = run.hour[r] - run.itzon;
    const std::size_t h = std::size_t(std::lower_bound(hours.begin(), hours.end(), utc) -
                                      hours.begin());
    return uint64_t(station_of[l][std::size_t(run.station[r])]) * hours.size() + h;
  };
  // A label without the mixing ratio has none of its pairs.
  auto has_pair = [&](const PairsRun& run, std::size_t r, const SampleGroup& g) {
    for (std::size_t a : g.arrays)
      if (run.column(a).empty() || run.column(a)[r] == kMissing) return false;
    return true;
  };
  std::vector<std::vector<uint64_t>> cells_of(nlabels);
  for (std::size_t l = 0; l < nlabels; ++l) {
    const PairsRun& run = runs[l];
    cells_of[l].resize(run.rows());
    for (std::size_t r = 0; r < run.rows(); ++r) {
      const uint64_t c = cell(l, r);
      cells_of[l][r] = c;
      for (std::size_t g = 0; g < groups.size(); ++g)
        if (has_pair(run, r, groups[g])) ++have[c * groups.size() + g];
    }
  }
  std::vector<PairsRun> out(runs);
  for (std::size_t l = 0; l < nlabels; ++l) {
    PairsRun& run = out[l];
    for (std::size_t r = 0; r < run.rows(); ++r)
      for (std::size_t g = 0; g < groups.size(); ++g)
        if (have[cells_of[l][r] * groups.size() + g] != nlabels)
          for (std::size_t a : groups[g].arrays)
            if (!run.column(a).empty()) run.column(a)[r] = kMissing;
  }
  return out;
}

CombinedLabel evaluate_label(const PairsRun& run, bool common, const CombineChoices& choices) {
  CombinedLabel out;
  out.label = run.label;
  out.common = common;
  const std::size_t n = run.rows();
  if (n > std::numeric_limits<int>::max() || n > std::numeric_limits<uint32_t>::max())
    refuse("VUZAduda: combine: the label " + run.label + " has " + int_text(int64_t(n)) +
           " rows, more than one pool can hold");
  if (n == 0) return out;
  // Named iterators rather than a structured binding: the lambdas below use them.
  const auto range = std::minmax_element(run.hour.begin(), run.hour.end());
  const auto lo = range.first, hi = range.second;

  // The keys of the groupings: stations, local calendar months (from the day
  // of each row), hours of the day, days.
  const int64_t first_day = *lo / 24, days = *hi / 24 - first_day + 1;
  std::vector<uint32_t> month_of_day(static_cast<std::size_t>(days));
  int64_t first_month = 0;
  for (int64_t d = 0; d < days; ++d) {
    int32_t y, doy, h;
    index_hour((first_day + d) * 24, y, doy, h);
    const int64_t month = int64_t(y) * 12 + caldate(y, doy) / 100 - 1;
    if (d == 0) first_month = month;
    month_of_day[std::size_t(d)] = uint32_t(month - first_month);
  }
  std::vector<uint32_t> key(n);
  for (std::size_t r = 0; r < n; ++r) key[r] = uint32_t(run.station[r]);
  Grouping by_station(run, key, run.stations.size());
  for (std::size_t r = 0; r < n; ++r)
    key[r] = month_of_day[std::size_t(run.hour[r] / 24 - first_day)];
  Grouping by_month(run, key, month_of_day.back() + 1);
  for (std::size_t r = 0; r < n; ++r) key[r] = uint32_t(run.hour[r] % 24);
  Grouping by_hour(run, key, 24);
  for (std::size_t r = 0; r < n; ++r) key[r] = uint32_t(run.hour[r] / 24 - first_day);
  Grouping by_day(run, key, std::size_t(days));
  Grouping period(run);
  // With station roles, the period of each role apart (key 0: no role).
  const bool with_roles = std::any_of(run.roles.begin(), run.roles.end(),
                                      [](StationRole r) { return r != StationRole::none; });
  if (with_roles)
    for (std::size_t r = 0; r < n; ++r) key[r] = uint32_t(role_of(run, run.station[r]));
  Grouping by_role = with_roles ? Grouping(run, key, 3) : Grouping(run);
  const bool hourly = days <= kHourlyDaysAtMost;
  if (hourly) {
    key.resize(n);
    for (std::size_t r = 0; r < n; ++r) key[r] = uint32_t(run.hour[r] - first_day * 24);
  }
  Grouping by_hour_index = hourly ? Grouping(run, key, std::size_t(days * 24)) : Grouping(run);
  std::vector<uint32_t>().swap(key);
  const RowWinds winds(run);
  std::vector<Grouping*> all = {&period, &by_station, &by_month, &by_hour, &by_day};
  if (with_roles) all.push_back(&by_role);
  if (hourly) all.push_back(&by_hour_index);
  evaluate_groupings(run, winds, all, choices.calm);
  LabelIntervals intervals;
  if (choices.resamples > 0)
    intervals = bootstrap_label(run, by_day, by_station.stats, with_roles, first_day,
                                choices.resamples, choices.calm.value_or(0.0f));
  out.taylor = taylor_points(run, winds);
  if (hourly)
    for (std::size_t k = 0; k < by_hour_index.keys(); ++k)
      if (by_hour_index.first[k] <= by_hour_index.last[k])
        out.hours.push_back(group_of("hour", "", by_hour_index.first[k], by_hour_index.first[k],
                                     run.itzon, by_hour_index.stats[k]));

  const auto whole = [&](const char* scope, std::string station, const TidyPool& stats,
                         StationRole role, const PoolIntervals* pool_intervals) {
    CombinedGroup g = group_of(scope, std::move(station), *lo, *hi, run.itzon, stats, role);
    if (choices.resamples > 0) g.intervals = *pool_intervals;
    out.groups.push_back(std::move(g));
  };
  whole("period", "", period.stats[0], StationRole::none, &intervals.period);
  if (with_roles) {
    // A role without stations is an empty pool, as a run gives it.
    PoolWork work;
    for (const StationRole role : {StationRole::input, StationRole::independent}) {
      const std::size_t k = std::size_t(role);
      if (by_role.start[k + 1] == by_role.start[k]) {
        PairedSet<const float*> none{};
        by_role.stats[k] = evaluate_tidy_pool(Pool::from(none, 0), work);
      }
      whole(role == StationRole::input ? "period-input" : "period-independent", "",
            by_role.stats[k], role,
            role == StationRole::input ? &intervals.input : &intervals.independent);
    }
  }
  for (int32_t s : station_order(run))
    if (has_observation(by_station.stats[std::size_t(s)]))
      whole("station-period", run.stations[std::size_t(s)], by_station.stats[std::size_t(s)],
            role_of(run, s),
            choices.resamples > 0 ? &intervals.station[std::size_t(s)] : nullptr);
  const auto put_dated = [&](const char* scope, const Grouping& g) {
    for (std::size_t k = 0; k < g.keys(); ++k)
      if (g.first[k] <= g.last[k] && has_observation(g.stats[k]))
        out.groups.push_back(group_of(scope, "", g.first[k], g.last[k], run.itzon, g.stats[k]));
  };
  put_dated("month", by_month);
  // Hours of the day, dated on the label's first day.
  for (std::size_t h = 0; h < 24; ++h)
    if (by_hour.first[h] <= by_hour.last[h] && has_observation(by_hour.stats[h])) {
      const int64_t at = first_day * 24 + int64_t(h);
      out.groups.push_back(group_of("hour-of-day", "", at, at, run.itzon, by_hour.stats[h]));
    }
  put_dated("day", by_day);
  return out;
}

std::vector<CombinedLabel> combine_runs(const std::vector<PairsRun>& runs,
                                        const CombineChoices& choices) {
  std::vector<CombinedLabel> out;
  if (runs.size() >= 2) {
    const std::vector<PairsRun> common = common_sample(runs);
    for (const PairsRun& run : common) out.push_back(evaluate_label(run, true, choices));
  }
  for (const PairsRun& run : runs) out.push_back(evaluate_label(run, false, choices));
  return out;
}

}  // namespace vz
