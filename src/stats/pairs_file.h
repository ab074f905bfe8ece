#pragma once
// The optional listing of every observed/predicted pair.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/array.h"
#include "core/text_sink.h"
#include "core/settings.h"
#include "stats/store.h"

namespace vz {

// The site tables the pairs file reads, 1-based by site, filled by the
// observation readers. The statistics sit below the site list, so they see
// only these columns of it.
struct PairSites {
  const Array1<std::string>& namsit;  // site names, 15 characters (a longer one is cut)
  const Array1<float>& ri;            // fractional grid column of the site
  const Array1<float>& rj;            // fractional grid row of the site
};

// Header line, column titles, then one record per (day, hour, site) slot that
// has a model hour and all four observations. The note, version and level only
// make the header line.
void write_pairs(const General& general, const StatFields& st, const PairSites& sites,
                 TextSink& out, std::string_view note, float progver, int32_t proglev);

}  // namespace vz
