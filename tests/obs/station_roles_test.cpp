#include "obs/station_roles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz {
namespace {

// A 10 x 8 grid of 2 km cells whose south-west point is at (100 km, 200 km):
// grid column x = (X - 100) / 2 + 1, row y = (Y - 200) / 2 + 1.
Domain grid() {
  Domain d;
  d.nx = 10;
  d.ny = 8;
  d.nz = 1;
  d.x0mm5 = 100.0f;
  d.y0mm5 = 200.0f;
  d.deltax = 2.0f;
  return d;
}

TEST(StationRoles, UnitAndRoleOfEachStation) {
  // Three stations: at grid (3, 4), (3.5, 4) and (8, 2).
  Array1<float> ri, rj;
  ri.resize(3, 0.0f, "ri");
  rj.resize(3, 0.0f, "rj");
  ri(1) = 3.0f, rj(1) = 4.0f;
  ri(2) = 3.5f, rj(2) = 4.0f;
  ri(3) = 8.0f, rj(3) = 2.0f;
  using R = StationRole;
  const R in = R::input, ind = R::independent;
  struct Case {
    const char* what;
    ListedStations listed;
    const char* unit;
    std::vector<StationRole> roles;
  };
  const Case cases[] = {
      // (104, 206) km is grid (3, 4): station 1 there, station 2 half a cell
      // away (a limit counts as within), station 3 far.
      {"km", {{104.0f}, {206.0f}}, "km", {in, in, ind}},
      {"m", {{104000.0f}, {206000.0f}}, "m", {in, in, ind}},
      // Grid (4, 4) and (8.25, 2.25): station 2 half a cell away, station 1
      // a cell, station 3 0.35 cells.
      {"half a cell and less", {{106.0f, 114.5f}, {206.0f, 202.5f}}, "km", {ind, in, in}},
      // Grid (2.75, 4): station 2 at 0.75 cells, beyond.
      {"beyond half a cell", {{103.5f}, {206.0f}}, "km", {in, ind, ind}},
      // In km the second lies outside the grid (column 13), in m both far
      // outside: no roles.
      {"neither unit", {{104.0f, 124.0f}, {206.0f, 206.0f}}, nullptr, {}},
      // In km outside (column 51,951), in m at grid (3, 4) and (6, 6).
      {"m when km is outside", {{104000.0f, 110000.0f}, {206000.0f, 210000.0f}}, "m",
       {in, in, ind}},
      {"the edge half a cell out is inside", {{99.0f}, {199.0f}}, "km", {ind, ind, ind}},
      {"every one at 0, 0", {{0.0f, 0.0f}, {0.0f, 0.0f}}, nullptr, {}},
      {"none listed", {}, nullptr, {}},
  };
  for (const Case& c : cases) {
    const RoleFinding found = find_roles(grid(), c.listed, ri, rj, 3);
    EXPECT_EQ(found.listed, int(c.listed.x.size())) << c.what;
    EXPECT_EQ(found.unit == nullptr ? std::string("none") : std::string(found.unit),
              c.unit == nullptr ? std::string("none") : std::string(c.unit))
        << c.what;
    EXPECT_EQ(found.role, c.roles) << c.what;
  }
}

TEST(StationRoles, TheStandardErrorLine) {
  Array1<float> ri, rj;
  ri.resize(2, 3.0f, "ri");
  rj.resize(2, 4.0f, "rj");
  ri(2) = 9.0f;
  const ListedStations km{{104.0f, 104.5f}, {206.0f, 206.0f}};
  EXPECT_EQ(role_note(find_roles(grid(), km, ri, rj, 2)),
            "the model file lists 2 surface stations (positions in km): 1 of the stations are "
            "input stations, 1 independent");
  EXPECT_EQ(role_note(find_roles(grid(), {}, ri, rj, 2)),
            "the model file lists no surface station: no station is an input or independent one");
  EXPECT_EQ(role_note(find_roles(grid(), {{5e6f}, {5e6f}}, ri, rj, 2)),
            "the model file lists 1 surface stations, inside the grid neither in km nor in m: no "
            "station is an input or independent one");
}

}  // namespace
}  // namespace vz
