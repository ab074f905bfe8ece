#include "stats/store.h"

#include <algorithm>
#include <string>

#include "core/failure.h"
#include "core/format.h"
#include "core/parallel.h"

namespace vz {

namespace {

// Before the pass, an hour's means read as missing and the rest as 0.
PoolStats hourly_start(float missing) {
  PoolStats r;
  for (QuantityStats* q : {&r.s, &r.d, &r.t, &r.q}) q->mobs = q->mprd = missing;
  return r;
}

}  // namespace

PairedSet<Array3<float>*> paired_arrays(StatFields& st) {
  return {&st.uobs, &st.vobs, &st.tobs, &st.qobs, &st.uprd, &st.vprd, &st.tprd, &st.qprd};
}

PairedSet<const Array3<float>*> paired_arrays(const StatFields& st) {
  return {&st.uobs, &st.vobs, &st.tobs, &st.qobs, &st.uprd, &st.vprd, &st.tprd, &st.qprd};
}

PairedSet<const float*> paired_columns(const StatFields& st, int h, int d) {
  PairedSet<const float*> out;
  const PairedSet<const Array3<float>*> arrays = paired_arrays(st);
  for (std::size_t k = 0; k < kPairedArrays; ++k) out[k] = arrays[k]->column(h, d);
  return out;
}

std::array<const float*, 2> mixing_columns(const StatFields& st, int h, int d) {
  if (!st.has_mixing_ratio() || st.wprd.size1() == 0) return {nullptr, nullptr};
  return {st.wobs.column(h, d), st.wprd.column(h, d)};
}

PairedSet<float> paired_at(const StatFields& st, int n, int h, int d) {
  PairedSet<float> out;
  const PairedSet<const Array3<float>*> arrays = paired_arrays(st);
  for (std::size_t k = 0; k < kPairedArrays; ++k) out[k] = (*arrays[k])(n, h, d);
  return out;
}

void set_paired(StatFields& st, int n, int h, int d, const PairedSet<float>& values) {
  const PairedSet<Array3<float>*> arrays = paired_arrays(st);
  for (std::size_t k = 0; k < kPairedArrays; ++k) (*arrays[k])(n, h, d) = values[k];
}

void set_observed(StatFields& st, int n, int h, int d, const SideValues& values) {
  const PairedSet<Array3<float>*> arrays = paired_arrays(st);
  for (std::size_t k = 0; k < kSideArrays; ++k) (*arrays[k])(n, h, d) = values[k];
}

void set_predicted(StatFields& st, int n, int h, int d, const SideValues& values) {
  const PairedSet<Array3<float>*> arrays = paired_arrays(st);
  for (std::size_t k = 0; k < kSideArrays; ++k) (*arrays[kSideArrays + k])(n, h, d) = values[k];
}

int64_t paired_bytes(int nsite, int mxhr, int nday) {
  const auto count = [](int n) { return n < 0 ? int64_t(0) : int64_t(n); };
  return int64_t(kPairedArrays) * count(nsite) * count(mxhr) * count(nday) * int64_t(sizeof(float));
}

StoreNeed store_need(int nsite, int mxhr, int nday, bool period_pools, bool mixing_ratio) {
  const auto count = [](int n) { return n < 0 ? int64_t(0) : int64_t(n); };
  const int64_t sites = count(nsite), hours = count(mxhr), days = count(nday);
  const int64_t samples = sites * hours * days;
  const int64_t pool_stats = int64_t(sizeof(PoolStats));
  StoreNeed need;
  need.paired = paired_bytes(nsite, mxhr, nday);
  // Hour stamps, the hourly, daily and station statistics, and on every
  // thread of the pass one day's winds (4 floats a sample) with the work of
  // its largest pool (derived series, pair copies, fitted line: 32 bytes).
  need.statistics = hours * days * int64_t(sizeof(int32_t)) +
                    (hours * days + days + sites * days) * pool_stats +
                    int64_t(worker_threads()) * sites * hours * (16 + 32);
  if (period_pools) {
    // The period pool's work over every sample, one station's or hour's copy
    // of the paired values, and the station and hour-of-day statistics.
    need.period = samples * 32 + int64_t(kPairedArrays) * int64_t(sizeof(float)) *
                                     std::max(sites, hours) * days +
                  (sites + hours) * pool_stats;
  }
  if (mixing_ratio) need.mixing_ratio = int64_t(kMixingRatioArrays) * samples * int64_t(sizeof(float));
  return need;
}

namespace {

// Whole MB (10^6 bytes): a need rounded up, a limit down.
std::string mb_up(int64_t bytes) { return int_text((bytes + 999999) / 1000000); }
std::string mb_down(int64_t bytes) { return int_text(bytes / 1000000); }

}  // namespace

void weigh_store(int nsite, int mxhr, int nday, bool period_pools, const MemoryLimits& limits,
                 bool mixing_ratio) {
  const StoreNeed need = store_need(nsite, mxhr, nday, period_pools, mixing_ratio);
  const int64_t bytes = need.total();
  // The tightest limit that the need passes is the one named.
  const LimitPassed passed = tightest_limit_passed(limits, bytes);
  if (passed.what == nullptr) return;
  std::string parts = "the paired values " + mb_up(need.paired) + " MB, the statistics " +
                      mb_up(need.statistics) + " MB";
  if (period_pools) parts += ", the period pools of --csv and --html " + mb_up(need.period) + " MB";
  if (mixing_ratio) parts += ", the mixing ratio of the tidy outputs " + mb_up(need.mixing_ratio) + " MB";
  refuse("This run needs " + mb_up(bytes) + " MB of memory for " + int_text(nsite) +
         " stations x " + int_text(mxhr) + " hours x " + int_text(nday) + " days (" + parts +
         "), more than " + passed.what + ": " + mb_down(passed.limit) + " MB");
}

void alloc_stat_observed(StatFields& st, int mxsite, int mxhr, int mxday, float missing) {
  // The paired arrays are the largest: refuse before anything is created.
  checked_extent({mxsite, mxhr, mxday}, "paired values");
  weigh_store(mxsite, mxhr, mxday, st.period_pools, memory_limits(), st.mixing_ratio);
  st.idatime.resize(mxhr, mxday, kMissingStamp, "hour stamps");
  // Filled side by side: a year of a few thousand sites is hundreds of MB to
  // touch. A failure is that of the first array in this order, as one after
  // the other would meet it.
  const PairedSet<Array3<float>*> paired = paired_arrays(st);
  // The mixing ratio's observed arrays (wobs, dobs, pobs) with the observed
  // side, for the readers; its model arrays with the predicted side.
  const std::size_t observed_extra = st.mixing_ratio ? 3 : 0;
  Array3<float>* const observed_mixing[3] = {&st.wobs, &st.dobs, &st.pobs};
  parallel_for(kSideArrays + 2 + observed_extra, 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      if (i < kSideArrays)
        paired[i]->resize(mxsite, mxhr, mxday, missing, "paired values");
      else if (i == kSideArrays)
        st.hourly.resize(mxhr, mxday, hourly_start(missing), "hourly statistics");
      else if (i == kSideArrays + 1)
        st.daily.resize(mxday, PoolStats{}, "daily statistics");
      else
        observed_mixing[i - kSideArrays - 2]->resize(mxsite, mxhr, mxday, missing,
                                                     "mixing ratio values");
    }
  });
}

