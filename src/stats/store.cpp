#include "stats/store.h"

namespace vz {

void alloc_stat(StatFields& st, int mxsite, int mxhr, int mxday, float missing) {
  // The paired arrays are the largest: refuse before anything is created.
  checked_extent({mxsite, mxhr, mxday}, "paired values");
  st.idatime.resize(mxhr, mxday, kMissingStamp, "hour stamps");
  for (Array3<float>* a : {&st.uprd, &st.vprd, &st.tprd, &st.qprd, &st.uobs, &st.vobs,
                           &st.tobs, &st.qobs})
    a->resize(mxsite, mxhr, mxday, missing, "paired values");
  for (Array2<float>* a : {&st.smprd, &st.dmprd, &st.tmprd, &st.qmprd, &st.smobs, &st.dmobs,
                           &st.tmobs, &st.qmobs})
    a->resize(mxhr, mxday, missing, "hourly statistics");
  for (Array2<float>* a : {&st.sbias, &st.srmse, &st.srmses, &st.srmseu, &st.sioa, &st.dbias,
                           &st.tbias, &st.trmse, &st.trmses, &st.trmseu, &st.tioa, &st.qbias,
                           &st.qrmse, &st.qrmses, &st.qrmseu, &st.qioa})
    a->resize(mxhr, mxday, 0.0f, "hourly statistics");
  for (Array1<float>* a :
       {&st.smobsd, &st.smprdd, &st.sbiasd, &st.serrd, &st.srmsed, &st.srmsesd, &st.srmseud,
        &st.sioad, &st.dmobsd, &st.dmprdd, &st.dbiasd, &st.derrd, &st.tmobsd, &st.tmprdd,
        &st.tbiasd, &st.terrd, &st.trmsed, &st.trmsesd, &st.trmseud, &st.tioad, &st.qmobsd,
        &st.qmprdd, &st.qbiasd, &st.qerrd, &st.qrmsed, &st.qrmsesd, &st.qrmseud, &st.qioad})
    a->resize(mxday, 0.0f, "daily statistics");
  for (Array2<float>* a :
       {&st.smobsds, &st.smprdds, &st.sbiasds, &st.serrds, &st.srmseds, &st.srmsesds,
        &st.srmseuds, &st.sioads, &st.dmobsds, &st.dmprdds, &st.dbiasds, &st.derrds,
        &st.tmobsds, &st.tmprdds, &st.tbiasds, &st.terrds, &st.trmseds, &st.trmsesds,
        &st.trmseuds, &st.tioads, &st.qmobsds, &st.qmprdds, &st.qbiasds, &st.qerrds,
        &st.qrmseds, &st.qrmsesds, &st.qrmseuds, &st.qioads})
    a->resize(mxsite, mxday, 0.0f, "station statistics");
  st.allocated = true;
}

void dealloc_stat(StatFields& st) { st = StatFields{}; }

}  // namespace vz
