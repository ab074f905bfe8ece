#include "model/grid.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "core/console.h"
#include "core/format.h"
#include "core/missing.h"
#include "core/settings.h"

namespace vz {

namespace {
// Nearest integer, halves away from zero, kept where adding 1 cannot overflow.
int32_t nint(float v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  const float r = std::round(v);
  if (r >= 2147483647.0f) return std::numeric_limits<int32_t>::max() - 1;
  if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}
}  // namespace

StationBox station_box(const General& gen, const Domain& d) {
  StationBox b;
  if (stations_listed(gen)) return b;
  b.indexed = true;
  if (whole_grid(gen)) {
    b.ibeg = 1;
    b.iend = d.nx;
    b.jbeg = 1;
    b.jend = d.ny;
    b.whole_grid = true;
    b.xbeg = d.x0mm5;
    b.xend = d.xfmm5;
    b.ybeg = d.y0mm5;
    b.yend = d.yfmm5;
  } else {
    b.ibeg = nint((gen.xbeg - d.x0mm5) / d.deltax) + 1;
    b.iend = nint((gen.xend - d.x0mm5) / d.deltax) + 1;
    b.jbeg = nint((gen.ybeg - d.y0mm5) / d.deltax) + 1;
    b.jend = nint((gen.yend - d.y0mm5) / d.deltax) + 1;
  }
  return b;
}

void report_station_box(Console& con, const StationBox& b) {
  if (b.indexed) {
    con.write({});
    con.write({"Observation data will be extracted for the following"});
    con.write({"grid point coordinate box:"});
    con.write({"I-index range: ", b.ibeg, b.iend});
    con.write({"J-index range: ", b.jbeg, b.jend});
  }
  if (b.whole_grid) {
    con.write({"X coordinate range:", b.xbeg, b.xend});
    con.write({"Y coordinate range:", b.ybeg, b.yend});
  }
}

void set_station_box(General& g, const StationBox& b) {
  if (!b.indexed) return;
  g.ibeg = b.ibeg;
  g.iend = b.iend;
  g.jbeg = b.jbeg;
  g.jend = b.jend;
  if (b.whole_grid) {
    g.xbeg = b.xbeg;
    g.xend = b.xend;
    g.ybeg = b.ybeg;
    g.yend = b.yend;
  }
}

float interp(float ri, float rj, int nx, int ny, const float* array) {
  // Positions below 1 (or not numbers) truncate to an index below 1; those
  // beyond any grid must not reach the integer conversion.
  if (!(ri >= 1.0f && rj >= 1.0f && ri < 2.0e9f && rj < 2.0e9f)) return kMissing;
  const int ii = int(ri);  // column of the cell centre at or west of the point
  const int jj = int(rj);  // row of the cell centre at or south of the point
  if (ii < 1 || jj < 1 || int64_t(ii) > int64_t(nx) - 2 || int64_t(jj) > int64_t(ny) - 2)
    return kMissing;
  const float dx = ri - float(ii);  // fraction of the way to the next centre east
  const float dy = rj - float(jj);  // fraction of the way to the next centre north
  const std::size_t row = std::size_t(nx);
  const float* a0 = array + std::size_t(ii - 1) + row * std::size_t(jj - 1);  // a(ii, jj)
  const float* a1 = a0 + row;                                                  // a(ii, jj+1)
  const float cc1 = (a0[1] - a0[0]) * dx + a0[0];  // along the southern row
  const float cc2 = (a1[1] - a1[0]) * dx + a1[0];  // along the northern row
  return (cc2 - cc1) * dy + cc1;
}

void write_grid_parameters(Console& con, const Domain& d, std::string_view format) {
  con.write({});
  con.write({"Grid parameters for the input " + std::string(format) + " domain"});
  std::string line = "         NX,NY,NZ:";
  put_int(line, d.nx, 10);
  put_int(line, d.ny, 10);
  put_int(line, d.nz, 10);
  con.line(line);
  line = "               DX:";
  put_fixed(line, d.deltax, 10, 0);
  con.line(line);
  line = "    SW x/y corner:";
  put_fixed(line, d.x0mm5, 10, 1);
  put_fixed(line, d.y0mm5, 10, 1);
  con.line(line);
  line = "    NE x/y corner:";
  put_fixed(line, d.xfmm5, 10, 1);
  put_fixed(line, d.yfmm5, 10, 1);
  con.line(line);
}

}  // namespace vz
