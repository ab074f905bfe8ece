#include "obs/sites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fields.h"

namespace {

using vz::fixed_text;

struct SearchCase {
  std::vector<std::string> list;
  int nlist;
  std::string str;
  int expected;
};

// isearch15 and the hash index must give the same answer on every case.
TEST(Sites, SearchFirstBlankPaddedMatch) {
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
    vz::Array1<std::string> arr(int(c.list.size()), "");
    for (std::size_t i = 0; i < c.list.size(); ++i) arr(int(i) + 1) = c.list[i];
    EXPECT_EQ(vz::isearch15(c.list, c.nlist, c.str), c.expected) << c.str;
    EXPECT_EQ(vz::isearch15(arr, c.nlist, c.str), c.expected) << c.str;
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
  EXPECT_EQ(idx.size(), 2);
}

TEST(Sites, AllocAndRelease) {
  vz::SiteFields s;
  vz::alloc_site(s, 0);
  EXPECT_EQ(s.namsit.size(), 0);
  EXPECT_EQ(s.ri.size(), 0);
  EXPECT_EQ(s.xlatlist.size(), 0);
  vz::alloc_site(s, -2);
  EXPECT_EQ(s.rk.size(), 0);
  vz::alloc_site(s, 3);
  for (auto* a : {&s.ri, &s.rj, &s.rk, &s.ylonlist, &s.xlatlist}) EXPECT_EQ(a->size(), 3);
  EXPECT_EQ(s.namsit.size(), 3);
  vz::dealloc_site(s);
  EXPECT_EQ(s.namsit.size(), 0);
  EXPECT_EQ(s.ylonlist.size(), 0);
}

}  // namespace
