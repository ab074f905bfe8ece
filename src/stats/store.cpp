#include "stats/store.h"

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

void weigh_paired_values(int nsite, int mxhr, int nday, const MemoryLimits& limits) {
  const int64_t bytes = paired_bytes(nsite, mxhr, nday);
  // The tighter of the two limits is the one named.
  const bool address_first = limits.address_space > 0 &&
                             (limits.physical <= 0 || limits.address_space < limits.physical);
  const char* what = nullptr;
  int64_t limit = 0;
  for (int pass = 0; pass < 2 && what == nullptr; ++pass) {
    const bool address = (pass == 0) == address_first;
    const int64_t l = address ? limits.address_space : limits.physical;
    if (l > 0 && bytes > l) {
      what = address ? "the address space left under the limit in force (ulimit -v)"
                     : "the physical memory of this machine";
      limit = l;
    }
  }
  if (what == nullptr) return;
  refuse("The paired values need " + int_text(bytes) + " bytes (8 values x " +
         int_text(nsite) + " stations x " + int_text(mxhr) + " hours x " +
         int_text(nday) + " days x 4 bytes), more than " + what + ": " +
         int_text(limit) + " bytes");
}

void alloc_stat(StatFields& st, int mxsite, int mxhr, int mxday, float missing) {
  // The paired arrays are the largest: refuse before anything is created.
  checked_extent({mxsite, mxhr, mxday}, "paired values");
  weigh_paired_values(mxsite, mxhr, mxday, memory_limits());
  st.idatime.resize(mxhr, mxday, kMissingStamp, "hour stamps");
  // Filled side by side: a year of a few thousand sites is hundreds of MB to
  // touch. A failure is that of the first array in this order, as one after
  // the other would meet it.
  const PairedSet<Array3<float>*> paired = paired_arrays(st);
  constexpr std::size_t kPaired = kPairedArrays;
  parallel_for(kPaired + 3, 1, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      if (i < kPaired)
        paired[i]->resize(mxsite, mxhr, mxday, missing, "paired values");
      else if (i == kPaired)
        st.hourly.resize(mxhr, mxday, hourly_start(missing), "hourly statistics");
      else if (i == kPaired + 1)
        st.daily.resize(mxday, PoolStats{}, "daily statistics");
      else
        st.station.resize(mxsite, mxday, PoolStats{}, "station statistics");
    }
  });
}

void dealloc_stat(StatFields& st) { st = StatFields{}; }

bool store_matches(const StatFields& st, int nsite, int mxhr, int nday) {
  bool ok = st.idatime.size1() == mxhr && st.idatime.size2() == nday;
  for (const Array3<float>* a : paired_arrays(st))
    ok = ok && a->size1() == nsite && a->size2() == mxhr && a->size3() == nday;
  return ok && st.hourly.size1() == mxhr && st.hourly.size2() == nday &&
         st.daily.size() == nday && st.station.size1() == nsite && st.station.size2() == nday;
}

}  // namespace vz
