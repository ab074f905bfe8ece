/*
 * Takes the header of a CALMET file in two passes over the same records. grid_calmet reads as far
 * as the run-control record, echoes it, fills run.domain and, unless ninsite is positive, the
 * index box in run.general, then rewinds. readcalhdr starts again at the dataset record, compares
 * the sizes with run.domain and checks the labels of the records that follow, leaving the file at
 * its first hour. In both, read_dataset_record has to come first, because it fixes the layout by
 * which read_grid_record decodes.
 */
#include "model/calmet_header.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/run.h"
#include "core/failure.h"
#include "core/format.h"
#include "model/calmet_layout.h"
#include "model/projection.h"
#include "model/records.h"

namespace vz {

namespace {

int32_t read_ncom(CalmetFile& f) {
  unsigned char w[4];
  read_or_fail(f, w, 4, "the CALMET comment count record");
  return le_i32(w);
}

// Sizes that every later array and record length is computed from: refused
// here rather than trusted.
void check_grid_sizes(Run& run, const CalmetFile& f, const GridRecord& g) {
  if (g.nx <= 0 || g.ny <= 0 || g.nz <= 0) {
    run.con.write({"CALMET grid sizes must be positive; NX,NY,NZ:", g.nx, g.ny, g.nz});
    refuse("CALMET grid with a size of 0 or less in file: " + f.name());
  }
  // The first test bounds nx*ny before nz multiplies it: two int32 factors always fit in 64 bits,
  // three may not.
  if (int64_t(g.nx) * int64_t(g.ny) > kMaxGridCells ||
      int64_t(g.nx) * int64_t(g.ny) * int64_t(g.nz) > kMaxGridCells) {
    run.con.write({"CALMET grid too large; NX,NY,NZ:", g.nx, g.ny, g.nz});
    refuse("CALMET grid too large in file: " + f.name());
  }
}

// The model field store is sized from the first file: every later file must
// have the same grid.
void check_same_grid(Run& run, const CalmetFile& f, const GridRecord& g) {
  const Domain& d = run.domain;
  if (d.nx == 0 && d.ny == 0 && d.nz == 0) return;  // no grid set up yet
  if (g.nx == d.nx && g.ny == d.ny && g.nz == d.nz) return;
  run.con.write({"CALMET grid NX,NY,NZ:", g.nx, g.ny, g.nz});
  run.con.write({"differs from the run's grid:", d.nx, d.ny, d.nz});
  refuse("CALMET file grid differs from the first file's: " + f.name());
}

// Label, then (with_int) one int32 that is not used.
void labelled(Run& run, CalmetFile& f, std::string_view want, bool with_int) {
  char rec[12];
  // Only the label and the optional integer are copied; the read passes over the rest of the
  // record, so the station or grid values behind it are never loaded.
  const CalmetFile::Status st = f.read(rec, with_int ? 12 : 8);
  if (st != CalmetFile::Status::ok) fail_read(f, st, "the CALMET record " + std::string(want));
  check_label(run, rec, want);
}

// Nearest integer, halves away from zero, kept where adding 1 cannot overflow.
int32_t nint(float v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  const float r = std::round(v);
  // As a float the limit is 2147483648, so the cast below never sees a value out of range.
  // Returning max - 1 leaves room for the + 1 that grid_calmet adds.
  if (r >= 2147483647.0f) return std::numeric_limits<int32_t>::max() - 1;
  if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

}  // namespace

void readcalhdr(Run& run, CalmetFile& f, bool& lcalgrd, int32_t& npsta, int32_t& nssta) {
  read_dataset_record(f);
  const int32_t ncom = read_ncom(f);
  // A count of zero or less skips nothing, and the grid record is then expected next.
  for (int32_t i = 0; i < ncom; ++i) skip_or_fail(f, "a CALMET comment record");
  unsigned char raw[kMaxGridBytes];
  const GridRecord g = read_grid_record(f, raw);
  check_grid_sizes(run, f, g);
  // Must come before the sizes are stored below, or the grid would be compared with itself.
  check_same_grid(run, f, g);
  run.domain.nx = g.nx;
  run.domain.ny = g.ny;
  run.domain.nz = g.nz;
  skip_or_fail(f, "the record after the CALMET grid record");

  // The station counts decide which records exist. Expecting one that is absent, or missing one
  // that is present, would put the next label out of step and stop the run.
  if (g.nssta > 0) {
    labelled(run, f, "XSSTA   ", false);
    labelled(run, f, "YSSTA   ", false);
  }
  if (g.nusta > 0) {
    labelled(run, f, "XUSTA   ", false);
    labelled(run, f, "YUSTA   ", false);
  }
  if (g.npsta > 0) {
    labelled(run, f, "XPSTA   ", false);
    labelled(run, f, "YPSTA   ", false);
  }
  labelled(run, f, "Z0      ", true);
  labelled(run, f, "ILANDU  ", false);
  labelled(run, f, "ELEV    ", true);
  labelled(run, f, "XLAI    ", false);
  // Depends on nssta like XSSTA and YSSTA, but its place in the file is after XLAI.
  if (g.nssta > 0) labelled(run, f, "NEARS   ", false);

  lcalgrd = g.lcalgrd;
  npsta = g.npsta;
  nssta = g.nssta;
}

void grid_calmet(Run& run, CalmetFile& f) {
  read_dataset_record(f);
  const int32_t ncom = read_ncom(f);
  for (int32_t i = 0; i < ncom; ++i) {
    unsigned char comment1[kCommentBytes];
    // Unlike the plain skip in readcalhdr, this fails on a comment record shorter than
    // kCommentBytes.
    read_or_fail(f, comment1, kCommentBytes, "a CALMET comment record");
  }
  unsigned char raw[kMaxGridBytes];
  const GridRecord g = read_grid_record(f, raw);

  run.con.write({"VORN domain Definition Record "});
  // Echoed before the size check, so a refused grid still shows its values. Text items point into
  // raw, which must outlive this call.
  run.con.write(grid_echo_items(f.layout(), raw));
  check_grid_sizes(run, f, g);

  const std::string_view pmapm(g.pmapm.data(), g.pmapm.size());
  if (pmapm.substr(0, 3) != "LCC") {
    run.con.write({"This program only supports CALMET files with ",
                   "a LCC (Lambert Conformal) projection "});
    run.con.write({"The input file has a ", pmapm, " projection "});
  }

  Domain& d = run.domain;
  d.nx = g.nx;
  d.ny = g.ny;
  d.nz = g.nz;
  d.clat = g.clat;
  d.clon = g.clon;
  d.tlat1 = g.tlat1;
  d.tlat2 = g.tlat2;
  d.cone_factor = cone_factor(d.tlat1, d.tlat2);

  // readcalhdr reads the header from the dataset record again, so the position goes back to the
  // start.
  f.rewind();

  d.deltax = g.dgrid * 0.001f;
  d.x0mm5 = g.xorg * 0.001f;
  d.y0mm5 = g.yorg * 0.001f;
  // The corners are grid points, so nx points span nx - 1 spacings: x0mm5 = -200, deltax = 4 and
  // nx = 100 give -200 + 99 * 4 = 196.
  d.xfmm5 = d.x0mm5 + float(d.nx - 1) * d.deltax;
  d.yfmm5 = d.y0mm5 + float(d.ny - 1) * d.deltax;

  run.con.write({});
  run.con.write({"Grid parameters for the input CALMET domain"});
  std::string s = "         NX,NY,NZ:";
  put_int(s, d.nx, 10);
  put_int(s, d.ny, 10);
  put_int(s, d.nz, 10);
  run.con.line(s);
  s = "               DX:";
  put_fixed(s, d.deltax, 10, 0);
  run.con.line(s);
  s = "    SW x/y corner:";
  put_fixed(s, d.x0mm5, 10, 1);
  put_fixed(s, d.y0mm5, 10, 1);
  run.con.line(s);
  s = "    NE x/y corner:";
  put_fixed(s, d.xfmm5, 10, 1);
  put_fixed(s, d.yfmm5, 10, 1);
  run.con.line(s);

  General& gen = run.general;
  if (gen.ninsite > 0) return;
  if (gen.ninsite == 0) {
    gen.ibeg = 1;
    gen.iend = d.nx;
    gen.jbeg = 1;
    gen.jend = d.ny;
  } else {
    // Distance from the south-west point in spacings, rounded, then made 1-based: xbeg = -190 with
    // x0mm5 = -200 and deltax = 4 gives 2.5, rounded to 3, so index 4.
    gen.ibeg = nint((gen.xbeg - d.x0mm5) / d.deltax) + 1;
    gen.iend = nint((gen.xend - d.x0mm5) / d.deltax) + 1;
    gen.jbeg = nint((gen.ybeg - d.y0mm5) / d.deltax) + 1;
    gen.jend = nint((gen.yend - d.y0mm5) / d.deltax) + 1;
  }
  run.con.write({});
  run.con.write({"Observation data will be extracted for the following"});
  run.con.write({"grid point coordinate box:"});
  run.con.write({"I-index range: ", gen.ibeg, gen.iend});
  run.con.write({"J-index range: ", gen.jbeg, gen.jend});
}

}  // namespace vz
