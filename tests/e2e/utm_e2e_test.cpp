// Whole runs of the built program on UTM grids, one northern and one
// southern, each with a station whose longitude lies in the neighbouring zone
// and one off the grid. The model wind blows from grid north everywhere and
// every station reports a wind from true north, so the observed grid-frame
// components in the pairs file show the convergence at the station: u =
// speed * sin(gamma), v = -speed * cos(gamma).
//
// Reference positions and convergences: the exact transverse Mercator (a
// numerical integration of the conformal map, no series) of
// tools/reference/transverse_mercator_reference.py.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calmet_writer/calmet_writer.h"
#include "core/format.h"
#include "test_support.h"

namespace cw = vz::calmet_writer;
using vztest::cline;
using vztest::lines_of;
using vztest::slurp;

namespace {

constexpr int kNx = 40, kNy = 30;
constexpr float kSpeed = 10.0f;  // m/s, model and observations

struct Station {
  const char* id;
  float lat, lon;
  bool on_grid;
  double ri, rj, gamma;  // reference grid position and convergence (degrees)
};

struct Case {
  const char* what;
  int zone;
  char hemisphere;
  float x0, y0;  // south-west grid point, UTM metres with the false origins
  int itzon;     // local standard time zone of the stations
  std::vector<Station> stations;
};

void write_model(const Case& c, const char* dataver) {
  cw::Header h;
  h.dataver = dataver;
  h.axtz = std::string("UTC") + (c.itzon < 0 ? "-" : "+") + vz::fmt_int(std::abs(c.itzon), 2, 2) + "00";
  h.ibyr = 2009;
  h.ibmo = 1;
  h.ibdy = 14;
  h.ibhr = 10;
  h.irlg = 3;
  h.nx = kNx;
  h.ny = kNy;
  h.nz = 1;
  h.dgrid = 4000.0f;
  h.xorgr = c.x0;
  h.yorgr = c.y0;
  h.pmapm = "UTM";
  h.datumm = "WGS-84";
  h.utmhem = {{c.hemisphere, ' ', ' ', ' '}};
  h.iutmznm = c.zone;
  h.clat = h.clon = h.tlat1 = h.tlat2 = 0.0f;  // not read for UTM
  cw::Writer w;
  ASSERT_TRUE(w.open("utm_model.dat"));
  w.header(h);
  for (int hour = 10; hour <= 12; ++hour) {
    cw::Hour hr;
    hr.stamp = 2009 * 100000 + 14 * 100 + hour;
    const std::size_t n = std::size_t(kNx) * kNy;
    hr.u.assign(n, 0.0f);
    hr.v.assign(n, -kSpeed);
    hr.t.assign(n, 290.0f);
    hr.irh.assign(n, 50);
    w.hour(hr);
  }
  ASSERT_TRUE(w.close());
}

void write_inputs(const Case& c) {
  std::string obs =
      "999999 section\n4\nWINDSPEED m/s\nWIND_DIRECTION deg\nTEMPERATURE C\nREL_HUMIDITY %\n";
  // Local hours 10 to 12, written in UTC.
  for (int hour = 10; hour <= 12; ++hour)
    for (const Station& s : c.stations)
      obs += "2009 1 14 " + vz::fmt_int((hour - c.itzon) * 100, 4, 4) + " " + s.id + " " +
             vz::fmt_fixed(s.lat, 8, 4) + " " + vz::fmt_fixed(s.lon, 9, 4) +
             " 5.0 10.0 0 360.0 0 17.0 0 50.0 0\n";
  std::ofstream("utm_obs.txt", std::ios::binary) << obs;
  std::ofstream("utm.inp", std::ios::binary)
      << cline("Run note", "UTM case") << cline("Hourly stats", "hourly.csv")
      << cline("Daily summary", "daily.csv") << cline("Station stats", "station.csv")
      << cline("Pairs file", "pairs.csv") << cline("Obs format", "TARNE")
      << cline("Obs file", "utm_obs.txt") << cline("Begin (local)", "2009 1 14 10")
      << cline("End (local)", "2009 1 14 12") << cline("Time zone", std::to_string(c.itzon))
      << cline("Stations", "0") << "utm_model.dat\n";
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  for (std::string item; std::getline(ss, item, ',');) f.push_back(item);
  return f;
}

}  // namespace

