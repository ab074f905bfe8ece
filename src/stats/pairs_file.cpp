#include "stats/pairs_file.h"

#include "core/missing.h"
#include <string>

#include "core/calendar.h"
#include "app/run.h"
#include "core/format.h"

namespace vz {

namespace {

constexpr std::string_view kTitles =
    " mo/dy,hr,Station        ,"
    "x(Grid)   ,y(Grid)   ,"
    "U-obs(mps),V-obs(mps),U-prd(mps),"
    "V-prd(mps),T-obs(K)  ,T-prd(K)  ,"
    "RH-obs(%) ,RH-prd(%),";

constexpr std::size_t kNameLen = 15;

void put_value(std::string& rec, float v) {
  put_fixed(rec, v, 10, 2);
  rec.push_back(',');
}
}  // namespace

void write_pairs(const Run& run, TextSink& out, std::string_view note, float progver,
                 int32_t proglev) {
  std::string rec = report_header(note, progver, proglev);
  rec.push_back('\n');
  out.write(rec);
  rec.assign(kTitles);
  rec.push_back('\n');
  out.write(rec);

  const StatFields& st = run.stat;
  const SiteFields& sites = run.sites;
  const int nsite = run.general.nsite;
  const int nday = run.general.nday;
  const int mxhr = run.general.mxhr;
  for (int d = 1; d <= nday; ++d) {
    for (int h = 1; h <= mxhr; ++h) {
      const int32_t stamp = st.idatime(h, d);
      if (stamp == kMissingStamp) continue;
      const int32_t year = stamp_year(stamp);
      const int32_t hour = stamp_hour(stamp);
      const int32_t mmdd = caldate(year, stamp_day(stamp));
      for (int n = 1; n <= nsite; ++n) {
        const float uo = st.uobs(n, h, d), vo = st.vobs(n, h, d);
        const float to = st.tobs(n, h, d), qo = st.qobs(n, h, d);
        // Only the observations decide; a missing prediction is listed as such.
        if (uo == kMissing || vo == kMissing || to == kMissing || qo == kMissing) continue;
        rec.clear();
        rec.push_back(' ');
        put_int(rec, mmdd / 100, 2, 2);
        rec.push_back('/');
        put_int(rec, mmdd % 100, 2, 2);
        rec.push_back(',');
        put_int(rec, hour, 2, 2);
        rec.push_back(',');
        const std::string& name = sites.namsit(n);
        const std::size_t len = name.size() < kNameLen ? name.size() : kNameLen;
        rec.append(name, 0, len);
        rec.append(kNameLen - len, ' ');
        rec.push_back(',');
        put_value(rec, sites.ri(n));
        put_value(rec, sites.rj(n));
        put_value(rec, uo);
        put_value(rec, vo);
        put_value(rec, st.uprd(n, h, d));
        put_value(rec, st.vprd(n, h, d));
        put_value(rec, to);
        put_value(rec, st.tprd(n, h, d));
        put_value(rec, qo);
        put_value(rec, st.qprd(n, h, d));
        rec.push_back('\n');
        out.write(rec);
      }
    }
  }
}

}  // namespace vz
