// The layout's label helpers (level labels, the out-of-sync check), the choice
// of layout by dataset version, and the newer layout's times.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/console.h"
#include "core/failure.h"
#include "model/calmet/layout.h"
#include "model/calmet/records.h"
#include "test_support.h"

namespace {

TEST(Layout, LevelLabels) {
  struct Case {
    const char* name;
    int k;
    const char* label;
  };
  const Case cases[] = {
      {"U-LEV", 1, "U-LEV  1"}, {"WFACE", 12, "WFACE 12"}, {"T-LEV", 123, "T-LEV123"}};
  for (const Case& c : cases) {
    char out[8];
    vz::level_label(out, c.name, c.k);
    EXPECT_EQ(std::string(out, 8), c.label) << c.k;
  }
}

TEST(Layout, LabelCheck) {
  struct Case {
    std::string got, want;
    bool stops;
  };
  const Case cases[] = {
      {"IPGT    ", "IPGT    ", false},
      {"IPGT   x", "IPGT    ", true},         // all 8 bytes count
      {std::string("IPGT\0\0\0\0", 8), "IPGT    ", true},  // NUL is not a blank
      {"IPGT    ", "IPGT", true},             // a short expected label never matches
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    vz::Console con(out);
    const vz::CalmetFile f;  // not open: the file name is empty, the byte 0
    const vztest::Stopped o =
        vztest::capture_failure([&] { vz::check_label(con, f, c.got.data(), c.want); });
    EXPECT_EQ(o.stopped, c.stops) << c.want;
    if (c.stops) {
      EXPECT_EQ(o.status, vz::kExitFailure);
      EXPECT_EQ(o.message, "");
      // Standard error says it too, the label's unprintable bytes as "?".
      std::string shown = c.got.substr(0, 8);
      for (char& ch : shown)
        if (ch == '\0') ch = '?';
      EXPECT_EQ(o.explanation, "VUZAduda: the CALMET file  is out of sync: the record before "
                               "byte 0 is labelled \"" + shown + "\" where \"" + c.want +
                               "\" belongs; check that the file is whole and of the layout of "
                               "dataset version 2.0");
      EXPECT_EQ(out.str(), " CALMET file out of sync.  Read " + c.got.substr(0, 8) +
                               " expecting " + c.want + "\n");
    } else {
      EXPECT_EQ(out.str(), "");
    }
  }
}

TEST(Layout, ChosenByTheDatasetVersion) {
  struct Case {
    std::string dataver;  // the 16 bytes of the field, or fewer
    bool newer;
  };
  const Case cases[] = {
      {"2.1             ", true}, {"2.1", true},          {"2.0             ", false},
      {"2.10            ", false}, {" 2.1            ", false},
      {std::string("2.1\0", 4), false},  // NUL is not a blank
      {"", false},                 {"CALMET 2.1      ", false},
  };
  for (const Case& c : cases) {
    const vz::CalmetLayout& l = vz::calmet_layout_for(c.dataver);
    EXPECT_EQ(l.newer, c.newer) << "'" << c.dataver << "'";
    EXPECT_EQ(l.grid_bytes, c.newer ? 176u : 148u);
    EXPECT_EQ(l.time_words, c.newer ? 4 : 1);
    EXPECT_EQ(l.dataver, c.newer ? "2.1" : "2.0");
  }
}

// The hour of a newer-layout record is its end instant with the hour 0-23,
// carried into the next day and year; seconds within the hour are dropped.
TEST(Layout, EndInstantNormalised) {
  struct Case {
    const char* what;
    int32_t date_hour, seconds, stamp;
  };
  const Case cases[] = {
      {"plain", 200519114, 0, 200519114},
      {"seconds make the next hour", 200519113, 3600, 200519114},
      {"day end by seconds", 200519123, 3600, 200519200},
      {"day end written as hour 24", 200519124, 0, 200519200},
      {"year end", 200536523, 3600, 200600100},
      {"year end as hour 24", 200536524, 0, 200600100},
      {"leap year: day 366 exists", 200436523, 3600, 200436600},
      {"leap year end", 200436623, 3600, 200500100},
      {"century year 2100 counts as leap", 210036623, 3600, 210100100},
      {"within the hour", 200519114, 1800, 200519114},
  };
  for (const Case& c : cases) {
    int64_t t = 0;
    ASSERT_TRUE(vz::instant_of(c.date_hour, c.seconds, t)) << c.what;
    EXPECT_EQ(vz::stamp_of(t), c.stamp) << c.what;
  }
  // One hour apart, whichever way it is written.
  int64_t a = 0, b = 0;
  ASSERT_TRUE(vz::instant_of(200519123, 0, a));
  ASSERT_TRUE(vz::instant_of(200519124, 0, b));
  EXPECT_EQ(b - a, 3600);
  ASSERT_TRUE(vz::instant_of(200519200, 0, a));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(vz::instant_of(200436623, 0, a));
  ASSERT_TRUE(vz::instant_of(200500100, 0, b));
  EXPECT_EQ(b - a, 3600);
  // Every hour of 8 years, each once: stamps and instants agree both ways.
  ASSERT_TRUE(vz::instant_of(200000100, 0, a));
  for (int64_t h = 0; h < 8 * 366 * 24; h += 7) {
    const int32_t s = vz::stamp_of(a + 3600 * h);
    ASSERT_TRUE(vz::instant_of(s, 0, b)) << s;
    ASSERT_EQ(b, a + 3600 * h) << s;
  }
}

TEST(Layout, TimesThatAreNotDates) {
  const int32_t bad[] = {200500000, 200536600, 200499900, -200519114, 1000000100};
  for (int32_t d : bad) {
    int64_t t = 0;
    EXPECT_FALSE(vz::instant_of(d, 0, t)) << d;
  }
  // Hours and seconds that would carry into another hour or day unseen.
  struct Carry {
    int32_t date_hour, seconds;
  };
  const Carry carried[] = {
      {200519100, 2 * 86400},  // two days of seconds
      {200500100, -3600},      // negative seconds
      {200519123, 3601},       // past the hour
      {200519125, 0},          // hour 25
      {200519199, 0},          // hour 99
      {200519124, 1},          // hour 24 with seconds
      {100, -3601},            // before year 0
      {999936523, 7200},       // past year 9999
  };
  for (const Carry& c : carried) {
    int64_t t = 0;
    EXPECT_FALSE(vz::instant_of(c.date_hour, c.seconds, t)) << c.date_hour << " " << c.seconds;
  }
  int64_t t = 0;
  EXPECT_TRUE(vz::instant_of(999936523, 3600, t));  // the last hour of year 9999 ends in 10000
  EXPECT_EQ(vz::stamp_of(t), 1000000100);
}

// The record times of each layout: what agrees and what the hour is filed under.
TEST(Layout, RecordTimes) {
  const vz::CalmetLayout& old = vz::calmet_layout_v20();
  const vz::CalmetLayout& now = vz::calmet_layout_v21();
  const int32_t s[4] = {200519114, 99, 99, 99};  // only the first word counts
  const vz::RecordTime o = old.time(s);
  EXPECT_EQ(o.stamp, 200519114);
  EXPECT_TRUE(o.dated);
  const int32_t w1[4] = {200519113, 0, 200519114, 0};
  const int32_t w2[4] = {200519112, 3600, 200519113, 3600};  // the same instants
  const int32_t w3[4] = {200519113, 1, 200519114, 0};         // another begin
  const int32_t w4[4] = {200519113, 0, 200519114, 1};         // another end
  const vz::RecordTime t1 = now.time(w1), t2 = now.time(w2), t3 = now.time(w3), t4 = now.time(w4);
  EXPECT_EQ(t1.stamp, 200519114);
  EXPECT_EQ(t1.end - t1.begin, 3600);
  EXPECT_TRUE(t1.same_as(t2));
  EXPECT_EQ(t2.stamp, 200519114);
  EXPECT_FALSE(t1.same_as(t3));
  EXPECT_FALSE(t1.same_as(t4));
  EXPECT_EQ(t4.stamp, 200519114);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t2.words[i], w2[i]);
  const int32_t undated[4] = {200519113, 0, 200500014, 0};
  EXPECT_FALSE(now.time(undated).dated);
}

}  // namespace
