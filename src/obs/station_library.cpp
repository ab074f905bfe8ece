#include "obs/station_library.h"

#include <string>
#include <string_view>

#include "core/failure.h"
#include "obs/grid_position.h"
#include "obs/sites.h"
#include "stats/store.h"
#include "core/fields.h"
#include "core/console.h"
#include "core/text_file.h"

namespace vz {

namespace {

struct StationRecord {
  std::string id;  // 4 characters
  float lat = 0.0f, lon = 0.0f;
};

// False at the end of the file, on a line that cannot be read and on a record
// whose numbers do not read: each of them ends the pass.
bool next_station(TextFile& f, StationRecord& rec) {
  std::string_view line;
  if (f.next(line) != TextFile::Status::ok) return false;
  float lat = 0.0f, lon = 0.0f;
  if (!read_real_field(line, 57, 7, 4, lat)) return false;
  if (!read_real_field(line, 66, 8, 4, lon)) return false;
  rec.id = char_field(line, 1, 4);
  if (char_field(line, 56, 1) == "S") lat = -lat;
  if (char_field(line, 65, 1) == "W") lon = -lon;
  rec.lat = lat;
  rec.lon = lon;
  return true;
}

void append_station(Run& run, const StationRecord& rec, const GridPos& p) {
  General& g = run.general;
  SiteFields& s = run.sites;
  if (g.nsite >= s.namsit.size()) {
    // Only a station file that changes between the two passes gets here.
    run.con.write({"Number of sites exceeds internal dimensions"});
    run.con.write({"Sites read: ", int32_t(g.nsite + 1)});
    run.con.write({"Dimension: ", int32_t(s.namsit.size())});
    stop_plain();
  }
  g.nsite += 1;
  const int n = g.nsite;
  s.rj(n) = p.rj;
  s.ri(n) = p.ri;
  s.rk(n) = 1.0f;
  s.namsit(n) = fixed_text(rec.id, 15);
  s.ylonlist(n) = rec.lon;
  s.xlatlist(n) = rec.lat;
}

// One pass over the station file; counting when fill is false.
void station_pass(Run& run, TextFile& f, const NameIndex& requested, bool fill) {
  const General& g = run.general;
  const Domain& d = run.domain;
  const float imax = float(d.nx - 1), jmax = float(d.ny - 1);
  const GridPlacement place(d);
  StationRecord rec;
  while (next_station(f, rec)) {
    if (g.ninsite > 0) {
      const std::vector<int>& names = requested.positions(rec.id);
      if (names.empty()) continue;
      const GridPos p = place.at(rec.lat, rec.lon);
      const bool on_grid = 1.0f <= p.ri && p.ri <= imax && 1.0f <= p.rj && p.rj <= jmax;
      // A station requested several times is handled once per request.
      for (int n : names) {
        if (on_grid) {
          if (fill)
            append_station(run, rec, p);
          else
            run.general.nsite += 1;
        } else if (!fill) {
          const std::string name = fixed_text(run.sites.insite[std::size_t(n - 1)], 15);
          run.con.write({"User specified station ", name});
          run.con.write({"at i,j ", p.ri, p.rj});
          run.con.write({" Is outside domain bounds of ", int32_t(1), d.nx, int32_t(1), d.ny});
          run.con.write({"Station will not be used"});
          run.con.write(std::initializer_list<Item>{});
        }
      }
    } else {
      const GridPos p = place.at(rec.lat, rec.lon);
      const bool inside = float(g.ibeg) <= p.ri && p.ri <= float(g.iend) &&
                          float(g.jbeg) <= p.rj && p.rj <= float(g.jend) && p.ri <= imax &&
                          p.rj <= jmax;
      if (!inside) continue;
      if (fill)
        append_station(run, rec, p);
      else
        run.general.nsite += 1;
    }
  }
}

}  // namespace

void readstatlib(Run& run, TextFile& stationfile) {
  General& g = run.general;
  const NameIndex requested =
      g.ninsite > 0 ? index_names(run.sites.insite, g.ninsite) : NameIndex();

  g.nsite = 0;
  station_pass(run, stationfile, requested, false);
  run.con.write({"Station Scan found ", g.nsite, " stations "});

  alloc_site(run.sites, g.nsite);
  alloc_stat(run.stat, g.nsite, g.mxhr, g.nday, kMissing);

  stationfile.rewind();
  g.nsite = 0;
  station_pass(run, stationfile, requested, true);
}

}  // namespace vz
