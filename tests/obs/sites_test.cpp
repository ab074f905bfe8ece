/*
 * Checks how station names are looked up and how the site table is filled: an index from a name to
 * its positions in a list, the box test for grid positions, and the limits that keep table rows
 * and store places within their dimensions. The table is sized with alloc_site and nsite set to 0
 * before sites are appended; nsite then counts the rows filled, and one row too many stops the
 * run. Positions count from 1, which leaves 0 free for "not found".
 */
#include "obs/sites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/fields.h"
#include "obs_fixture.h"

namespace {

using vz::fixed_text;

struct SearchCase {
  std::vector<std::string> list;
  // How many names from the front of the list take part; zero or a negative number means none.
  int nlist;
  std::string str;
  int expected;
};

// The hash index finds the first blank-padded match within the list's first nlist names.
TEST(Sites, SearchFirstBlankPaddedMatch) {
  // Only trailing blanks are ignored: a leading blank, a tab or another letter case makes a
  // different name.
  const std::vector<SearchCase> cases = {
      {{}, 0, "KBOS", 0},
      {{fixed_text("KBOS", 15)}, 0, "KBOS", 0},
      {{fixed_text("KBOS", 15)}, -3, "KBOS", 0},
      {{fixed_text("KBOS", 15)}, 1, "KBOS", 1},
      {{fixed_text("KBOS", 15)}, 1, fixed_text("KBOS", 15), 1},
      {{fixed_text("KBOS", 15)}, 1, " KBOS", 0},
      {{fixed_text("KBOS", 15)}, 1, "kbos", 0},
      {{fixed_text(" KBOS", 15)}, 1, "KBOS", 0},
      {{"AAA", "KBOS", "KBOS"}, 3, "KBOS", 2},
      {{"AAA", "BBB", "KBOS"}, 2, "KBOS", 0},  // beyond nlist
      {{"KBOS X", "KBOS"}, 2, "KBOS", 2},
      {{"A\t", "A"}, 2, "A", 2},  // a tab is not a blank
      {{"", "   "}, 2, "", 1},
  };
  for (const auto& c : cases) {
    // The same names go through both forms of index_names, the vector counted from 0 and the
    // Array1 counted from 1; both must give the same position.
    vz::Array1<std::string> arr(int(c.list.size()), "");
    for (std::size_t i = 0; i < c.list.size(); ++i) arr(int(i) + 1) = c.list[i];
    EXPECT_EQ(vz::index_names(c.list, c.nlist).find(c.str), c.expected) << c.str;
    EXPECT_EQ(vz::index_names(arr, c.nlist).find(c.str), c.expected) << c.str;
  }
}

TEST(Sites, IndexKeepsEveryPositionInOrder) {
  vz::NameIndex idx;
  idx.add("KBOS", 1);
  idx.add("KORD", 2);
  idx.add(fixed_text("KBOS", 15), 3);
  EXPECT_EQ(idx.find("KBOS  "), 1);
  EXPECT_EQ(idx.positions("KBOS"), (std::vector<int>{1, 3}));
  EXPECT_TRUE(idx.positions("KLAX").empty());
  // The size counts different names, not calls of add: three additions, two names.
  EXPECT_EQ(idx.size(), 2);
}

// Thousands of names, the table growing many times on the way: every name
// finds its first position and keeps all of them, absent names find none.
TEST(Sites, IndexOfManyNamesAsTheLinearSearch) {
  std::vector<std::string> list;
  // The names repeat after 7001 entries, so S7 stands at positions 8, 7009 and 14010. Names from
  // S5998 on occur only twice, since the list ends at 20000.
  for (int i = 0; i < 20000; ++i) list.push_back(fixed_text("S" + std::to_string(i % 7001), 15));
  const vz::NameIndex idx = vz::index_names(list, int(list.size()));
  EXPECT_EQ(idx.size(), 7001);
  for (int k = 0; k < 7001; k += 7) {
    const std::string name = "S" + std::to_string(k);
    EXPECT_EQ(idx.find(name), k + 1) << name;  // its first place in the list
    std::vector<int> want;
    for (int p = k; p < 20000; p += 7001) want.push_back(p + 1);
    EXPECT_EQ(idx.positions(name), want) << name;
  }
  for (const char* absent : {"S7001", "S-1", "", "S1 x", "s1"})
    EXPECT_EQ(idx.find(absent), 0) << absent;
}

TEST(Sites, AllocAndRelease) {
  vz::SiteFields s;
  vz::alloc_site(s, 0);
  EXPECT_EQ(s.namsit.size(), 0);
  EXPECT_EQ(s.ri.size(), 0);
  EXPECT_EQ(s.xlatlist.size(), 0);
  // A negative count gives empty arrays, just as 0 does.
  vz::alloc_site(s, -2);
  EXPECT_EQ(s.rk.size(), 0);
  vz::alloc_site(s, 3);
  for (auto* a : {&s.ri, &s.rj, &s.rk, &s.ylonlist, &s.xlatlist}) EXPECT_EQ(a->size(), 3);
  EXPECT_EQ(s.namsit.size(), 3);
}

TEST(Sites, RequestedNamesOnlyWithAStationList) {
  obstest::Records t;
  t.stations({"KBOS", "KORD", "KBOS"});
  const vz::NameIndex listed = vz::requested_names(t.general, t.sites);
  EXPECT_EQ(listed.positions("KBOS"), (std::vector<int>{1, 3}));
  EXPECT_EQ(listed.find("KORD"), 2);
  // Names left over from a list mean nothing once the run takes a box.
  t.whole_grid();
  // whole_grid sets ninsite to -1 but leaves the names in insite, so the empty index shows that
  // ninsite decides, not the list itself.
  EXPECT_EQ(vz::requested_names(t.general, t.sites).size(), 0);
  t.general.ninsite = 0;
  EXPECT_EQ(vz::requested_names(t.general, t.sites).size(), 0);
}

TEST(Sites, InsideBoxIncludesItsEdges) {
  obstest::Records t;
  t.box(10, 20, 5, 8);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float ri, rj;
    bool inside;
  };
  // The nextafter values are the closest floats outside each edge, so any tolerance in the
  // comparison would show. A NaN coordinate is never inside.
  const Case cases[] = {
      {10.0f, 5.0f, true},  {20.0f, 8.0f, true},   {15.5f, 6.25f, true},
      {std::nextafter(10.0f, 0.0f), 6.0f, false},  {std::nextafter(20.0f, 99.0f), 6.0f, false},
      {15.0f, std::nextafter(5.0f, 0.0f), false},  {15.0f, std::nextafter(8.0f, 99.0f), false},
      {nan, 6.0f, false},   {15.0f, nan, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vz::inside_box(t.general, {c.ri, c.rj}), c.inside) << c.ri << ", " << c.rj;
}

TEST(Sites, AppendSiteFillsTheNextRowAndStopsWhenTheTableIsFull) {
  obstest::Records t;
  vz::alloc_site(t.sites, 2);
  // Appending goes by nsite: each call fills the row after it, raises it by one and returns that
  // row's number.
  t.general.nsite = 0;
  EXPECT_EQ(vz::append_site(t.con, t.general, t.sites, "KBOS", {101.5f, 99.25f}, 40.5f, -97.5f,
                             "stations.txt"),
            1);
  EXPECT_EQ(vz::append_site(t.con, t.general, t.sites, fixed_text("KORD", 15), {3.0f, 4.0f},
                            41.98f, -87.9f, "stations.txt"),
            2);
  const vz::SiteFields& s = t.sites;
  EXPECT_EQ(t.general.nsite, 2);
  EXPECT_EQ(s.namsit(1), fixed_text("KBOS", 15));
  // A name given short and one already padded are both stored at 15 characters, so later
  // comparisons need not care how it came in.
  EXPECT_EQ(s.namsit(2), fixed_text("KORD", 15));
  EXPECT_EQ(s.ri(1), 101.5f);
  EXPECT_EQ(s.rj(1), 99.25f);
  EXPECT_EQ(s.rk(2), 1.0f);
  EXPECT_EQ(s.xlatlist(1), 40.5f);
  EXPECT_EQ(s.ylonlist(1), -97.5f);
  EXPECT_EQ(s.ylonlist(2), -87.9f);
  EXPECT_EQ(t.console(), "");

  // The table has two rows, so the third site must end the run. The console names it as number 3
  // against a dimension of 2.
  const vztest::Stopped full = vztest::capture_failure(
      [&] { vz::append_site(t.con, t.general, t.sites, "KLAX", {1.0f, 1.0f}, 34.0f, -118.0f,
                                     "stations.txt"); });
  EXPECT_EQ(full.status, vz::kExitFailure);
  EXPECT_EQ(full.explanation,
            "VUZAduda: the station KLAX of stations.txt is one more than the 2 its counting pass "
            "found; check that stations.txt did not change while the run read it");
  EXPECT_EQ(t.console(), obstest::lines({{"Number of sites exceeds internal dimensions"},
                                         {"Sites read: ", 3},
                                         {"Dimension: ", 2}}));
  // The refused site changes nothing: the count stays at 2 and the last row keeps its name.
  EXPECT_EQ(t.general.nsite, 2);
  EXPECT_EQ(s.namsit(2), fixed_text("KORD", 15));
}

TEST(Sites, StoreHasOnlyPlacesInsideEveryDimension) {
  vz::StatFields st;
  vz::alloc_stat(st, 2, 24, 3, -999.0f);
  struct Case {
    int site, hour, day;
    bool has;
  };
  // The store has 2 sites, 24 hours and 3 days. Its first and last places are inside, and each
  // index in turn is tried one below and one above its range.
  const Case cases[] = {{1, 1, 1, true},  {2, 24, 3, true},  {0, 1, 1, false}, {3, 1, 1, false},
                        {1, 0, 1, false}, {1, 25, 1, false}, {1, 1, 0, false}, {1, 1, 4, false}};
  for (const Case& c : cases)
    EXPECT_EQ(vz::store_has(st, c.site, c.hour, c.day), c.has)
        << c.site << " " << c.hour << " " << c.day;
  // A store that was never allocated has no places, so even 1, 1, 1 is refused.
  vz::StatFields none;
  EXPECT_FALSE(vz::store_has(none, 1, 1, 1));
}

}  // namespace