void alloc_stat_rest(StatFields& st, float missing) {
  const int mxsite = st.uobs.size1(), mxhr = st.uobs.size2(), mxday = st.uobs.size3();
  const PairedSet<Array3<float>*> paired = paired_arrays(st);
  const std::size_t model_extra = st.mixing_ratio ? 2 : 0;
  Array3<float>* const model_mixing[2] = {&st.wprd, &st.pmod};
  parallel_for(kSideArrays + 1 + model_extra, 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      if (i < kSideArrays)
        paired[kSideArrays + i]->resize(mxsite, mxhr, mxday, missing, "paired values");
      else if (i == kSideArrays)
        st.station.resize(mxsite, mxday, PoolStats{}, "station statistics");
      else
        model_mixing[i - kSideArrays - 1]->resize(mxsite, mxhr, mxday, missing,
                                                  "mixing ratio values");
    }
  });
}

void alloc_stat(StatFields& st, int mxsite, int mxhr, int mxday, float missing) {
  alloc_stat_observed(st, mxsite, mxhr, mxday, missing);
  alloc_stat_rest(st, missing);
}

bool store_matches(const StatFields& st, int nsite, int mxhr, int nday) {
  bool ok = st.idatime.size1() == mxhr && st.idatime.size2() == nday;
  for (const Array3<float>* a : paired_arrays(st))
    ok = ok && a->size1() == nsite && a->size2() == mxhr && a->size3() == nday;
  return ok && st.hourly.size1() == mxhr && st.hourly.size2() == nday &&
         st.daily.size() == nday && st.station.size1() == nsite && st.station.size2() == nday;
}

}  // namespace vz
