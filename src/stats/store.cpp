#include "stats/store.h"

namespace vz {

namespace {

// Before the pass, an hour's means read as missing and the rest as 0.
PoolStats hourly_start(float missing) {
  PoolStats r;
  for (QuantityStats* q : {&r.s, &r.d, &r.t, &r.q}) q->mobs = q->mprd = missing;
  return r;
}

}  // namespace

void alloc_stat(StatFields& st, int mxsite, int mxhr, int mxday, float missing) {
  // The paired arrays are the largest: refuse before anything is created.
  checked_extent({mxsite, mxhr, mxday}, "paired values");
  st.idatime.resize(mxhr, mxday, kMissingStamp, "hour stamps");
  for (Array3<float>* a : {&st.uprd, &st.vprd, &st.tprd, &st.qprd, &st.uobs, &st.vobs,
                           &st.tobs, &st.qobs})
    a->resize(mxsite, mxhr, mxday, missing, "paired values");
  st.hourly.resize(mxhr, mxday, hourly_start(missing), "hourly statistics");
  st.daily.resize(mxday, PoolStats{}, "daily statistics");
  st.station.resize(mxsite, mxday, PoolStats{}, "station statistics");
  st.allocated = true;
}

void dealloc_stat(StatFields& st) { st = StatFields{}; }

bool store_matches(const StatFields& st, int nsite, int mxhr, int nday) {
  bool ok = st.idatime.size1() == mxhr && st.idatime.size2() == nday;
  for (const Array3<float>* a : {&st.uobs, &st.vobs, &st.tobs, &st.qobs, &st.uprd, &st.vprd,
                                 &st.tprd, &st.qprd})
    ok = ok && a->size1() == nsite && a->size2() == mxhr && a->size3() == nday;
  return ok && st.hourly.size1() == mxhr && st.hourly.size2() == nday &&
         st.daily.size() == nday && st.station.size1() == nsite && st.station.size2() == nday;
}

}  // namespace vz
