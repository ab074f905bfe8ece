#pragma once
// The run context: the records every stage reads and fills, passed by reference.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "control/text.h"
#include "model/met_fields.h"
#include "obs/sites.h"
#include "stats/store.h"

namespace vz {

inline constexpr float kProgver = 1.1f;
inline constexpr int32_t kProglev = 20100226;

struct General {
  int32_t iyear = 0;
  int32_t ibegday = 0;  // month*100+day after the begin line, day of the year afterwards
  int32_t ibegdat = 0, ienddat = 0;
  int32_t itzon = 0;
  int32_t nday = 0, nhr = 0;
  int32_t ninsite = 0;
  int32_t nsite = 0;
  float xbeg = 0, xend = 0, ybeg = 0, yend = 0;
  int32_t ibeg = 0, iend = 0, jbeg = 0, jend = 0;
  int32_t mxhr = 24;
};

struct Domain {
  int32_t nx = 0, ny = 0, nz = 0;
  float clat = 0, clon = 0, tlat1 = 0, tlat2 = 0;
  float x0mm5 = 0, y0mm5 = 0, deltax = 0;
  float cone_factor = 0;
  float xfmm5 = 0, yfmm5 = 0;
};

struct Logicals {
  bool llcp = false, lpol = false;
};

struct Run {
  explicit Run(std::ostream& console = std::cout) : con(console) {}
  Console con;
  General general;
  Domain domain;
  Logicals logicals;
  SiteFields sites;
  StatFields stat;
  MetFields met;
};

}  // namespace vz
