#include "model/sampling.h"

#include <cstddef>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/settings.h"
#include "model/model_source.h"
#include "stats/store.h"

namespace vz {

namespace {

// A stamp inside the period must address a slot of the store.
[[noreturn]] void refuse_stamp(Console& con, const ModelSource& source, int32_t stamp,
                               const char* why) {
  const std::string what = std::string(source.format()) + " hour stamp";
  con.write({what, stamp, why});
  refuse(what + " " + int_text(stamp) + " " + why + " in file: " + source.name());
}

}  // namespace

void getcalmet(Console& con, Warnings& warnings, Domain& domain, MetFields& met, const General& g,
               StatFields& st, const SitePositions& s, ModelSource& source) {
  if (s.ri.size() < g.nsite || s.rj.size() < g.nsite || s.rk.size() < g.nsite ||
      st.uprd.size1() < g.nsite)
    refuse("Site tables or store smaller than the number of sites");
  std::vector<SamplePoint> points;
  points.reserve(std::size_t(g.nsite > 0 ? g.nsite : 0));
  for (int n = 1; n <= g.nsite; ++n)
    points.push_back({s.ri(n) - 0.5f, s.rj(n) - 0.5f, int(s.rk(n))});
  source.begin_hours(con, warnings, g, domain, met, std::move(points));

  const std::string found = "Found " + std::string(source.format()) + " day/hour:";
  while (const ModelHour* h = source.next_hour(con)) {
    const int32_t stamp = h->stamp;
    const int32_t calday = (stamp / 100) % 1000;  // day of the year
    const int32_t calhr = stamp % 100;            // hour
    if (stamp < g.ibegdat) {
      con.write({"Met date ", stamp, " Before proc. date ", g.ibegdat});
      continue;
    }
    if (stamp > g.ienddat) break;  // the rest of the file is not read

    if (calhr < 0 || calhr > 23) refuse_stamp(con, source, stamp, "has an hour outside 0-23");
    const int32_t iday = calday - g.ibegday + 1;  // day index of the store, 1-based
    const int32_t ihr = calhr + 1;                // hour index of the store, 1-based
    if (iday < 1 || iday > st.idatime.size2() || ihr > st.idatime.size1())
      refuse_stamp(con, source, stamp, "lies outside the stored period");
    con.write({found, calday, calhr, iday, ihr});
    st.idatime(ihr, iday) = stamp;
    for (int n = 1; n <= g.nsite; ++n) {
      const std::size_t i = std::size_t(n - 1);
      st.uprd(n, ihr, iday) = h->u[i];
      st.vprd(n, ihr, iday) = h->v[i];
      st.tprd(n, ihr, iday) = h->t[i];
      st.qprd(n, ihr, iday) = h->q[i];
    }
  }
}

}  // namespace vz
