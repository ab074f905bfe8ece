// The demonstration's WRF file: the statistics of the CALMET file holding the
// same fields on the same grid, also side by side through combine; the same
// file cut into restart files in any order; and the runs refused: overlapping
// files, files of two kinds, a file that cannot be read. Each refusal names
// its files and writes nothing.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "wrf_writer/wrf_writer.h"

using vztest::run_exe;
using vztest::slurp;

namespace {

namespace ww = vz::wrf_writer;

// The demo's WRF file as read back: its grid, positions, times and fields.
struct WrfContent {
  ww::Grid grid;
  // One nx * ny plane each, west_east running fastest, taken from the first output time only.
  std::vector<float> lat, lon;
  std::vector<std::string> times;
  // fields[t] belongs to times[t]: read_wrf appends to both in one pass, and write_part picks from
  // both by the same index.
  std::vector<ww::Fields> fields;
};

// A missing attribute gives 0, as v keeps its starting value when the read fails.
float float_att(int nc, const char* name) {
  float v = 0;
  nc_get_att_float(nc, NC_GLOBAL, name, &v);
  return v;
}

// Failures are noted with EXPECT, since ASSERT returns without a value and cannot stand in a
// function that returns one. The sizes are read before any field, because slice takes its extents
// from nx and ny.
WrfContent read_wrf(const std::string& path) {
  WrfContent c;
  int nc = -1;
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  int map_proj = 0;
  nc_get_att_int(nc, NC_GLOBAL, "MAP_PROJ", &map_proj);
  c.grid.map_proj = map_proj;
  c.grid.truelat1 = float_att(nc, "TRUELAT1");
  c.grid.truelat2 = float_att(nc, "TRUELAT2");
  c.grid.stand_lon = float_att(nc, "STAND_LON");
  c.grid.cen_lat = float_att(nc, "CEN_LAT");
  c.grid.cen_lon = float_att(nc, "CEN_LON");
  c.grid.dx = float_att(nc, "DX");
  c.grid.dy = float_att(nc, "DY");
  int dim = -1;
  std::size_t nx = 0, ny = 0, nt = 0;
  nc_inq_dimid(nc, "west_east", &dim);
  nc_inq_dimlen(nc, dim, &nx);
  nc_inq_dimid(nc, "south_north", &dim);
  nc_inq_dimlen(nc, dim, &ny);
  nc_inq_dimid(nc, "Time", &dim);
  nc_inq_dimlen(nc, dim, &nt);
  c.grid.nx = int(nx);
  c.grid.ny = int(ny);
  // Reads the whole horizontal plane of one output time. The file's dimension order is Time,
  // south_north, west_east, so the point (i, j), counted from 0, lands at out[j * nx + i].
  const auto slice = [&](const char* name, std::size_t t, std::vector<float>& out) {
    int var = -1;
    nc_inq_varid(nc, name, &var);
    out.resize(nx * ny);
    const std::size_t start[3] = {t, 0, 0}, count[3] = {1, ny, nx};
    EXPECT_EQ(nc_get_vara_float(nc, var, start, count, out.data()), NC_NOERR) << name;
  };
  slice("XLAT", 0, c.lat);
  slice("XLONG", 0, c.lon);
  int times = -1;
  nc_inq_varid(nc, "Times", &times);
  for (std::size_t t = 0; t < nt; ++t) {
    // The 19 characters of a time come without a terminating zero, so the length is passed along
    // when the string is made.
    char text[19];
    const std::size_t start[2] = {t, 0}, count[2] = {1, 19};
    nc_get_vara_text(nc, times, start, count, text);
    c.times.emplace_back(text, 19);
    ww::Fields f;
    slice("U10", t, f.u10);
    slice("V10", t, f.v10);
    slice("T2", t, f.t2);
    slice("Q2", t, f.q2);
    slice("PSFC", t, f.psfc);
    c.fields.push_back(f);
  }
  nc_close(nc);
  return c;
}

// Writes the output times of c given by index, in that order.
void write_part(const std::string& path, const WrfContent& c, const std::vector<int>& which) {
  // The order of the indices becomes the order of the times in the file, so a caller can write
  // them backwards or leave some out.
  ww::Writer w;
  ASSERT_TRUE(w.create(path, c.grid, c.lat, c.lon));
  for (int t : which) ASSERT_TRUE(w.time(c.times[std::size_t(t)], c.fields[std::size_t(t)]));
  ASSERT_TRUE(w.close());
}

// The demo's WRF control file with other model files.
void write_control(const std::string& name, const std::string& model_lines) {
  std::string text = slurp("demo_wrf.inp");
  // The model file list has to be the last thing in the control file, and this exact name its only
  // replaced part. The check stops the helper if the demo's control file ends otherwise, before
  // the wrong text is cut away.
  const std::string last = "wrf_demo.nc\n";
  ASSERT_EQ(text.substr(text.size() - last.size()), last);
  text.replace(text.size() - last.size(), last.size(), model_lines);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a run reads it.
  std::ofstream(name, std::ios::binary) << text;
}

// Splits at every comma, with no notion of quotes. An empty field at the end of a line is lost:
// "a,b," gives two fields, not three. An empty line gives an empty row.
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(slurp(path));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> row;
    std::string field;
    std::istringstream fields(line);
    while (std::getline(fields, field, ',')) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

class WrfDemo : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from demo files written anew. The member dir_ is
  // constructed before SetUp is called, so the scratch folder is there first.
  void SetUp() override { ASSERT_EQ(run_exe(VZ_DEMO, ".").status, 0); }
  vztest::ScratchDir dir_{"wrf_e2e"};
};

