#pragma once
// The run's list of observation sites.
#include <string>
#include <string_view>
#include <vector>

#include "stats/array.h"

namespace vz {

struct SiteFields {
  std::vector<std::string> insite;  // requested names, 15 characters each
  Array1<std::string> namsit;       // 15 characters each
  Array1<float> ri, rj, rk, ylonlist, xlatlist;
};

void alloc_site(SiteFields& s, int count);
void dealloc_site(SiteFields& s);

// Smallest i in 1..nlist with list(i) equal to str (blank-padded), else 0.
int isearch15(const std::vector<std::string>& list, int nlist, std::string_view str);
int isearch15(const Array1<std::string>& list, int nlist, std::string_view str);

}  // namespace vz
