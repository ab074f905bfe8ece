#pragma once
// A run with a store of nsite stations and nday days, every value missing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/run.h"
#include "stats/store.h"

namespace vztest {

class SmallRun : public ::testing::Test {
 protected:
  std::ostringstream log;
  vz::Run run{log};

  void make(int nsite, int nday) {
    run.general.nsite = nsite;
    run.general.nday = nday;
    run.general.mxhr = 24;
    vz::alloc_stat(run.stat, nsite, 24, nday, -999.0f);
    run.sites.namsit.resize(nsite, std::string(15, ' '));
    run.sites.ri.resize(nsite, 0.0f);
    run.sites.rj.resize(nsite, 0.0f);
  }
};

}  // namespace vztest
