#include "model/calmet/header.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/failure.h"
#include "core/fields.h"
#include "core/format.h"
#include "core/tidy_text.h"
#include "core/warnings.h"
#include "model/grid.h"
#include "model/projection.h"
#include "model/calmet/records.h"
#include "model/transverse_mercator.h"

namespace vz {

namespace {

// The dataset record, the comments and the grid record, into raw
// (kMaxGridBytes). Comment texts are not used: each record is skipped, of any
// length (some writers make them shorter than the model's 132 bytes).
GridRecord read_up_to_grid_record(CalmetFile& f, unsigned char* raw) {
  read_dataset_record(f);
  unsigned char w[4];
  read_or_fail(f, w, 4, header_part(f, "the CALMET comment count record"));
  const int32_t ncom = le_i32(w);  // number of comment records
  for (int32_t i = 0; i < ncom; ++i) {
    const CalmetFile::Status st = f.skip();
    if (st != CalmetFile::Status::ok) fail_read(f, st, header_part(f, "a CALMET comment record"));
  }
  return read_grid_record(f, raw);
}

bool sizes_positive(int32_t nx, int32_t ny, int32_t nz) { return nx > 0 && ny > 0 && nz > 0; }

bool sizes_too_large(int32_t nx, int32_t ny, int32_t nz) {
  return int64_t(nx) * int64_t(ny) > kMaxGridCells ||
         int64_t(nx) * int64_t(ny) * int64_t(nz) > kMaxGridCells;
}

// Sizes that every later array and record length is computed from: refused
// rather than trusted.
void check_grid_sizes(Console& con, const std::string& file, int32_t nx, int32_t ny, int32_t nz) {
  if (!sizes_positive(nx, ny, nz)) {
    con.write({"CALMET grid sizes must be positive; NX,NY,NZ:", nx, ny, nz});
    refuse("CALMET grid with a size of 0 or less in file: " + file);
  }
  if (sizes_too_large(nx, ny, nz)) {
    con.write({"CALMET grid too large; NX,NY,NZ:", nx, ny, nz});
    refuse("CALMET grid too large in file: " + file);
  }
}

// Whether a projection code names UTM: its first three characters are "UTM",
// as only the first three are compared for "LCC".
bool is_utm_code(const std::array<char, 8>& pmapm) {
  return std::string_view(pmapm.data(), 3) == "UTM";
}

std::string float_text(float v) {
  std::string s;
  put_shortest(s, v);
  return s;
}

// The model field store is sized from the first file, and the stations are
// placed on its grid: every later file must have the same sizes, and the same
// spacing, origin and projection, or its values would be read at the wrong
// places.
void check_same_grid(Console& con, const Domain& d, const CalmetFile& f, const GridRecord& g) {
  if (d.nx == 0 && d.ny == 0 && d.nz == 0) return;  // no grid set up yet
  if (g.nx != d.nx || g.ny != d.ny || g.nz != d.nz) {
    con.write({"CALMET grid NX,NY,NZ:", g.nx, g.ny, g.nz});
    con.write({"differs from the run's grid:", d.nx, d.ny, d.nz});
    refuse("CALMET file grid differs from the first file's: " + f.name());
  }
  if (d.grid_file.empty()) return;  // a grid not set up from a file: its sizes are all it has
  const auto differs = [&](const char* field, const std::string& here, const std::string& first) {
    refuse("CALMET file " + f.name() + " places stations on another grid than the first model "
           "file " + d.grid_file + ": its " + field + " is " + here + ", the first file's " +
           first);
  };
  const auto compare = [&](const char* field, float here, float first, const char* unit) {
    // Compared as stored: the same writer gives the same bits.
    if (here != first) differs(field, float_text(here) + unit, float_text(first) + unit);
  };
  const bool utm = is_utm_code(g.pmapm);
  if (utm != (d.projection == MapProjection::utm))
    differs("map projection (PMAP)", utm ? "UTM" : "Lambert conformal",
            utm ? "Lambert conformal" : "UTM");
  compare("grid spacing (DGRID)", g.dgrid, d.spacing_m, " m");
  compare("x origin (XORIGR)", g.xorg, d.x0_m, " m");
  compare("y origin (YORIGR)", g.yorg, d.y0_m, " m");
  if (utm) {
    if (g.iutmznm != d.utm_zone)
      differs("UTM zone (IUTMZN)", int_text(g.iutmznm), int_text(d.utm_zone));
    if ((g.utmhemm[0] == 'S') != d.utm_south)
      differs("UTM hemisphere (UTMHEM)", d.utm_south ? "N" : "S", d.utm_south ? "S" : "N");
    return;
  }
  compare("latitude of the projection origin (RNLAT0)", g.clat, d.clat, " degrees");
  compare("longitude of the projection origin (RELON0)", g.clon, d.clon, " degrees");
  compare("first true latitude (XLAT1)", g.tlat1, d.tlat1, " degrees");
  compare("second true latitude (XLAT2)", g.tlat2, d.tlat2, " degrees");
}

// Label, then (with_int) one int32 that is not used.
void labelled(Console& con, CalmetFile& f, std::string_view want, bool with_int) {
  char rec[12];
  const CalmetFile::Status st = f.read(rec, with_int ? 12 : 8);
  if (st != CalmetFile::Status::ok)
    fail_read(f, st, header_part(f, "the CALMET record " + std::string(want)));
  check_label(con, f, rec, want);
}

// A labelled record of count floats after its time words: the values are
// peeked at when the record holds them all (else there are none), and the
// record is then read as labelled reads it, so that a file reads and fails
// as it does without the values.
void labelled_values(Console& con, CalmetFile& f, std::string_view want, int32_t count,
                     std::vector<float>& values) {
  values.clear();
  const std::size_t head = 8 + 4 * std::size_t(f.layout().time_words);
  // A count beyond any surface network, or beyond the file, is no list and
  // asks for no memory.
  constexpr int32_t kMostListed = 100000;
  if (count > 0 && count <= kMostListed && int64_t(count) * 4 <= f.size() - f.offset()) {
    std::vector<unsigned char> raw(head + 4 * std::size_t(count));
    if (f.peek(raw.data(), raw.size()) == CalmetFile::Status::ok) {
      values.resize(std::size_t(count));
      for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = le_f32(raw.data() + head + 4 * k);
    }
  }
  labelled(con, f, want, false);
}

// A UTM grid needs a zone the projection knows and a hemisphere; refused
// after the echo, as grid sizes are.
void check_utm(Console& con, const GridSetup& s) {
  const Domain& d = s.domain;
  if (!utm_zone_valid(d.utm_zone)) {
    con.write({"CALMET UTM zone must be 1 to 60; zone:", d.utm_zone});
    refuse("CALMET UTM grid with a zone outside 1 to 60 in file: " + s.file);
  }
  const char hemisphere = s.utmhemm[0];
  if (hemisphere != 'N' && hemisphere != 'S') {
    con.write({"CALMET UTM hemisphere must be N or S; hemisphere: ",
               std::string_view(s.utmhemm.data(), s.utmhemm.size())});
    refuse("CALMET UTM grid with a hemisphere other than N or S in file: " + s.file);
  }
}

}  // namespace

void readcalhdr(Console& con, Domain& domain, CalmetFile& f, bool& lcalgrd,
                ListedStations* listed) {
  unsigned char raw[kMaxGridBytes];
  const GridRecord g = read_up_to_grid_record(f, raw);
  check_grid_sizes(con, f.name(), g.nx, g.ny, g.nz);
  check_same_grid(con, domain, f, g);
  domain.nx = g.nx;
  domain.ny = g.ny;
  domain.nz = g.nz;
  skip_or_fail(f, header_part(f, "the record after the CALMET grid record"));

  if (listed) *listed = {};
  if (g.nssta > 0 && listed) {
    labelled_values(con, f, "XSSTA   ", g.nssta, listed->x);
    labelled_values(con, f, "YSSTA   ", g.nssta, listed->y);
    if (listed->x.size() != listed->y.size()) *listed = {};
  } else if (g.nssta > 0) {
    labelled(con, f, "XSSTA   ", false);
    labelled(con, f, "YSSTA   ", false);
  }
  if (g.nusta > 0) {
    labelled(con, f, "XUSTA   ", false);
    labelled(con, f, "YUSTA   ", false);
  }
  if (g.npsta > 0) {
    labelled(con, f, "XPSTA   ", false);
    labelled(con, f, "YPSTA   ", false);
  }
  labelled(con, f, "Z0      ", true);
  labelled(con, f, "ILANDU  ", false);
  labelled(con, f, "ELEV    ", true);
  labelled(con, f, "XLAI    ", false);
  if (g.nssta > 0) labelled(con, f, "NEARS   ", false);

  lcalgrd = g.lcalgrd;
  const bool newer = f.layout().newer;
  std::string_view zone(g.axtz.data(), g.axtz.size());
  while (!zone.empty() && (zone.back() == ' ' || zone.back() == '\0')) zone.remove_suffix(1);
  f.set_header_facts(newer && g.irtype == 0, newer ? zone : std::string_view());
}

bool zone_minutes(std::string_view t, int32_t& minutes) {
  if (t.size() != 8 || t.substr(0, 3) != "UTC") return false;
  const char sign = t[3];
  if (sign != '+' && sign != '-' && sign != ' ') return false;
  for (std::size_t i = 4; i < 8; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  const int32_t hh = (t[4] - '0') * 10 + (t[5] - '0');
  const int32_t mm = (t[6] - '0') * 10 + (t[7] - '0');
  if (mm > 59) return false;
  minutes = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
  return true;
}

void check_time_zone(Warnings& warnings, const CalmetFile& f, int32_t itzon) {
  if (!f.layout().newer) return;
  const std::string& zone = f.time_zone();
  int32_t minutes = 0;
  if (zone_minutes(zone, minutes) && int64_t(minutes) == int64_t(itzon) * 60) return;
  std::string shown;
  for (char c : zone) shown += (c >= ' ' && c <= '~') ? c : '?';
  std::string text = "CALMET file " + f.name() + " states the time zone ";
  text += shown.empty() ? std::string("(none)") : "\"" + shown + "\"";
  text += ", the control file the time zone " + int_text(itzon) +
          "; the model hours are taken as the control file's local time";
  warnings.warn(kWarnModelTimeZone, text);
}

GridSetup grid_calmet(CalmetFile& f) {
  GridSetup s;
  s.file = f.name();
  const GridRecord g = read_up_to_grid_record(f, s.raw.data());
  s.layout = &f.layout();
  s.pmapm = g.pmapm;
  s.datumm = g.datumm;
  s.utmhemm = g.utmhemm;

  Domain& d = s.domain;
  d.grid_file = f.name();
  d.nx = g.nx;
  d.ny = g.ny;
  d.nz = g.nz;
  if (!sizes_positive(g.nx, g.ny, g.nz) || sizes_too_large(g.nx, g.ny, g.nz)) return s;
  d.clat = g.clat;
  d.clon = g.clon;
  d.tlat1 = g.tlat1;
  d.tlat2 = g.tlat2;
  d.cone_factor = cone_factor(d.tlat1, d.tlat2);

  f.rewind();

  if (is_utm_code(g.pmapm)) {
    d.projection = MapProjection::utm;
    d.utm_zone = g.iutmznm;
    d.utm_south = g.utmhemm[0] == 'S';
  }
  d.x0_m = g.xorg;
  d.y0_m = g.yorg;
  d.spacing_m = g.dgrid;
  d.deltax = g.dgrid * 0.001f;
  d.x0mm5 = g.xorg * 0.001f;
  d.y0mm5 = g.yorg * 0.001f;
  d.xfmm5 = d.x0mm5 + float(d.nx - 1) * d.deltax;
  d.yfmm5 = d.y0mm5 + float(d.ny - 1) * d.deltax;
  return s;
}

void report_grid(Console& con, const GridSetup& s) {
  const Domain& d = s.domain;
  con.write({"VORN domain Definition Record "});
  con.write(grid_echo_items(*s.layout, s.raw.data()));
  check_grid_sizes(con, s.file, d.nx, d.ny, d.nz);

  const std::string_view pmapm(s.pmapm.data(), s.pmapm.size());
  if (d.projection == MapProjection::utm) check_utm(con, s);
  if (pmapm.substr(0, 3) != "LCC" && d.projection != MapProjection::utm) {
    con.write({"This program only supports CALMET files with ",
               "a LCC (Lambert Conformal) projection "});
    con.write({"The input file has a ", pmapm, " projection "});
  }

  write_grid_parameters(con, d, "CALMET");
  if (d.projection == MapProjection::utm) {
    std::string line = "    UTM zone, N/S:";
    put_int(line, d.utm_zone, 10);
    put_right(line, d.utm_south ? "S" : "N", 10);
    const std::string_view datum(s.datumm.data(), s.datumm.size());
    line += "  datum ";
    line += datum.substr(0, std::size_t(istrln(datum)));
    con.line(line);
  }
}

}  // namespace vz
