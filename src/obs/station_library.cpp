#include "obs/station_library.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/fields.h"
#include "obs/grid_position.h"
#include "obs/ingest.h"
#include "obs/plausibility.h"

namespace vz {

namespace {

struct StationRecord {
  std::string id;  // 4 characters
  float lat = 0.0f, lon = 0.0f;  // degrees north and east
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

// One pass over the station file. The counting pass only counts the stations
// it would keep in nsite, and says which listed stations lie off the grid; the
// filling pass adds them to the table.
struct StationPass {
  Console& con;
  General& general;
  const Domain& domain;
  SiteFields& sites;
  const NameIndex& requested;
  bool filling;
  NameIndex* found = nullptr;  // when set, receives the listed names the file holds

  void keep(const StationRecord& rec, const GridPos& p, const std::string& file) {
    if (filling)
      append_site(con, general, sites, rec.id, p, rec.lat, rec.lon, file);
    else
      general.nsite += 1;
  }

  void read(TextFile& f) {
    // A kept station lies no further out than column nx - 1 and row ny - 1.
    const float last_column = float(domain.nx - 1), last_row = float(domain.ny - 1);
    const GridPlacement place(domain);
    StationRecord rec;
    while (next_station(f, rec)) {
      if (!stations_listed(general)) {
        const GridPos p = place.at(rec.lat, rec.lon);
        if (inside_box(general, p) && p.ri <= last_column && p.rj <= last_row) keep(rec, p, f.name());
        continue;
      }
      const std::vector<int>& requests = requested.positions(rec.id);
      if (requests.empty()) continue;
      if (found != nullptr && found->find(rec.id) == 0) found->add(rec.id, requests.front());
      const GridPos p = place.at(rec.lat, rec.lon);
      const bool on_grid =
          1.0f <= p.ri && p.ri <= last_column && 1.0f <= p.rj && p.rj <= last_row;
      // A station requested several times is handled once per request.
      for (int n : requests) {
        if (on_grid) {
          keep(rec, p, f.name());
        } else if (!filling) {
          const std::string name = fixed_text(sites.insite[std::size_t(n - 1)], 15);
          con.write({"User specified station ", name});
          con.write({"at i,j ", p.ri, p.rj});
          con.write(
              {" Is outside domain bounds of ", int32_t(1), domain.nx, int32_t(1), domain.ny});
          con.write({"Station will not be used"});
          con.write(std::initializer_list<Item>{});
        }
      }
    }
  }
};

}  // namespace

void readstatlib(Console& con, Warnings& warnings, General& general, const Domain& domain,
                 SiteFields& sites, StatFields& stat, TextFile& stationfile) {
  const NameIndex requested = requested_names(general, sites);

  general.nsite = 0;
  NameIndex found;
  StationPass{con, general, domain, sites, requested, false, &found}.read(stationfile);
  warn_unseen_listed(warnings, general, sites, found,
                     "is not in the station file " + stationfile.name() +
                         " (identifiers are columns 1-4 and match case-sensitively)");
  con.write({"Station Scan found ", general.nsite, " stations "});

  alloc_site(sites, general.nsite);
  alloc_stat(stat, general.nsite, general.mxhr, general.nday, kMissing);

  stationfile.rewind();
  general.nsite = 0;
  StationPass{con, general, domain, sites, requested, true}.read(stationfile);
}

}  // namespace vz
