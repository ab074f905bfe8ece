#pragma once
// The store of paired observed/predicted values, model hour stamps and every
// statistic: site fastest, then hour, then day.
#include <cstdint>

#include "core/array.h"
#include "core/missing.h"

namespace vz {

struct StatFields {
  Array2<int32_t> idatime;  // (hour, day)

  // (site, hour, day)
  Array3<float> uobs, vobs, tobs, qobs;
  Array3<float> uprd, vprd, tprd, qprd;

  // hourly, (hour, day)
  Array2<float> smobs, smprd, sbias, srmse, srmses, srmseu, sioa;
  Array2<float> dmobs, dmprd, dbias;
  Array2<float> tmobs, tmprd, tbias, trmse, trmses, trmseu, tioa;
  Array2<float> qmobs, qmprd, qbias, qrmse, qrmses, qrmseu, qioa;

  // daily, (day)
  Array1<float> smobsd, smprdd, sbiasd, serrd, srmsed, srmsesd, srmseud, sioad;
  Array1<float> dmobsd, dmprdd, dbiasd, derrd;
  Array1<float> tmobsd, tmprdd, tbiasd, terrd, trmsed, trmsesd, trmseud, tioad;
  Array1<float> qmobsd, qmprdd, qbiasd, qerrd, qrmsed, qrmsesd, qrmseud, qioad;

  // daily per station, (site, day)
  Array2<float> smobsds, smprdds, sbiasds, serrds, srmseds, srmsesds, srmseuds, sioads;
  Array2<float> dmobsds, dmprdds, dbiasds, derrds;
  Array2<float> tmobsds, tmprdds, tbiasds, terrds, trmseds, trmsesds, trmseuds, tioads;
  Array2<float> qmobsds, qmprdds, qbiasds, qerrds, qrmseds, qrmsesds, qrmseuds, qioads;

  bool allocated = false;
};

// Creates every array; idatime is -999, the paired arrays and the hourly means
// are `missing`; the other statistics are left for the statistics pass (zero).
void alloc_stat(StatFields& st, int mxsite, int mxhr, int mxday, float missing);
void dealloc_stat(StatFields& st);

}  // namespace vz