TEST_F(WrfDemo, StatisticsAreThoseOfTheCalmetFileOfTheSameFieldsWithinOneHundredth) {
  ASSERT_EQ(run_exe(VZ_EXE, "demo_tarne.inp --csv out/calmet_stats.csv").status, 0);
  const vztest::ExeResult wrf = run_exe(VZ_EXE, "demo_wrf.inp --csv out/wrf_stats.csv");
  ASSERT_EQ(wrf.status, 0) << wrf.err;
  EXPECT_NE(wrf.out.find("Grid parameters for the input WRF domain"), std::string::npos);
  EXPECT_NE(wrf.out.find(" Found WRF day/hour:"), std::string::npos);
  const auto calmet = csv_rows("out/calmet_stats.csv"), from_wrf = csv_rows("out/wrf_stats.csv");
  ASSERT_EQ(calmet.size(), from_wrf.size());
  // Two empty or nearly empty files would also agree; the row count rules that out.
  ASSERT_GT(calmet.size(), 300u);
  int numbers = 0;
  for (std::size_t r = 0; r < calmet.size(); ++r) {
    ASSERT_EQ(calmet[r].size(), from_wrf[r].size()) << r;
    for (std::size_t k = 0; k < calmet[r].size(); ++k) {
      char* end = nullptr;
      const double a = std::strtod(calmet[r][k].c_str(), &end);
      // A cell is compared as text when it is empty, when strtod stops before its end, or when it
      // is in the first four columns, even if it reads as a number there.
      if (calmet[r][k].empty() || *end != '\0' || k < 4) {
        EXPECT_EQ(calmet[r][k], from_wrf[r][k]) << r << " " << k;
        continue;
      }
      // The tolerance is absolute, whatever the statistic: 3.210 against 3.215 passes, 3.21
      // against 3.23 does not.
      EXPECT_NEAR(std::strtod(from_wrf[r][k].c_str(), nullptr), a, 0.01) << r << " " << k;
      ++numbers;
    }
  }
  // Shows that the numeric branch was really taken, and not every cell skipped as text.
  EXPECT_GT(numbers, 3000);
}

TEST_F(WrfDemo, CombineComparesTheWrfAndTheCalmetRunOnTheirCommonSample) {
  ASSERT_EQ(run_exe(VZ_EXE, "demo_tarne.inp --pairs-csv out/calmet_pairs.csv").status, 0);
  ASSERT_EQ(run_exe(VZ_EXE, "demo_wrf.inp --pairs-csv out/wrf_pairs_tidy.csv").status, 0);
  const vztest::ExeResult c = run_exe(
      VZ_EXE, "combine --csv out/combined.csv calmet=out/calmet_pairs.csv wrf=out/wrf_pairs_tidy.csv");
  ASSERT_EQ(c.status, 0) << c.err;
  // The period rows of the common sample: the same pairs for both labels, each
  // statistic within 0.01 of the other's (the same fields).
  const auto rows = csv_rows("out/combined.csv");
  ASSERT_FALSE(rows.empty());
  const std::vector<std::string>& head = rows[0];
  // Finds columns by name, so the test does not depend on their order. An unknown name gives
  // head.size(), which is what the check on the sample column looks for.
  const auto column = [&](const char* name) {
    return std::size_t(std::find(head.begin(), head.end(), name) - head.begin());
  };
  const std::size_t run = column("run"), scope = column("scope"), variable = column("variable"),
                    pairs = column("n_pairs"), rmse = column("rmse"), sample = column("sample");
  ASSERT_LT(sample, head.size());
  std::map<std::string, std::vector<std::string>> calmet, wrf;
  for (const auto& r : rows) {
    // The length is tested first because the other conditions index into the row. The header row
    // drops out too, its scope cell being the word "scope".
    if (r.size() != head.size() || r[scope] != "period" || r[sample] != "common" ||
        r[variable] == "wind_vector")
      continue;
    (r[run] == "calmet" ? calmet : wrf)[r[variable]] = r;
  }
  // The maps are keyed by variable, so this counts distinct variables, wind_vector having been
  // left out above.
  ASSERT_EQ(calmet.size(), 5u);
  ASSERT_EQ(wrf.size(), 5u);
  // The demo's CALMET density and temperature give the WRF file's surface
  // pressure: both runs have the mixing ratio.
  EXPECT_NE(calmet["mixing_ratio"][pairs], "0");
  for (const auto& [name, r] : calmet) {
    EXPECT_EQ(r[pairs], wrf[name][pairs]) << name;
    // An empty rmse cell cannot be converted: std::stod throws on empty text.
    if (!r[rmse].empty()) {
      EXPECT_NEAR(std::stod(r[rmse]), std::stod(wrf[name][rmse]), 0.01) << name;
    }
  }
}

