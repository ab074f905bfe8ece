/*
 * Checks how the station file reader picks stations and fills the tables. Each test builds
 * fixed-column records with station(), sets the domain and a station list or index box on a
 * Records where it needs them, and only then calls readstatlib, which works from that state. The
 * results come back through the same Records: general.nsite, the site arrays, the stat store and
 * the console text. grid_pos() supplies the grid position that one expected message prints.
 */
#include "obs/station_library.h"

#include <gtest/gtest.h>

#include <string>

#include "obs_fixture.h"
#include "core/fields.h"
#include "core/console.h"

namespace {

using StationLibrary = obstest::InScratch;

using obstest::Input;
using obstest::lines;
using obstest::Records;
using vz::fixed_text;
using vz::Item;

// A station record: identifier in 1-4, a name in 5-55, hemisphere letter in
// 56, latitude in 57-63, hemisphere letter in 65, longitude in 66-73.
std::string station(const std::string& id, char ns, const std::string& lat7, char ew,
                    const std::string& lon8, const std::string& tail = "  12 MA") {
  // The widths fix the columns: 4 + 51 characters reach column 55, so the hemisphere letter lands
  // in 56. Changing one width shifts every later field.
  std::string l = fixed_text(id, 4) + fixed_text(" SOME AIRPORT NAME", 51);
  l += ns;
  l += fixed_text(lat7, 7);
  l += ' ';
  l += ew;
  l += fixed_text(lon8, 8);
  return l + tail + "\n";
}

// Grid position as the site table defines it.
void grid_pos(const vz::Domain& d, float lat, float lon, float& ri, float& rj) {
  float x = 0, y = 0;
  // lcpgeo fills x and y and takes longitude before latitude, the reverse of this function's own
  // order.
  vz::lcpgeo(d.clat, d.clon, d.tlat1, d.tlat2, x, y, lon, lat);
  // Grid indices start at 1: a point at x0mm5 has ri = 1, and one cell further has ri = 2.
  ri = (x - d.x0mm5) / d.deltax + 1.0f;
  rj = (y - d.y0mm5) / d.deltax + 1.0f;
}

// The table follows the file's order, not the list's, and a name listed twice fills two rows:
// KBOS, KFAR, KFAR, although the list starts with KFAR.
TEST_F(StationLibrary, StationListKeepsRequestedOnGridStationsOncePerRequest) {
  Records t;
  t.stations({"KFAR", "KOFF", "KBOS", "KFAR", "KBOSX"});
  // KNOT shares the position of KBOS, so only its absence from the list can keep it out.
  Input in("stations.txt", station("KBOS", 'N', "40.0000", 'W', " 97.0000") +
                               station("KNOT", 'N', "40.0000", 'W', " 97.0000") +
                               station("KFAR", 'N', "35.0000", 'W', " 90.0000") +
                               station("KOFF", 'N', "60.0000", 'W', " 20.0000"));
  t.readstatlib(in.tf);

  float ri = 0, rj = 0;
  grid_pos(t.domain, 60.0f, -20.0f, ri, rj);
  EXPECT_EQ(t.console(),
            lines({{"User specified station ", fixed_text("KOFF", 15)},
                   {"at i,j ", ri, rj},
                   {" Is outside domain bounds of ", 1, 201, 1, 201},
                   {"Station will not be used"},
                   {},
                   {"Station Scan found ", 3, " stations "}}));
  // KOFF is in the file (the console says it lies off the grid); KBOSX is not.
  EXPECT_EQ(t.warned(), "VUZAduda: warning: the listed station KBOSX is not in the station file "
                        "stations.txt (identifiers are columns 1-4 and match case-sensitively)\n");

  const vz::General& g = t.general;
  const vz::SiteFields& s = t.sites;
  ASSERT_EQ(g.nsite, 3);
  ASSERT_EQ(s.namsit.size(), 3);
  EXPECT_EQ(s.namsit(1), fixed_text("KBOS", 15));
  EXPECT_EQ(s.namsit(2), fixed_text("KFAR", 15));
  EXPECT_EQ(s.namsit(3), fixed_text("KFAR", 15));
  // The projection origin sits at the grid's centre.
  EXPECT_EQ(s.ri(1), 101.0f);
  EXPECT_EQ(s.rj(1), 101.0f);
  // 35 N 90 W projects to (634.961, -528.755) km.
  EXPECT_NEAR(s.ri(2), 1.0f + (634.961f + 1000.0f) / 10.0f, 2e-3);
  // The station lies 471.245 km above the grid's lower edge, which at 10 km a cell gives rj of
  // about 48.12.
  EXPECT_NEAR(s.rj(2), 1.0f + (-528.755f + 1000.0f) / 10.0f, 2e-3);
  EXPECT_EQ(s.ri(3), s.ri(2));
  EXPECT_EQ(s.rj(3), s.rj(2));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(s.rk(n), 1.0f);
  EXPECT_EQ(s.xlatlist(2), 35.0f);
  EXPECT_EQ(s.ylonlist(2), -90.0f);

  const vz::StatFields& st = t.stat;
  EXPECT_EQ(st.uobs.size1(), 3);
  EXPECT_EQ(st.uobs.size2(), 24);
  EXPECT_EQ(st.uobs.size3(), 2);
  // The last station, hour and day together, so the missing value must reach the far corner of the
  // store.
  EXPECT_EQ(st.qobs(3, 24, 2), -999.0f);
  EXPECT_EQ(st.idatime(24, 2), -999);
}

// The station at the projection origin, on grids that put it at or beyond
// the edges of the accepted range.
TEST_F(StationLibrary, OnGridBoundsInStationListMode) {
  struct Case {
    float x0mm5;
    bool kept;
  };
  // With 10 km cells ri = -x0mm5 / 10 + 1, so -190 gives 20 and -200 gives 21, which is nx. The
  // lower bound is inclusive, while nx itself is refused.
  const Case cases[] = {{0.0f, true},       // ri exactly 1
                        {-190.0f, true},    // ri exactly nx - 1
                        {-200.0f, false},   // ri = nx
                        {0.001f, false}};   // ri just below 1
  for (const Case& c : cases) {
    Records t;
    vz::Domain& d = t.domain;
    d.nx = d.ny = 21;
    d.x0mm5 = c.x0mm5;
    // This puts the station at rj = 11, mid-grid, so ri alone decides the outcome.
    d.y0mm5 = -100.0f;
    t.stations({"KORG"});
    Input in("stations.txt", station("KORG", 'N', "40.0000", 'W', " 97.0000"));
    t.readstatlib(in.tf);
    EXPECT_EQ(t.general.nsite, c.kept ? 1 : 0) << c.x0mm5;
    const float ri = (0.0f - c.x0mm5) / 10.0f + 1.0f;
    // The position is printed only for a refused station, so the test fails both on a missing
    // message and on a needless one.
    EXPECT_EQ(obstest::contains(t.console(), vz::free_form({"at i,j ", ri, 11.0f})), !c.kept)
        << t.console();
  }
}

// Both ends of the box are inclusive, as 101 to 101 keeps the station at 101. A box reaching to
// 300 does not widen the grid: ri = 201 (nx) is still refused, and ri = 200 is kept.
TEST_F(StationLibrary, SubRegionBoxAndGridEdge) {
  struct Case {
    float x0mm5;
    int ibeg, iend;
    bool kept;
  };
  // The origin station lies at ri = 101 on the standard grid, or at ri = nx.
  const Case cases[] = {{-1000.0f, 100, 120, true},  {-1000.0f, 101, 101, true},
                        {-1000.0f, 102, 120, false}, {-1000.0f, 80, 100, false},
                        {-2000.0f, 1, 300, false},   {-1990.0f, 1, 300, true}};
  for (const Case& c : cases) {
    Records t;
    t.domain.x0mm5 = c.x0mm5;
    t.box(c.ibeg, c.iend, 1, 201);
    const vz::General& g = t.general;
    // KFAR lies off the grid in all cases and must add neither to the count nor to the console.
    Input in("stations.txt", station("KORG", 'N', "40.0000", 'W', " 97.0000") +
                                 station("KFAR", 'N', "60.0000", 'W', " 20.0000"));
    t.readstatlib(in.tf);
    ASSERT_EQ(g.nsite, c.kept ? 1 : 0) << c.x0mm5 << " " << c.ibeg << " " << c.iend;
    if (c.kept) {
      EXPECT_EQ(t.sites.namsit(1), fixed_text("KORG", 15));
    }
    // Nothing is said about stations outside the sub-region.
    EXPECT_EQ(t.console(), vz::free_form({"Station Scan found ", g.nsite, " stations "}));
  }
}

// Only capital S and W change the sign; lower-case letters and a blank leave it alone. A number
// without a decimal point has its last four digits as decimals, so 0423456 reads as 42.3456 and
// -71 as -0.0071, which W turns into 0.0071. A written point takes precedence.
TEST_F(StationLibrary, HemisphereLettersAndImpliedDecimals) {
  struct Case {
    char ns;
    const char* lat;
    char ew;
    const char* lon;
    float xlat, ylon;
  };
  const Case cases[] = {
      {'N', "42.5000", 'W', " 71.0000", 42.5f, -71.0f},
      {' ', "42.5000", 'E', " 71.0000", 42.5f, 71.0f},
      {'s', "42.5000", 'w', " 71.0000", 42.5f, 71.0f},
      {'S', "42.5000", 'W', "100.2500", -42.5f, -100.25f},
      {'N', "0423456", 'W', "01002500", 42.3456f, -100.25f},
      {'N', " 423456", 'W', "  712500", 42.3456f, -71.25f},
      {'N', "   42.5", 'W', "     -71", 42.5f, 0.0071f},  // W turns the sign round
  };
  for (const Case& c : cases) {
    Records t;
    vz::Domain& d = t.domain;  // wide enough for both hemispheres
    d.x0mm5 = d.y0mm5 = -50000.0f;
    d.deltax = 50.0f;
    d.nx = d.ny = 2001;
    t.whole_grid();
    Input in("stations.txt", station("KHEM", c.ns, c.lat, c.ew, c.lon));
    t.readstatlib(in.tf);
    ASSERT_EQ(t.general.nsite, 1) << c.lat << " " << c.lon;
    EXPECT_FLOAT_EQ(t.sites.xlatlist(1), c.xlat) << c.ns << c.lat;
    EXPECT_FLOAT_EQ(t.sites.ylonlist(1), c.ylon) << c.ew << c.lon;
  }
}

// KTWO is a good record at the same position as KONE, so its absence shows that reading stops at
// the bad latitude instead of skipping that record. The printed count and the table must agree on
// this.
TEST_F(StationLibrary, UnreadableRecordEndsBothPasses) {
  Records t;
  Input in("stations.txt", station("KONE", 'N', "40.0000", 'W', " 97.0000") +
                               station("KBAD", 'N', "40.00X0", 'W', " 97.0000") +
                               station("KTWO", 'N', "40.0000", 'W', " 97.0000"));
  t.readstatlib(in.tf);
  EXPECT_EQ(t.console(), vz::free_form({"Station Scan found ", 1, " stations "}));
  ASSERT_EQ(t.general.nsite, 1);
  EXPECT_EQ(t.sites.namsit(1), fixed_text("KONE", 15));
}

// No stations is a normal result: the station dimension becomes 0, while the 24 hours and 2 days
// keep their extents.
TEST_F(StationLibrary, EmptyFileGivesEmptyTablesAndStore) {
  Records t;
  t.stations({"KBOS"});
  Input in("stations.txt", "");
  t.readstatlib(in.tf);
  EXPECT_EQ(t.console(), vz::free_form({"Station Scan found ", 0, " stations "}));
  EXPECT_EQ(t.general.nsite, 0);
  EXPECT_EQ(t.sites.namsit.size(), 0);
  EXPECT_TRUE(vz::store_matches(t.stat, 0, 24, 2));
  EXPECT_EQ(t.stat.tobs.size1(), 0);
  EXPECT_EQ(t.stat.idatime.size2(), 2);
}

}  // namespace