TEST(Utm, StationsPlacedAndWindsTurnedInTheGridsZone) {
  const Case cases[] = {
      {"zone 32 north",
       32,
       'N',
       600000.0f,
       5150000.0f,
       1,
       {{"EDGE", 47.0f, 12.05f, true, 33.967623, 15.919937, 2.23161838},  // zone 33 longitude
        {"WEST", 46.8f, 10.5f, true, 4.6156011, 9.5078707, 1.09357111},
        {"OFFG", 47.3f, 8.9f, false, -25.889982, 23.126916, -0.0734917736}}},
      {"zone 56 south",
       56,
       'S',
       190000.0f,
       6180000.0f,
       10,
       {{"SYDN", -33.87f, 151.21f, true, 37.109081, 18.704132, 0.997808841},
        {"EDGE", -34.10f, 149.85f, true, 5.8478542, 11.568733, 1.76724713},  // zone 55 longitude
        {"MIDL", -33.75f, 150.85f, true, 28.713735, 21.871635, 1.19486576}}},
  };
  for (const Case& c : cases) {
   // Both CALMET layouts carry the UTM fields, at their own offsets.
   std::string first_pairs;
   for (const char* dataver : {"2.0", "2.1"}) {
    vztest::ScratchDir d("e2e_utm");
    write_model(c, dataver);
    write_inputs(c);
    const vztest::ExeResult r = vztest::run_vuzaduda("utm.inp");
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(r.err, "VUZADUDA finished normally\n") << c.what;
    EXPECT_EQ(r.out.find("This program only supports"), std::string::npos) << c.what;
    const std::string zone_line = "    UTM zone, N/S:" + vz::fmt_int(c.zone, 10) +
                                  std::string(9, ' ') + c.hemisphere + "  datum WGS-84\n";
    EXPECT_NE(r.out.find(" Grid parameters for the input CALMET domain\n"), std::string::npos);
    EXPECT_NE(r.out.find(zone_line), std::string::npos) << c.what << "\n" << r.out;

    // Pairs: heading lines, then per hour the kept stations in file order.
    const std::vector<std::string> pairs = lines_of(slurp("pairs.csv"));
    std::vector<const Station*> kept;
    for (const Station& s : c.stations)
      if (s.on_grid) kept.push_back(&s);
    ASSERT_EQ(pairs.size(), 2u + 3u * kept.size()) << c.what;
    for (std::size_t k = 2; k < pairs.size(); ++k) {
      const Station& s = *kept[(k - 2) % kept.size()];
      const std::vector<std::string> f = fields_of(pairs[k]);
      ASSERT_GE(f.size(), 7u) << pairs[k];
      EXPECT_EQ(f[2].substr(0, 4), s.id) << c.what;
      // Printed with two decimals: within half a unit of the last place.
      EXPECT_NEAR(std::stod(f[3]), s.ri, 0.0051) << c.what << " " << s.id;
      EXPECT_NEAR(std::stod(f[4]), s.rj, 0.0051) << c.what << " " << s.id;
      const double g = s.gamma * M_PI / 180.0;
      EXPECT_NEAR(std::stod(f[5]), kSpeed * std::sin(g), 0.0051) << c.what << " " << s.id;
      EXPECT_NEAR(std::stod(f[6]), -kSpeed * std::cos(g), 0.0051) << c.what << " " << s.id;
    }
    if (first_pairs.empty()) {
      first_pairs = slurp("pairs.csv");
    } else {
      EXPECT_EQ(slurp("pairs.csv"), first_pairs) << c.what << ": layout " << dataver;
    }
   }
  }
}

#ifdef VZ_DEMO_UTM
// The UTM demonstration case: ten stations, two of them west of the 150 E
// zone edge, all on the zone 56 grid; a wind from every station for 48 hours.
TEST(Utm, DemoCaseRunsToCompletion) {
  vztest::ScratchDir d("e2e_utm_demo");
  const vztest::ExeResult gen = vztest::run_exe(VZ_DEMO_UTM, ".");
  ASSERT_EQ(gen.status, 0) << gen.err;
  const vztest::ExeResult r = vztest::run_vuzaduda("demo_utm.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "VUZADUDA finished normally\n");
  EXPECT_EQ(r.out.find("This program only supports"), std::string::npos);
  EXPECT_NE(r.out.find("    UTM zone, N/S:        56         S  datum WGS-84\n"),
            std::string::npos);
  const std::vector<std::string> station = lines_of(slurp("out/utm_station.csv"));
  ASSERT_GE(station.size(), 2u);
  EXPECT_EQ(station[1], "    Num Days =     2   Num Sites =    10");
  const std::vector<std::string> pairs = lines_of(slurp("out/utm_pairs.csv"));
  ASSERT_EQ(pairs.size(), 2u + 10u * 48u);
  // Two stations against the reference: UT03 (-33.75, 150.85) and UT09
  // (-34.10, 149.85), the latter in zone 55 by its longitude.
  const struct {
    std::size_t line;
    const char* id;
    double ri, rj;
  } checks[] = {{2 + 2, "UT03", 28.713735, 21.871635}, {2 + 8, "UT09", 5.8478542, 11.568733}};
  for (const auto& c : checks) {
    const std::vector<std::string> f = fields_of(pairs[c.line]);
    ASSERT_GE(f.size(), 5u);
    EXPECT_EQ(f[2].substr(0, 4), c.id);
    EXPECT_NEAR(std::stod(f[3]), c.ri, 0.0051) << c.id;
    EXPECT_NEAR(std::stod(f[4]), c.rj, 0.0051) << c.id;
  }
}
#endif