TEST_F(WrfDemo, RestartFilesInAnyOrderGiveTheReportsOfTheWholeFile) {
  ASSERT_EQ(run_exe(VZ_EXE, "demo_wrf.inp").status, 0);
  const WrfContent c = read_wrf("wrf_demo.nc");
  // The index ranges below are written for exactly 51 times, 0 to 50.
  ASSERT_EQ(c.times.size(), 51u);
  std::vector<int> early, late;
  // Times 25 down to 0 go to one file and 26 to 50 to the other: 26 + 25 = 51, each hour once, so
  // nothing overlaps.
  for (int t = 25; t >= 0; --t) early.push_back(t);  // backwards
  for (int t = 26; t < 51; ++t) late.push_back(t);
  write_part("wrf_early.nc", c, early);
  write_part("wrf_late.nc", c, late);
  // The later file is named first, so the order of the files is reversed as well as the order
  // inside the early one.
  write_control("split.inp", "wrf_late.nc\nwrf_early.nc\n");
  std::string control = slurp("split.inp");
  // The split run gets report names of its own, or it would overwrite the reports it is compared
  // with. If a name is not in the control file, find gives npos and replace throws, ending the
  // test.
  for (const char* r : {"hourly", "daily", "station", "pairs"}) {
    const std::string from = "out/wrf_" + std::string(r), to = "out/split_" + std::string(r);
    control.replace(control.find(from), from.size(), to);
  }
  std::ofstream("split.inp", std::ios::binary) << control;
  const vztest::ExeResult split = run_exe(VZ_EXE, "split.inp");
  ASSERT_EQ(split.status, 0) << split.err;
  for (const char* r : {"hourly", "daily", "station", "pairs"})
    EXPECT_EQ(slurp("out/split_" + std::string(r) + ".csv"), slurp("out/wrf_" + std::string(r) + ".csv"))
        << r;
}

TEST_F(WrfDemo, OverlappingFilesFilesOfTwoKindsAndUnreadableFilesAreRefusedNamingThem) {
  const WrfContent c = read_wrf("wrf_demo.nc");
  std::vector<int> first, second;
  // Times 0 to 30 here and 28 to 50 in the second file: 28, 29 and 30 are in both.
  for (int t = 0; t <= 30; ++t) first.push_back(t);
  for (int t = 28; t < 51; ++t) second.push_back(t);
  write_part("wrf_a.nc", c, first);
  write_part("wrf_b.nc", c, second);
  { std::ofstream("garbage.nc", std::ios::binary) << std::string("CDF\x01", 4) << "not NetCDF"; }
  // Each text in named must appear somewhere in the error output; their order is not checked.
  struct Case {
    const char* models;
    int status;
    std::vector<std::string> named;
  };
  // The mixed pair is tried both ways round, as the message names the files in the order given.
  // The file garbage.nc begins with the signature of classic NetCDF but has no valid header after
  // it, so it is expected to fail as a WRF file, with status 127 instead of 1.
  const Case cases[] = {
      {"wrf_a.nc\nwrf_b.nc\n", 1, {"wrf_a.nc and wrf_b.nc both give the hour", "must not overlap"}},
      {"wrf_demo.nc\ncalmet_demo.dat\n", 1,
       {"two kinds", "wrf_demo.nc is a WRF file, calmet_demo.dat a CALMET file"}},
      {"calmet_demo.dat\nwrf_demo.nc\n", 1,
       {"two kinds", "calmet_demo.dat is a CALMET file, wrf_demo.nc a WRF file"}},
      {"garbage.nc\n", 127, {"garbage.nc", "cannot open WRF file"}},
  };
  for (const Case& k : cases) {
    write_control("refused.inp", k.models);
    const vztest::ExeResult r = run_exe(VZ_EXE, "refused.inp");
    EXPECT_EQ(r.status, k.status) << k.models << r.err;
    for (const std::string& n : k.named) EXPECT_NE(r.err.find(n), std::string::npos) << r.err;
    // No accepted run of the control file is made in this test, so a report found here would have
    // been left by a refused one.
    EXPECT_FALSE(std::filesystem::exists("out/wrf_hourly.csv")) << k.models;
  }
}

}  // namespace
