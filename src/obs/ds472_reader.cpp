#include "obs/ds472_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "obs/local_time.h"
#include "obs/sites.h"
#include "obs/wind.h"
#include "stats/store.h"
#include "core/fields.h"
#include "core/text_file.h"

namespace vz {

namespace {

constexpr std::size_t kLineWidth = 512;
constexpr int32_t kMissingCode = 999;
constexpr int kNumValues = 38;
// Widths of tdlval(1..38), which follow the identifier from column 15 on.
constexpr int kWidths[kNumValues] = {2, 7, 8, 4, 3, 3, 3, 3, 3, 6, 3, 3, 3, 5, 4, 2, 3, 2, 3,
                                     2, 3, 2, 3, 2, 3, 2, 3, 5, 5, 5, 5, 3, 3, 3, 3, 5, 4, 5};

struct Report {
  int32_t year = 0, month = 0, day = 0, hour = 0;
  char id[4] = {' ', ' ', ' ', ' '};
  int32_t tdlval[kNumValues + 1] = {};  // 1-based
  std::string_view ident() const { return std::string_view(id, 4); }
};

// Every field of columns 1-150 must read, used or not.
bool parse(std::string_view line, Report& r) {
  if (!read_int_field(line, 1, 4, r.year) || !read_int_field(line, 5, 2, r.month) ||
      !read_int_field(line, 7, 2, r.day) || !read_int_field(line, 9, 2, r.hour))
    return false;
  for (int c = 0; c < 4; ++c) r.id[c] = std::size_t(10 + c) < line.size() ? line[10 + c] : ' ';
  int col = 15;
  for (int k = 1; k <= kNumValues; ++k) {
    if (!read_int_field(line, col, kWidths[k - 1], r.tdlval[k])) return false;
    col += kWidths[k - 1];
  }
  return true;
}

float fahrenheit_to_celsius(int32_t f) { return float(f - 32) * 0.5555556f; }

// Saturation vapour pressure over water, hPa (Tetens).
float saturation_pressure(float c) {
  return 6.1078f * std::pow(10.0f, 7.5f * c / (c + 237.5f));
}

}  // namespace

void readtdl(Run& run, TextFile& reportfile) {
  const General& g = run.general;
  StatFields& st = run.stat;
  const NameIndex known = index_names(run.sites.namsit, g.nsite);
  const float dpr = deg_per_rad();
  long recno = 0;
  Report r;
  std::string_view raw;
  while (reportfile.next(raw) == TextFile::Status::ok) {
    ++recno;
    const std::string_view line = raw.substr(0, std::min(kLineWidth, raw.size()));
    if (!parse(line, r)) {
      run.con.write({"Error Reading DS472 File "});
      run.con.write({" At record number ", int32_t(recno)});
      run.con.write({fixed_text(line, kLineWidth)});
      stop_plain();
    }

    const ObsTime t = obs_local_time(r.year, r.month, r.day, r.hour, g.itzon);
    if (t.stamp < g.ibegdat || t.stamp > g.ienddat) continue;
    const int site = known.find(r.ident());
    if (site == 0) continue;
    const int32_t ihr = t.hour + 1;
    const int32_t iday = t.day - g.ibegday + 1;
    if (t.stamp == g.ibegdat)
      run.con.write({"Processing data for ", fixed_text(r.ident(), 15), int32_t(site), ihr, iday});
    // The period's stamps keep both indices in range; a Run whose records
    // disagree with each other must still not write outside the store.
    if (site > st.tobs.size1() || ihr < 1 || ihr > st.tobs.size2() || iday < 1 ||
        iday > st.tobs.size3())
      continue;

    const int32_t* v = r.tdlval;
    if (v[5] != kMissingCode) st.tobs(site, ihr, iday) = fahrenheit_to_celsius(v[5]) + 273.15f;
    if (v[5] != kMissingCode && v[6] != kMissingCode) {
      const float tc = fahrenheit_to_celsius(v[5]);
      const float td = fahrenheit_to_celsius(v[6]);
      st.qobs(site, ihr, iday) = saturation_pressure(td) * 100.0f / saturation_pressure(tc);
    }
    if (v[11] != kMissingCode && v[11] <= 360 && v[12] != kMissingCode && v[11] != 0 &&
        v[12] != 0) {
      const float dir = float(v[11]);
      const float speed = float(v[12]);
      const float angle = grid_direction(dir, run.sites.ylonlist(site), run.domain) / dpr;
      st.uobs(site, ihr, iday) = -(std::sin(angle) * speed * 0.5144f);
      st.vobs(site, ihr, iday) = -(std::cos(angle) * speed * 0.5144f);
    }
  }
  reportfile.close();
}

}  // namespace vz
