// The grid of a WRF file: stations placed from the attributes against an
// independent textbook projection of the file's XLAT/XLONG, for each of the
// three projections; the turning of observed winds to the grid; the grid
// refusals, each naming the file and the attribute or variable.
#include "model/wrf/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "core/console.h"
#include "model/grid_projection.h"
#include "model/model_source.h"
#include "model/wrf/netcdf_file.h"
#include "test_support.h"
#include "wrf_files.h"

namespace {

namespace ww = vz::wrf_writer;

// A grid with the name that failure messages print for it.
struct Projection {
  ww::Grid grid;
  const char* what;
};

// Fields of the grid not set here keep the writer's defaults.
ww::Grid grid_of(int map_proj, float t1, float t2, float stand_lon, float cen_lat, float cen_lon,
                 float dx, int nx, int ny) {
  ww::Grid g;
  g.map_proj = map_proj;
  g.truelat1 = t1;
  g.truelat2 = t2;
  g.stand_lon = stand_lon;
  g.cen_lat = cen_lat;
  g.cen_lon = cen_lon;
  // One spacing for both directions, as cells that are not square are refused.
  g.dx = g.dy = dx;
  g.nx = nx;
  g.ny = ny;
  return g;
}

// Map projection 1 is Lambert, 2 polar stereographic and 3 Mercator. Except in the Mercator row,
// the centre lies off the standard longitude, so grid north and true north differ there and a lost
// or reversed rotation shows.
const Projection kProjections[] = {
    {grid_of(1, 33.0f, 45.0f, -97.0f, 40.0f, -95.0f, 12000.0f, 60, 50), "Lambert"},
    {grid_of(1, -20.0f, -40.0f, 150.0f, -30.0f, 148.0f, 9000.0f, 40, 45), "Lambert south"},
    {grid_of(1, 45.0f, 45.0f, 175.0f, 45.0f, 178.0f, 3000.0f, 50, 30),
     "Lambert of one true latitude across the date line"},
    {grid_of(2, 60.0f, 60.0f, -150.0f, 64.0f, -148.0f, 10000.0f, 50, 40), "polar stereographic"},
    {grid_of(2, -71.0f, -71.0f, 0.0f, -77.0f, 166.0f, 5000.0f, 40, 40),
     "polar stereographic south"},
    {grid_of(3, 10.0f, 0.0f, -60.0f, 5.0f, -60.0f, 20000.0f, 40, 30), "Mercator"},
};

TEST(WrfGrid, StationsLieWhereAnIndependentProjectionOfXlatXlongPutsThem) {
  vztest::ScratchDir dir("wrf_grid");
  for (const Projection& p : kProjections) {
    const ww::Grid& g = p.grid;
    wtest::write_wrf("g.nc", g, {"2008-07-01_00:00:00"});
    const std::unique_ptr<vz::ModelSource> source = vz::open_model_source("g.nc");
    ASSERT_NE(source, nullptr) << p.what;
    ASSERT_EQ(source->format(), "WRF") << p.what;
    std::ostringstream out;
    vz::Console con(out);
    vz::Domain d;
    // The domain is assigned inside the capture, so d has meaning only once the check below has
    // ruled out a stop.
    const vztest::Stopped s = vztest::capture_failure([&] { d = source->set_up_grid(con); });
    ASSERT_FALSE(s.stopped) << p.what << ": " << s.message;
    EXPECT_EQ(d.nx, g.nx);
    EXPECT_EQ(d.ny, g.ny);
    EXPECT_EQ(d.nz, 1);

    // Points over the grid and a little beyond: the textbook plane position
    // from mass point (1, 1), which lies at grid position (1.5, 1.5).
    double x0 = 0, y0 = 0;
    wtest::corner_of(g, x0, y0);
    std::vector<float> lat, lon;
    ww::positions(g, x0, y0, lat, lon);
    const vz::GridProjection projection(d);
    // The steps of 3.7 and 2.9 cells put the points at changing places within their cells. Both
    // loops start two cells before mass point (1, 1), at grid position -0.5.
    for (double fi = -2.0; fi <= g.nx + 2; fi += 3.7)
      for (double fj = -2.0; fj <= g.ny + 2; fj += 2.9) {
        // A grid of a single point, used to turn one plane position into latitude and longitude.
        std::vector<float> la, lo;
        ww::Grid one = g;
        one.nx = one.ny = 1;
        ww::positions(one, x0 + fi * g.dx, y0 + fj * g.dx, la, lo);
        double x = 0, y = 0;
        // Rounding to float has shifted the point slightly. Projecting the rounded position again
        // gives the expected place of exactly what the tested code receives, so that rounding does
        // not count as an error.
        ww::project(g, la[0], lo[0], x, y);  // the float position's own place
        const vz::GridPoint at = projection.grid_point(la[0], lo[0]);
        // Metres from mass point (1, 1) become cells, and 1.5 is that point's own position: 1.7
        // cells east of it is 3.2. The tolerance is in cells, 24 m on the 12 km grid.
        EXPECT_NEAR(at.ri, (x - x0) / g.dx + 1.5, 2e-3) << p.what << " " << fi << " " << fj;
        EXPECT_NEAR(at.rj, (y - y0) / g.dx + 1.5, 2e-3) << p.what << " " << fi << " " << fj;
      }
  }
}

// Degrees from true north to grid north, clockwise, from the textbook plane:
// the way a step north goes on it.
double textbook_north(const ww::Grid& g, double lat, double lon) {
  double xa = 0, ya = 0, xb = 0, yb = 0;
  // Equal steps to both sides, so the direction belongs to the given latitude and not to a point
  // north of it.
  ww::project(g, lat - 0.001, lon, xa, ya);
  ww::project(g, lat + 0.001, lon, xb, yb);
  // atan2 with x first measures clockwise from the plane's y axis, and the minus turns that into
  // the angle from true north to grid north. A northward step that goes equally left and up gives
  // -atan2(-1, 1), or +45 degrees.
  return -std::atan2(xb - xa, yb - ya) * 180.0 / 3.14159265358979323846;
}

TEST(WrfGrid, ObservedWindsTurnByTheConeFactorOneForPolarStereographicNoneForMercator) {
  vztest::ScratchDir dir("wrf_grid");
  for (const Projection& p : kProjections) {
    const ww::Grid& g = p.grid;
    wtest::write_wrf("g.nc", g, {"2008-07-01_00:00:00"});
    std::ostringstream out;
    vz::Console con(out);
    const vz::Domain d = vz::open_model_source("g.nc")->set_up_grid(con);
    const vz::GridNorth north(d);
    // Fifteen points for each grid, on both sides of its centre and partly beyond its edges.
    for (float dlat : {-3.0f, 0.0f, 2.0f})
      for (float dlon : {-6.0f, -1.0f, 0.0f, 4.0f, 9.0f}) {
        const float lat = g.cen_lat + dlat;
        float lon = g.cen_lon + dlon;
        // Keeps longitudes within 180 degrees: the grid centred at 178 gives 182, which becomes
        // -178, so the turning is also tested across the date line.
        if (lon > 180.0f) lon -= 360.0f;
        EXPECT_NEAR(north.at(lat, lon), textbook_north(g, lat, lon), 0.01)
            << p.what << " " << lat << " " << lon;
      }
    // Exactly zero is required here, not merely a small angle, even 20 degrees from the centre.
    if (g.map_proj == 3) {
      EXPECT_EQ(north.at(g.cen_lat, g.cen_lon + 20.0f), 0.0f);
    }
  }
}

struct Refusal {
  const char* what;
  ww::Options options;
  const char* named;  // the attribute, variable or dimension the message names
  // Rows that leave this out use the writer's small default grid.
  ww::Grid grid = ww::Grid();
};

TEST(WrfGrid, EachGridRefusalNamesTheFileAndWhatIsWrong) {
  vztest::ScratchDir dir("wrf_grid");
  // Serves attributes, dimensions and variables alike; the name alone says what is left out.
  const auto omit = [](const char* name) {
    ww::Options o;
    o.omit = {name};
    return o;
  };
  const auto edit = [](const char* name, double v) {
    ww::Options o;
    o.edit_attribute[name] = v;
    return o;
  };
  ww::Options staggered;
  // The default grid has 8 mass points from west to east, so a fitting staggered size would be 9.
  staggered.we_attribute = 8;  // the mass points' own count, not one more
  // DX and DY change together, so the cells stay square and the misfit has to be found from the
  // positions. Over the 59 steps across the large grid, 100 m each add up to 5.9 km.
  ww::Options spacing = edit("DX", 12100.0);
  spacing.edit_attribute["DY"] = 12100.0;
  // A grid large enough for a change of the projection to move its far mass points.
  const ww::Grid large = grid_of(1, 33.0f, 45.0f, -97.0f, 40.0f, -95.0f, 12000.0f, 60, 50);
  // For a wrong value the expected text includes the value itself, for something left out just its
  // name.
  const Refusal cases[] = {
      {"no MAP_PROJ", omit("MAP_PROJ"), "MAP_PROJ"},
      {"MAP_PROJ 6", edit("MAP_PROJ", 6), "MAP_PROJ is 6"},
      {"MAP_PROJ 1.5", edit("MAP_PROJ", 1.5), "MAP_PROJ is 1.5"},
      {"no TRUELAT1", omit("TRUELAT1"), "TRUELAT1"},
      {"no TRUELAT2", omit("TRUELAT2"), "TRUELAT2"},
      {"no STAND_LON", omit("STAND_LON"), "STAND_LON"},
      {"no CEN_LAT", omit("CEN_LAT"), "CEN_LAT"},
      {"no DX", omit("DX"), "DX"},
      {"no DY", omit("DY"), "DY"},
      {"no staggered size", omit("SOUTH-NORTH_GRID_DIMENSION"), "SOUTH-NORTH_GRID_DIMENSION"},
      {"a dimension unlike its attribute", staggered, "WEST-EAST_GRID_DIMENSION"},
      {"no west_east", omit("west_east"), "west_east"},
      {"no XLAT", omit("XLAT"), "XLAT"},
      {"no XLONG", omit("XLONG"), "XLONG"},
      {"cells not square", edit("DY", 12500.0), "DY", large},
      {"attributes that do not fit XLAT/XLONG", edit("TRUELAT1", 30.0), "XLAT and XLONG", large},
      {"a meridian that does not fit XLAT/XLONG", edit("STAND_LON", -96.0), "XLAT and XLONG",
       large},
      {"a spacing that does not fit XLAT/XLONG", spacing, "XLAT and XLONG", large},
  };
  for (const Refusal& c : cases) {
    wtest::write_wrf("bad.nc", c.grid, {"2008-07-01_00:00:00"}, c.options);
    std::ostringstream out;
    vz::Console con(out);
    // Opening and setting up are both inside the capture, so a case passes whichever of the two
    // refuses the file.
    const vztest::Stopped s = vztest::capture_failure(
        [&] { vz::open_model_source("bad.nc")->set_up_grid(con); });
    ASSERT_TRUE(s.stopped) << c.what;
    EXPECT_EQ(s.status, vz::kExitFailure) << c.what;
    // The file is required in each message along with the fault, since a run may read several
    // files.
    EXPECT_NE(s.message.find("WRF file bad.nc"), std::string::npos) << c.what << ": " << s.message;
    EXPECT_NE(s.message.find(c.named), std::string::npos) << c.what << ": " << s.message;
  }
}

TEST(WrfGrid, ConsoleLinesGiveTheAttributesThenTheGridAsForCalmet) {
  vztest::ScratchDir dir("wrf_grid");
  wtest::write_wrf("g.nc", ww::Grid(), {"2008-07-01_00:00:00"});
  std::ostringstream out;
  vz::Console con(out);
  vz::open_model_source("g.nc")->set_up_grid(con);
  const std::string text = out.str();
  // The spaces are part of the check: the number columns must keep their widths.
  EXPECT_NE(text.find(" MAP_PROJ:            1 Lambert conformal\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" TRUELAT1, TRUELAT2:    33.00000        45.00000    \n"), std::string::npos)
      << text;
  // One string over three lines, so these lines must follow each other directly. The 8 by 6 mass
  // points are the default grid's, and NZ is 1 as in the test of the stations.
  EXPECT_NE(text.find("Grid parameters for the input WRF domain\n"
                      "         NX,NY,NZ:         8         6         1\n"
                      "               DX:        4.\n"),
            std::string::npos)
      << text;
}

}  // namespace
