#include "model/sampling.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/settings.h"
#include "model/calmet/header.h"
#include "model/calmet/hour.h"
#include "model/domain.h"
#include "model/calmet/hour_scan.h"
#include "model/met_fields.h"
#include "model/calmet/records.h"
#include "stats/store.h"

namespace vz {

namespace {

// A stamp inside the period must address a slot of the store.
[[noreturn]] void refuse_stamp(Console& con, const CalmetFile& f, int32_t stamp, const char* why) {
  con.write({"CALMET hour stamp", stamp, why});
  refuse(std::string("CALMET hour stamp ") + int_text(stamp) + " " + why + " in file: " + f.name());
}

}  // namespace

void interp(bool /*ldot*/, float ri, float rj, int nx, int ny, const float* array,
            float& outval) {
  // Positions below 1 (or not numbers) truncate to an index below 1; those
  // beyond any grid must not reach the integer conversion.
  if (!(ri >= 1.0f && rj >= 1.0f && ri < 2.0e9f && rj < 2.0e9f)) {
    outval = kMissing;
    return;
  }
  const int ii = int(ri);  // column of the cell centre at or west of the point
  const int jj = int(rj);  // row of the cell centre at or south of the point
  if (ii < 1 || jj < 1 || int64_t(ii) > int64_t(nx) - 2 || int64_t(jj) > int64_t(ny) - 2) {
    outval = kMissing;
    return;
  }
  const float dx = ri - float(ii);  // fraction of the way to the next centre east
  const float dy = rj - float(jj);  // fraction of the way to the next centre north
  const std::size_t row = std::size_t(nx);
  const float* a0 = array + std::size_t(ii - 1) + row * std::size_t(jj - 1);  // a(ii, jj)
  const float* a1 = a0 + row;                                                  // a(ii, jj+1)
  const float cc1 = (a0[1] - a0[0]) * dx + a0[0];  // along the southern row
  const float cc2 = (a1[1] - a1[0]) * dx + a1[0];  // along the northern row
  outval = (cc2 - cc1) * dy + cc1;
}

void getcalmet(Console& con, Warnings& warnings, Domain& domain, MetFields& m, const General& g,
               StatFields& st, const SitePositions& s, CalmetFile& f, bool& lmm5eof) {
  bool lcalgrd = false;  // the hours carry face winds and temperatures
  int32_t npsta = 0;     // precipitation stations of the header, handed on unread
  int32_t nssta = 0;     // surface stations of the header, handed on unread
  readcalhdr(con, domain, f, lcalgrd, npsta, nssta);
  check_time_zone(warnings, f, g.itzon);

  if (s.ri.size() < g.nsite || s.rj.size() < g.nsite || s.rk.size() < g.nsite ||
      st.uprd.size1() < g.nsite)
    refuse("Site tables or store smaller than the number of sites");
  // Only the levels of the sites are read.
  m.levels_in_use.assign(std::size_t(std::max(domain.nz, 0)), false);
  for (int n = 1; n <= g.nsite; ++n) {
    const int kk = int(s.rk(n));
    if (kk >= 1 && kk <= domain.nz) m.levels_in_use[std::size_t(kk - 1)] = true;
  }
  // After the first hour the others are read side by side when every site
  // lies at level 1 (or outside the grid's levels) and there are threads.
  const int threads = reading_threads();
  bool level1_only = true;
  std::vector<SampleSite> places;
  for (int n = 1; n <= g.nsite; ++n) {
    const int kk = int(s.rk(n));
    if (kk >= 1 && kk <= domain.nz && kk != 1) level1_only = false;
    places.push_back({s.ri(n) - 0.5f, s.rj(n) - 0.5f, kk == 1});
  }
  std::vector<CalmetFile::Mark> marks;
  std::unique_ptr<HourScan> scan;
  int64_t scanned = 0;  // hours taken from the scan
  bool first_hour = true;

  bool lcaleof = false;  // readcalmet found the end of the data
  int32_t calyr = 0, calday = 0, calhr = 0;  // year, day of the year and hour of the hour read
  int64_t taken = -1;  // the scan's hour whose values were stored last, not yet released
  for (;;) {
    const SampledHour* sampled = nullptr;  // the hour from the scan, when it read it
    if (scan && taken >= 0) scan->done(taken);
    taken = -1;
    if (scan) {
      const SampledHour& h = scan->hour(scanned);
      if (h.kind == SampledHour::Kind::end_of_file) break;
      if (h.kind == SampledHour::Kind::values) {
        sampled = &h;
        calyr = h.stamp / 100000;
        calday = (h.stamp / 100) % 1000;
        calhr = h.stamp % 100;
      } else {
        // The hourly reader takes over where the hour starts, and meets what differs.
        f.seek(scan->offset_of(scanned));
        scan.reset();
      }
    }
    if (sampled == nullptr) {
      // The scan knows the older layout's hours only: files of the newer one
      // (other time words, winds-only hours, RMM and IPCODE by their labels)
      // are read hour by hour.
      const bool trace = first_hour && threads > 1 && level1_only && !f.layout().newer &&
                         !f.winds_only();
      if (trace) f.trace(&marks);
      readcalmet(con, domain, m, f, calyr, calday, calhr, lcaleof, lcalgrd, npsta, nssta);
      f.trace(nullptr);
      if (lcaleof) break;
      if (trace)
        scan = HourScan::start(f, marks, f.offset(), domain.nx, domain.ny,
                               domain.nz, lcalgrd, places, threads);
      first_hour = false;
    } else {
      taken = scanned++;  // released once its values are stored
    }
    const int32_t stamp = calyr * 100000 + calday * 100 + calhr;
    if (stamp < g.ibegdat) {
      con.write({"Met date ", stamp, " Before proc. date ", g.ibegdat});
      continue;
    }
    if (stamp > g.ienddat) break;  // the rest of the file is not read

    if (calhr < 0 || calhr > 23) refuse_stamp(con, f, stamp, "has an hour outside 0-23");
    const int32_t iday = calday - g.ibegday + 1;  // day index of the store, 1-based
    const int32_t ihr = calhr + 1;                // hour index of the store, 1-based
    if (iday < 1 || iday > st.idatime.size2() || ihr > st.idatime.size1())
      refuse_stamp(con, f, stamp, "lies outside the stored period");
    con.write({"Found CALMET day/hour:", calday, calhr, iday, ihr});
    st.idatime(ihr, iday) = stamp;

    if (sampled != nullptr) {
      for (int n = 1; n <= g.nsite; ++n) {
        st.uprd(n, ihr, iday) = sampled->u[std::size_t(n - 1)];
        st.vprd(n, ihr, iday) = sampled->v[std::size_t(n - 1)];
        st.tprd(n, ihr, iday) = sampled->t[std::size_t(n - 1)];
        st.qprd(n, ihr, iday) = sampled->q[std::size_t(n - 1)];
      }
      continue;
    }
    const int nx = domain.nx, ny = domain.ny, nz = domain.nz;
    for (int n = 1; n <= g.nsite; ++n) {
      const float ric = s.ri(n) - 0.5f;  // cell-centre column of site n
      const float rjc = s.rj(n) - 0.5f;  // cell-centre row of site n
      const int kk = int(s.rk(n));       // level of site n
      float u = kMissing, v = kMissing, t = kMissing, q = kMissing;
      if (kk >= 1 && kk <= nz) {
        interp(false, ric, rjc, nx, ny, m.uwind.column(1, kk), u);
        interp(false, ric, rjc, nx, ny, m.vwind.column(1, kk), v);
        interp(false, ric, rjc, nx, ny, m.tempk.column(1, kk), t);
        interp(false, ric, rjc, nx, ny, m.wvap.column(1, kk), q);
      }
      st.uprd(n, ihr, iday) = u;
      st.vprd(n, ihr, iday) = v;
      st.tprd(n, ihr, iday) = t;
      st.qprd(n, ihr, iday) = q;
    }
  }
  lmm5eof = true;
}

}  // namespace vz
